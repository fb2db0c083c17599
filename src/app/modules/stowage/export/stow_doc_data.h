#pragma once
// Everything one stowage document prints, as finished texts: the assembler
// formats every number, the template builder only places the texts.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tw {

// Which of the two stowage documents to write.
enum class StowDocKind { loadingPlan, stowagePlan };

// "StowDocKind." and the value's name, as logs show it.
QString stowDocKindText(StowDocKind kind);

// A (label, value) pair of texts: a particular, a grade total or a sweep row.
using StowTextPair = std::pair<QString, QString>;

// One row of the Loading Plan's holds table.
struct StowDocRow {
  QString label;
  QStringList cells;  // one per grade column
  QString total;
  QString capacity;
  QString fill;

  bool operator==(const StowDocRow&) const = default;
};

// The fields a kind does not use stay absent.
struct StowDocData {
  StowDocKind kind = StowDocKind::loadingPlan;
  QString title;
  QString vesselName;  // also printed under the Chief Officer's signature line
  QByteArray diagramPng;

  // Stowage Plan.
  std::optional<std::vector<StowTextPair>> particulars;
  std::optional<std::vector<StowTextPair>> gradeTotals;
  std::optional<QString> grandTotal;         // no TOTAL line when absent
  std::optional<QString> meanSfLine;         // under the particulars table
  std::optional<QString> transitDraftsLine;  // under the diagram
  bool withSignatures = false;

  // Loading Plan; "-" is printed for an absent reference, date or port.
  std::optional<QString> refNo;
  std::optional<QString> dateText;
  std::optional<QString> loadPort;
  std::optional<QStringList> gradeHeaders;
  std::optional<std::vector<StowDocRow>> holdRows;
  std::optional<StowDocRow> totalRow;        // required for a Loading Plan
  std::optional<QString> fillHeader;         // "FILL %" when absent
  std::optional<QString> capacityHeader;     // "CAPACITY" when absent
  std::optional<QStringList> contractLines;  // no section when absent or empty
  // No section when absent; a present empty list still prints the section's
  // heading and the table's heading row.
  std::optional<std::vector<StowTextPair>> sweepRows;
  std::optional<QString> sfHeader;  // "SF" when absent
};

}  // namespace tw
