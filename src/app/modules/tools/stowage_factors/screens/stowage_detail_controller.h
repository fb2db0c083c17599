#pragma once
// One cargo of the stowage factor reference as its detail page shows it: the
// key data with the cubic-feet conversion per metric or per long ton, the
// prose split into paragraphs, the bullet lists and the related cargoes
// found in the catalogue.

#include "modules/tools/stowage_factors/stowage_cargo.h"
#include "modules/tools/stowage_factors/stowage_dataset.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

class StowageDetailController : public QObject {
  Q_OBJECT

 public:
  // A typical stowage factor at or below this is a deadweight cargo.
  static constexpr double kDeadweightLimit = 1.13;

  // One row of the key data card.
  struct DataRow {
    QString label;
    QString value;
    std::optional<QString> secondLine;
  };

  // A titled prose section with its paragraphs in order.
  struct Section {
    QString title;
    QStringList paragraphs;
  };

  StowageDetailController(stowage_factors::StowageCargo cargo, stowage_factors::StowageDataset dataset,
                          QObject* parent = nullptr);

  const stowage_factors::StowageCargo& cargo() const { return cargo_; }
  const stowage_factors::StowageDataset& dataset() const { return dataset_; }

  // Whether the cubic-feet row is per long ton; false on every new page.
  bool perLongTon() const { return perLongTon_; }
  void setPerLongTon(bool perLongTon);

  bool isMeasurementCargo() const;
  // "Measurement cargo" or "Deadweight cargo".
  QString badgeText() const;
  static QString badgeNote();

  // "Stowage factor", "In ft3/t" (or "In ft3/LT"), "Density", "IMSBC group",
  // then "BCSN", "Angle of repose" and "Broken stowage" when the cargo has
  // them.
  QList<DataRow> dataRows() const;
  // The row of the cubic-feet figures, under which the unit chips sit.
  static constexpr int kConvertedRow = 1;
  QString closingNote() const;

  // The summary; empty when the cargo has none.
  const QString& summary() const { return cargo_.summary(); }
  QList<Section> sections() const;
  const QStringList& keyHazards() const { return cargo_.keyHazards(); }
  const QStringList& loadingPrecautions() const { return cargo_.loadingPrecautions(); }
  // The related cargoes the catalogue knows, in list order.
  QList<stowage_factors::StowageCargo> relatedCargoes() const;

  static QString disclaimer();

  // "5%", "7.5%".
  static QString brokenStowageText(double percent);
  // The text split at blank lines, each paragraph trimmed, empty ones dropped.
  static QStringList paragraphs(const QString& text);
  static std::optional<QString> groupExplanation(const QString& group);

 signals:
  void changed();

 private:
  stowage_factors::StowageCargo cargo_;
  stowage_factors::StowageDataset dataset_;
  bool perLongTon_ = false;
};

}  // namespace tw
