#pragma once
// The pieces of the steel coil "Supervision Report" that the assembler hands
// to the document builder: which coils the piece list takes, the survey-type
// wording, the two coil tables' rows and the coil labels both tables print.

#include "modules/steel_coil/v2/models/coil.h"
#include "shared/models/survey_type.h"

#include <QString>
#include <QStringList>

namespace tw::coil {

// The coils of the piece list: only the damaged ones, or every coil.
enum class CoilReportScope { damagedOnly, allCoils };

// Where a report photo comes from.
enum class PhotoBucketKind { coil, hold, general, particulars };

// The caption stem of a bucket's photos: "Coil 12", "Hold 2", "General",
// "Particulars".
QString folderSegment(PhotoBucketKind kind, long long number);

// One row of the damage summary table.
struct DamageSummaryRow {
  QString idLabel;
  QString productLabel;
  QString issuesText;  // one line per issue

  bool operator==(const DamageSummaryRow&) const = default;
};

// One coil of the piece list with the aliases of its photos.
struct PieceListBlock {
  QString idLabel;
  QString productLabel;
  QString issuesText;
  QStringList photoAliases;

  bool operator==(const PieceListBlock&) const = default;
};

// Wording and table switches that follow the job's survey type.
struct ReportLexicon {
  QString operationsHeading;
  QString introSentence;
  bool includeDischargePortTable = false;
  bool includeHoldDistributionTable = false;
  bool includeComparisonTable = false;
};

const ReportLexicon& reportLexiconFor(SurveyType type);

// The trimmed barcode, or "Coil " and the running number without one.
QString coilIdLabel(const Coil& coil);

// "CR STEEL COIL", "HR STEEL COIL", the trimmed other-text for `other`, and
// "STEEL COIL" without a type or for a blank other-text.
QString coilProductLabel(const Coil& coil);

}  // namespace tw::coil
