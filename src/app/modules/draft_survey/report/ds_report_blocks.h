#pragma once
// The prepared content of a certificate of draft survey: one record per
// survey column, the job-level header texts and the result summary lines.
// The assembly fills them from the stored job; the template builder prints
// them. Metres, metric tonnes, t/m3.

#include "modules/draft_survey/engine/ds_survey_calc_types.h"

#include <QString>

#include <optional>
#include <vector>

namespace tw {

// One deductible category of a survey: its label ("Ballast", "Fresh Water",
// "IFO", "MDO", "Lub Oil", "Sludge", "Other") and total; none when the survey
// has no row of the category.
struct DsDeductionCategoryRow {
  QString label;
  std::optional<double> weight;
};

// One sounded tank as printed in the annex.
struct DsTankRow {
  QString tankName;
  std::optional<double> sounding;
  std::optional<double> soundingCorrection;
  std::optional<double> volume;
  std::optional<double> density;
  double weight = 0;
};

// The sounded tanks of one category ("Ballast" or "Fresh Water"); never empty.
struct DsTankTable {
  QString title;
  std::vector<DsTankRow> rows;
};

// One survey column of the certificate.
struct DsCertificateColumn {
  QString heading;  // "INITIAL", "FINAL" or "INTERIM " + n
  QString name;     // the survey's name, with " (parcel)" when it has a parcel label
  std::optional<double> draftFwdP;
  std::optional<double> draftFwdS;
  std::optional<double> draftAftP;
  std::optional<double> draftAftS;
  std::optional<double> draftMidP;
  std::optional<double> draftMidS;
  std::optional<double> densityObserved;
  DsSurveyResult result;
  std::optional<QString> surveyCommenced;  // "dd/MM/yyyy HH:mm"
  std::optional<QString> surveyCompleted;
  std::optional<QString> seaCondition;
  std::optional<double> lightship;
  std::vector<DsDeductionCategoryRow> deductions;  // seven, in category order
  std::vector<DsTankTable> tankTables;             // ballast first, then fresh water
};

// The job-level texts of the certificate; every field none without job data
// except vessel and port.
struct DsCertificateHeader {
  std::optional<QString> ourRef;
  std::optional<QString> account;
  std::optional<QString> vessel;
  std::optional<QString> port;
  std::optional<QString> cargo;
  std::optional<QString> operationCommenced;  // "dd/MM/yyyy HH:mm", as the rest
  std::optional<QString> operationCompleted;
  std::optional<QString> endOfSeaPassage;
  std::optional<QString> pilotOnBoard;
  std::optional<QString> allFast;
  std::optional<QString> berthing;
};

// One line of the result summary (mt). `underlined` marks the cargo line;
// `deviation` a signed deviation line, the only kind that may carry a percent.
struct DsSummaryLine {
  QString label;
  double value = 0;
  bool underlined = false;
  bool deviation = false;
  std::optional<double> percent;
};

// The label of a stored sea state code 1 to 5; none for any other code.
std::optional<QString> dsSeastateLabel(std::optional<long long> code);

}  // namespace tw
