#pragma once
// Turns one draft survey job and one certificate scope into the report
// request of its certificate: reads the job, its surveys, deductions, tanks,
// particulars, vessel picture and the company profile, calculates every
// survey and the job's cargo, refuses a scope whose inputs are incomplete,
// and has DsTemplateBuilder write the document. The gap rules are shared
// with the job card's scope chooser. Stateless.

#include "core/export/models/report_request.h"
#include "modules/draft_survey/engine/ds_cargo_result.h"
#include "modules/draft_survey/models/ds_job.h"
#include "modules/draft_survey/models/ds_job_data.h"
#include "modules/draft_survey/models/ds_survey.h"
#include "modules/draft_survey/report/ds_report_blocks.h"
#include "modules/draft_survey/report/ds_report_scope.h"

#include <qcoro/qcorotask.h>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tw {

class AppDatabase;
class CompanyConfigService;
class DsDeductibleRepository;
class DsDeductibleTankRepository;

// The scope cannot be issued; `gaps` lists what is missing, in the order the
// gap rules found it (never empty).
class DsCertificateIncompleteException : public std::runtime_error {
 public:
  explicit DsCertificateIncompleteException(QStringList gapTexts);
  // "Certificate incomplete — missing: " and the gaps joined with ", ".
  QString text() const;
  const QStringList gaps;
};

// What the gap rules read.
struct DsScopeInputs {
  DsJob job;
  std::optional<DsJobData> jobData;
  // Each survey's total deductions; none when it has no deductible row.
  std::map<long long, std::optional<double>> deductionsBySurvey;
  // Initial, interims by sequence, final.
  std::vector<DsSurvey> surveys;
};

// Where the assembly reads from: the database and the company profile.
struct DsCertificateSources {
  AppDatabase* database = nullptr;
  CompanyConfigService* company = nullptr;

  // AppDatabase::instance() and CompanyConfigService::instance().
  static DsCertificateSources shared();
};

using DsProgressCallback = std::function<void(const QString& text)>;

// What keeps the scope from a certificate; empty when it can be issued.
QStringList dsScopeGaps(const DsReportScope& scope, const DsScopeInputs& inputs);

// "INITIAL DRAFT SURVEY REPORT", "CERTIFICATE OF DRAFT SURVEY" or the interim
// title with the parcel label.
QString dsTitleFor(const DsReportScope& scope);
// "Draft_Survey_Initial", "Draft_Survey_Leg_<n>", "Draft_Survey_Cumulative_<n>"
// or "Draft_Survey_Certificate".
QString dsFilenameScope(const DsReportScope& scope);
// "initial", "leg_<n>", "cumulative_<n>" or "full": the request's survey type.
QString dsScopeKey(const DsReportScope& scope);

// "Initial", "Final", or "Interim " and 1 + the survey's position among the
// intermediate surveys of the list (found by id).
QString dsSurveyName(const DsSurvey& survey, const std::vector<DsSurvey>& surveys);

DsCertificateHeader dsCertificateHeaderFor(const DsJob& job, const std::optional<DsJobData>& jobData,
                                           const DsReportScope& scope, const QString& vesselName);

std::vector<DsSummaryLine> dsSummaryLinesFor(std::optional<double> blQuantity, const DsCargoResult& cargo, bool loading,
                                             const std::map<long long, DsSurveyResult>& results,
                                             const DsReportScope& scope);

// The survey's ballast and fresh-water tanks without the empty ones, one
// table per category that keeps any.
std::vector<DsTankTable> dsTankTablesFor(long long surveyId, DsDeductibleTankRepository& tanks);

// Fails with std::invalid_argument for a blank vessel name before anything
// else, and with DsCertificateIncompleteException (after "Reading survey
// data…") when the scope has gaps; other failures reach the caller unchanged.
// Reports "Reading survey data…", "Loading photos…" and "Building
// certificate…".
QCoro::Task<ReportRequest> buildDraftSurveyReportRequest(DsJob job, DsReportScope scope,
                                                         DsProgressCallback onProgress = {},
                                                         DsCertificateSources sources = DsCertificateSources::shared());

// Pieces of the assembly, open for tests.

// The survey's missing inputs, in the fixed order of the gap rules.
QStringList _missingInputsFor(const DsSurvey& survey, const DsJobCalcParams& params,
                              std::optional<double> totalDeductions);
// dsSurveyName, but the fallback for an interim survey not in the list.
QString _trueNameOr(const DsSurvey& survey, const std::vector<DsSurvey>& surveys, const QString& fallback);
// The scope's column surveys with their labels ("Initial", "Final", "Interim n").
std::vector<std::pair<QString, DsSurvey>> _columnLabels(const DsReportScope& scope);
DsJobCalcParams _paramsFor(const std::optional<DsJobData>& jobData);
DsCertificateColumn _columnFor(const QString& label, const QString& name, std::optional<double> lightship,
                               const DsSurveyResult& result, const DsSurvey& survey,
                               DsDeductibleRepository& deductibles, DsDeductibleTankRepository& tanks);
std::vector<DsSummaryLine> _constantLines(const DsCargoResult& cargo, bool loading);
std::optional<QString> _firstNonEmpty(const std::vector<std::optional<QString>>& texts);
// "dd/MM/yyyy HH:mm" of the local wall-clock time the value was stored as.
std::optional<QString> _dateTime(const std::optional<TimePoint>& value);
std::optional<QSize> _jpegDimensions(const QByteArray& bytes);
QString _sanitise(const QString& vesselName);
QString _yyyymmdd(TimePoint date);

}  // namespace tw
