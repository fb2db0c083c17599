#include "modules/draft_survey/report/ds_report_assembler.h"

#include "core/company/company_config_service.h"
#include "core/database/app_database.h"
#include "core/export/blocks/particulars_section.h"
#include "core/export/photos/photo_loader.h"
#include "core/export/report_text.h"
#include "core/photos/job_photos_repository.h"
#include "core/utils/time_stamps.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/report/ds_template_builder.h"
#include "modules/draft_survey/repository/ds_deductible_repository.h"
#include "modules/draft_survey/repository/ds_deductible_tank_repository.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"

#include <qcoro/qcorofuture.h>
#include <QDateTime>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <exception>
#include <limits>

namespace tw {

namespace {

const QString kVesselPictureAlias = QStringLiteral("ds_vessel_picture_1");
const QString kVesselPictureBucket = QStringLiteral("ds_general");

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

QString number(int n) { return QString::number(n); }

std::optional<double> totalFor(const DsScopeInputs& inputs, long long surveyId) {
  const auto found = inputs.deductionsBySurvey.find(surveyId);
  return found == inputs.deductionsBySurvey.end() ? std::nullopt : found->second;
}

// The survey's net from the results, NaN when it has none (a scope without
// gaps always has it).
double netOf(const std::map<long long, DsSurveyResult>& results, const DsSurvey& survey) {
  const auto found = results.find(survey.id);
  if (found == results.end() || !found->second.netDisplacement) return std::numeric_limits<double>::quiet_NaN();
  return *found->second.netDisplacement;
}

double valueOrNaN(std::optional<double> value) { return value.value_or(std::numeric_limits<double>::quiet_NaN()); }

DsSummaryLine plainLine(const QString& label, double value) { return {label, value, false, false, std::nullopt}; }
DsSummaryLine cargoLine(double value) { return {QStringLiteral("CARGO"), value, true, false, std::nullopt}; }

std::optional<QString> berthingText(const std::optional<DsBerthing>& berthing) {
  if (!berthing) return std::nullopt;
  switch (*berthing) {
    case DsBerthing::portSide: return QStringLiteral("Berthed portside to");
    case DsBerthing::stbdSide: return QStringLiteral("Berthed starboardside to");
    case DsBerthing::anchored: return QStringLiteral("Anchored");
  }
  return std::nullopt;
}

struct BuildOutcome {
  QByteArray bytes;
  std::exception_ptr error;
};

BuildOutcome buildCaught(const DsTemplateInputs& inputs) {
  BuildOutcome outcome;
  try {
    outcome.bytes = DsTemplateBuilder().build(inputs);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  return outcome;
}

}  // namespace

DsCertificateIncompleteException::DsCertificateIncompleteException(QStringList gapTexts)
    : std::runtime_error(
          (QStringLiteral("Certificate incomplete — missing: ") + gapTexts.join(QStringLiteral(", "))).toStdString()),
      gaps(std::move(gapTexts)) {}

QString DsCertificateIncompleteException::text() const { return QString::fromStdString(what()); }

DsCertificateSources DsCertificateSources::shared() {
  return {&AppDatabase::instance(), &CompanyConfigService::instance()};
}

// -- Names, titles and file names ---------------------------------------------

QString _trueNameOr(const DsSurvey& survey, const std::vector<DsSurvey>& surveys, const QString& fallback) {
  if (survey.kind != DsSurveyKind::intermediate) return survey.label();
  int position = 0;
  for (const DsSurvey& s : surveys) {
    if (s.kind != DsSurveyKind::intermediate) continue;
    ++position;
    if (s.id == survey.id) return survey.label(position);
  }
  return fallback;
}

QString dsSurveyName(const DsSurvey& survey, const std::vector<DsSurvey>& surveys) {
  return _trueNameOr(survey, surveys, survey.label());
}

std::vector<std::pair<QString, DsSurvey>> _columnLabels(const DsReportScope& scope) {
  const QString initial = QStringLiteral("Initial");
  const QString final = QStringLiteral("Final");
  return std::visit(
      Overloaded{
          [&](const DsInitialScope& s) {
            return std::vector<std::pair<QString, DsSurvey>>{{initial, s.initial}};
          },
          [&](const DsLegScope& s) {
            return std::vector<std::pair<QString, DsSurvey>>{{initial, s.first}, {final, s.last}};
          },
          [&](const DsCumulativeScope& s) {
            return std::vector<std::pair<QString, DsSurvey>>{
                {initial, s.initial}, {QStringLiteral("Interim ") + number(s.number), s.intermediate}};
          },
          [&](const DsFullScope& s) {
            return std::vector<std::pair<QString, DsSurvey>>{{initial, s.initial}, {final, s.finalSurvey}};
          },
      },
      scope);
}

QString dsTitleFor(const DsReportScope& scope) {
  return std::visit(Overloaded{
                        [](const DsInitialScope&) { return QStringLiteral("INITIAL DRAFT SURVEY REPORT"); },
                        [](const DsLegScope&) { return QStringLiteral("CERTIFICATE OF DRAFT SURVEY"); },
                        [](const DsCumulativeScope& s) {
                          const QString parcel = s.intermediate.parcelLabel.value_or(QString()).trimmed();
                          if (parcel.isEmpty()) return QStringLiteral("INTERIM DRAFT SURVEY REPORT");
                          return QStringLiteral("INTERIM (") + parcel.toUpper() +
                                 QStringLiteral(") DRAFT SURVEY REPORT");
                        },
                        [](const DsFullScope&) { return QStringLiteral("CERTIFICATE OF DRAFT SURVEY"); },
                    },
                    scope);
}

QString dsFilenameScope(const DsReportScope& scope) {
  return std::visit(
      Overloaded{
          [](const DsInitialScope&) { return QStringLiteral("Draft_Survey_Initial"); },
          [](const DsLegScope& s) { return QStringLiteral("Draft_Survey_Leg_") + number(s.number); },
          [](const DsCumulativeScope& s) { return QStringLiteral("Draft_Survey_Cumulative_") + number(s.number); },
          [](const DsFullScope&) { return QStringLiteral("Draft_Survey_Certificate"); },
      },
      scope);
}

QString dsScopeKey(const DsReportScope& scope) {
  return std::visit(Overloaded{
                        [](const DsInitialScope&) { return QStringLiteral("initial"); },
                        [](const DsLegScope& s) { return QStringLiteral("leg_") + number(s.number); },
                        [](const DsCumulativeScope& s) { return QStringLiteral("cumulative_") + number(s.number); },
                        [](const DsFullScope&) { return QStringLiteral("full"); },
                    },
                    scope);
}

QString _sanitise(const QString& vesselName) { return reportFileStem(vesselName); }

QString _yyyymmdd(TimePoint date) { return QString::fromStdString(localCalendarDate(date)); }

std::optional<QSize> _jpegDimensions(const QByteArray& bytes) { return jpegDimensions(bytes); }

std::optional<QString> _dateTime(const std::optional<TimePoint>& value) {
  if (!value) return std::nullopt;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(value->time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

std::optional<QString> _firstNonEmpty(const std::vector<std::optional<QString>>& texts) {
  for (const auto& text : texts) {
    if (!text) continue;
    const QString trimmed = text->trimmed();
    if (!trimmed.isEmpty()) return trimmed;
  }
  return std::nullopt;
}

// -- Gap rules ------------------------------------------------------------------

DsJobCalcParams _paramsFor(const std::optional<DsJobData>& jobData) {
  return jobData ? jobData->toCalcParams() : DsJobCalcParams{};
}

QStringList _missingInputsFor(const DsSurvey& survey, const DsJobCalcParams& params,
                              std::optional<double> totalDeductions) {
  const bool lcfPresent =
      survey.lcfMode &&
      (((*survey.lcfMode == DsLcfMode::midships || *survey.lcfMode == DsLcfMode::app) && survey.lcfValue) ||
       (*survey.lcfMode == DsLcfMode::trimFactors && survey.trimFactorFwd && survey.trimFactorAft));
  const bool marks = (survey.lf || params.lf) && (survey.la || params.la) && (survey.lm || params.lm);
  const std::pair<bool, const char*> checks[] = {
      {!survey.draftFwdP, "forward port draft"},
      {!survey.draftFwdS, "forward starboard draft"},
      {!survey.draftMidP, "midships port draft"},
      {!survey.draftMidS, "midships starboard draft"},
      {!survey.draftAftP, "aft port draft"},
      {!survey.draftAftS, "aft starboard draft"},
      {!params.lbp, "LBP"},
      {!marks, "mark distances"},
      {!survey.nearDraft, "nearest table draft"},
      {!survey.nearDisplacement, "table displacement"},
      {!survey.tpc, "TPC"},
      {!lcfPresent, "LCF"},
      {!survey.mtcPlus, "MTC at +0.5 m"},
      {!survey.mtcMinus, "MTC at -0.5 m"},
      {!survey.densityObserved, "density"},
      {!totalDeductions, "deductions"},
  };
  QStringList missing;
  for (const auto& [isMissing, item] : checks) {
    if (isMissing) missing << QString::fromUtf8(item);
  }
  return missing;
}

QStringList dsScopeGaps(const DsReportScope& scope, const DsScopeInputs& inputs) {
  const DsJobCalcParams params = _paramsFor(inputs.jobData);
  QStringList gaps;
  for (const auto& [label, survey] : _columnLabels(scope)) {
    const QString name = _trueNameOr(survey, inputs.surveys, label);
    const std::optional<double> total = totalFor(inputs, survey.id);
    const QStringList missing = _missingInputsFor(survey, params, total);
    for (const QString& item : missing) gaps << name + QStringLiteral(" survey: ") + item;
    if (missing.isEmpty() && !DsCalculationEngine::computeSurvey(survey.toInputs(total), params).netDisplacement) {
      gaps << name + QStringLiteral(" survey: calculation incomplete");
    }
  }

  const bool discharge = inputs.job.operation == DsOperation::discharge;
  const bool noLightship = !inputs.jobData || !inputs.jobData->lightship;
  if (const auto* cumulative = std::get_if<DsCumulativeScope>(&scope)) {
    int i = 0;
    for (const DsSurvey& survey : inputs.surveys) {
      if (survey.kind != DsSurveyKind::intermediate) continue;
      if (++i > cumulative->number - 1) break;
      for (const QString& item : _missingInputsFor(survey, params, totalFor(inputs, survey.id))) {
        gaps << QStringLiteral("Interim ") + number(i) + QStringLiteral(" survey: ") + item;
      }
    }
  } else if (std::holds_alternative<DsFullScope>(scope)) {
    if (noLightship) gaps << QStringLiteral("lightship");
    if (discharge && (!inputs.jobData || !inputs.jobData->blQuantity)) gaps << QStringLiteral("B/L quantity");
  } else if (std::holds_alternative<DsInitialScope>(scope)) {
    if (noLightship) gaps << QStringLiteral("lightship");
    if (discharge && (!inputs.jobData || !inputs.jobData->declaredConstant)) {
      gaps << QStringLiteral("Loadport Constant");
    }
  }
  return gaps;
}

// -- Header and summary ---------------------------------------------------------

DsCertificateHeader dsCertificateHeaderFor(const DsJob& job, const std::optional<DsJobData>& jobData,
                                           const DsReportScope& scope, const QString& vesselName) {
  DsCertificateHeader header;
  header.vessel = vesselName;
  header.port = job.port;
  if (!jobData) return header;
  header.ourRef = jobData->ourRef;
  header.account = jobData->account;
  if (const auto* leg = std::get_if<DsLegScope>(&scope)) {
    header.cargo = _firstNonEmpty({leg->last.parcelLabel, jobData->cargoDescription});
  } else if (const auto* cumulative = std::get_if<DsCumulativeScope>(&scope)) {
    header.cargo = _firstNonEmpty({cumulative->intermediate.parcelLabel, jobData->cargoDescription});
  } else {
    header.cargo = jobData->cargoDescription;
  }
  header.operationCommenced = _dateTime(jobData->commencedAt);
  header.operationCompleted = _dateTime(jobData->completedAt);
  header.endOfSeaPassage = _dateTime(jobData->eospAt);
  header.pilotOnBoard = _dateTime(jobData->pilotOnBoardAt);
  header.allFast = _dateTime(jobData->allFastAt);
  header.berthing = berthingText(jobData->berthing);
  return header;
}

std::vector<DsSummaryLine> _constantLines(const DsCargoResult& cargo, bool loading) {
  std::vector<DsSummaryLine> lines;
  if (loading) {
    lines.push_back(plainLine(QStringLiteral("CONSTANT"), valueOrNaN(cargo.constant)));
    if (cargo.declaredConstant)
      lines.push_back(plainLine(QStringLiteral("DECLARED CONSTANT"), *cargo.declaredConstant));
  } else {
    lines.push_back(plainLine(QStringLiteral("INDICATED CONSTANT"), valueOrNaN(cargo.indicatedConstant)));
  }
  return lines;
}

std::vector<DsSummaryLine> dsSummaryLinesFor(std::optional<double> blQuantity, const DsCargoResult& cargo, bool loading,
                                             const std::map<long long, DsSurveyResult>& results,
                                             const DsReportScope& scope) {
  std::vector<DsSummaryLine> lines;
  const auto moved = [loading](double earlier, double later) { return loading ? later - earlier : earlier - later; };
  if (const auto* initial = std::get_if<DsInitialScope>(&scope)) {
    lines.push_back(plainLine(QStringLiteral("NET DISPLACEMENT"), netOf(results, initial->initial)));
    if (loading) {
      for (DsSummaryLine& line : _constantLines(cargo, loading)) lines.push_back(std::move(line));
      return lines;
    }
    if (blQuantity) lines.push_back(plainLine(QStringLiteral("B/L QUANTITY"), *blQuantity));
    lines.push_back(plainLine(QStringLiteral("ESTIMATED CARGO ON BOARD"), valueOrNaN(cargo.estimatedCargoOnBoard)));
    if (cargo.estimateDeviationMt) {
      lines.push_back(
          {QStringLiteral("DEVIATION VS B/L"), *cargo.estimateDeviationMt, false, true, cargo.estimateDeviationPct});
    }
  } else if (const auto* leg = std::get_if<DsLegScope>(&scope)) {
    const double first = netOf(results, leg->first);
    const double last = netOf(results, leg->last);
    lines.push_back(plainLine(QStringLiteral("INITIAL"), first));
    lines.push_back(plainLine(QStringLiteral("FINAL"), last));
    lines.push_back(cargoLine(moved(first, last)));
  } else if (const auto* cumulative = std::get_if<DsCumulativeScope>(&scope)) {
    const double first = netOf(results, cumulative->initial);
    const double reached = netOf(results, cumulative->intermediate);
    lines.push_back(plainLine(QStringLiteral("INITIAL"), first));
    lines.push_back(plainLine(QStringLiteral("INTERIM ") + number(cumulative->number), reached));
    lines.push_back(cargoLine(moved(first, reached)));
    const std::size_t legs = std::min<std::size_t>(cargo.legs.size(), std::max(0, cumulative->number));
    for (std::size_t i = 0; i < legs; ++i) {
      const DsLeg& l = cargo.legs[i];
      if (!l.figure) continue;
      lines.push_back(plainLine(
          QString::fromStdString(l.fromLabel) + QStringLiteral(" -> ") + QString::fromStdString(l.toLabel), *l.figure));
    }
  } else if (const auto* full = std::get_if<DsFullScope>(&scope)) {
    lines.push_back(plainLine(QStringLiteral("INITIAL"), netOf(results, full->initial)));
    lines.push_back(plainLine(QStringLiteral("FINAL"), netOf(results, full->finalSurvey)));
    lines.push_back(cargoLine(valueOrNaN(cargo.cargo)));
    for (DsSummaryLine& line : _constantLines(cargo, loading)) lines.push_back(std::move(line));
  }
  return lines;
}

// -- Columns --------------------------------------------------------------------

std::vector<DsTankTable> dsTankTablesFor(long long surveyId, DsDeductibleTankRepository& tanks) {
  std::vector<DsTankTable> tables;
  for (const DsDeductibleCategory category :
       {DsDeductibleCategory(DsDeductibleCategory::ballast), DsDeductibleCategory(DsDeductibleCategory::freshWater)}) {
    DsTankTable table{category.labelText(), {}};
    for (const DsDeductibleTank& tank : tanks.tanksFor(surveyId, category)) {
      if (tank.isEmpty()) continue;
      table.rows.push_back(
          {tank.tankName, tank.soundingM, tank.soundingCorrectionM, tank.volumeM3, tank.density, tank.weightMt});
    }
    if (!table.rows.empty()) tables.push_back(std::move(table));
  }
  return tables;
}

DsCertificateColumn _columnFor(const QString& label, const QString& name, std::optional<double> lightship,
                               const DsSurveyResult& result, const DsSurvey& survey,
                               DsDeductibleRepository& deductibles, DsDeductibleTankRepository& tanks) {
  const auto totals = deductibles.totalsForSurvey(survey.id);
  DsCertificateColumn column;
  column.tankTables = dsTankTablesFor(survey.id, tanks);
  column.heading = label.toUpper();
  column.name = name;
  column.draftFwdP = survey.draftFwdP;
  column.draftFwdS = survey.draftFwdS;
  column.draftAftP = survey.draftAftP;
  column.draftAftS = survey.draftAftS;
  column.draftMidP = survey.draftMidP;
  column.draftMidS = survey.draftMidS;
  column.densityObserved = survey.densityObserved;
  column.result = result;
  column.surveyCommenced = _dateTime(survey.surveyedAt);
  column.surveyCompleted = _dateTime(survey.completedAt);
  column.seaCondition = dsSeastateLabel(survey.seastate);
  column.lightship = lightship;
  for (const DsDeductibleCategory category : DsDeductibleCategory::all()) {
    const auto found = totals.find(category);
    column.deductions.push_back(
        {category.labelText(), found == totals.end() ? std::nullopt : std::optional<double>(found->second)});
  }
  return column;
}

// -- Assembly -------------------------------------------------------------------

namespace {

// What the reads and the calculation of one assembly give.
struct DsAssemblyData {
  QString vesselName;
  std::optional<DsJobData> jobData;
  std::vector<DsSurvey> surveys;
  std::map<long long, std::optional<double>> deductionsBySurvey;
  std::map<long long, DsSurveyResult> results;
  DsCargoResult cargo;
  bool loading = true;
};

void report(const DsProgressCallback& onProgress, const char* text) {
  if (onProgress) onProgress(QString::fromUtf8(text));
}

std::optional<double> jobValue(const std::optional<DsJobData>& jobData, std::optional<double> DsJobData::*member) {
  return jobData ? (*jobData).*member : std::nullopt;
}

std::optional<QString> jobText(const std::optional<DsJobData>& jobData, std::optional<QString> DsJobData::*member) {
  return jobData ? (*jobData).*member : std::nullopt;
}

// Reads the job's data, surveys and deductions, refuses a scope with gaps,
// and calculates every survey and the job's cargo.
DsAssemblyData readAndCalculate(const DsJob& job, const DsReportScope& scope, AppDatabase& database) {
  DsAssemblyData data;
  data.vesselName = job.vessel.value_or(QString()).trimmed();
  data.jobData = DsJobDataRepository(database, nullptr).dataForJob(job.id);
  data.surveys = DsSurveyRepository(database, nullptr, {}, {}).surveysForJob(job.id);
  DsDeductibleRepository deductibles(database, nullptr, {});
  for (const DsSurvey& survey : data.surveys)
    data.deductionsBySurvey[survey.id] = deductibles.totalDeductions(survey.id);

  const QStringList gaps = dsScopeGaps(scope, DsScopeInputs{job, data.jobData, data.deductionsBySurvey, data.surveys});
  if (!gaps.isEmpty()) throw DsCertificateIncompleteException(gaps);

  const DsJobCalcParams params = _paramsFor(data.jobData);
  std::vector<DsJobSurveyNet> nets;
  for (const DsSurvey& survey : data.surveys) {
    const DsSurveyResult result =
        DsCalculationEngine::computeSurvey(survey.toInputs(data.deductionsBySurvey[survey.id]), params);
    data.results[survey.id] = result;
    nets.push_back({dsSurveyName(survey, data.surveys).toStdString(), result.netDisplacement});
  }
  data.loading = job.operation == DsOperation::loading;
  data.cargo = DsCalculationEngine::computeJob(jobValue(data.jobData, &DsJobData::blQuantity),
                                               jobValue(data.jobData, &DsJobData::declaredConstant), data.loading,
                                               jobValue(data.jobData, &DsJobData::lightship), nets);
  return data;
}

// The stored path of the job's oldest vessel picture, none without one.
std::optional<QString> vesselPicturePath(long long jobId, AppDatabase& database) {
  const QList<JobPhoto> photos = JobPhotosRepository(database).photosForBucket(jobId, kVesselPictureBucket);
  if (photos.isEmpty()) return std::nullopt;
  return photos.first().filepath;
}

void setPicture(DsTemplateInputs& doc, ReportImageFiles& images, std::optional<SpooledPhoto> photo) {
  if (!photo) return;
  images.emplace_back(kVesselPictureAlias, std::move(photo->file));
  doc.pictureAlias = kVesselPictureAlias;
  if (photo->pixelSize) doc.pictureSize = PixelSize{photo->pixelSize->width(), photo->pixelSize->height()};
}

// The columns and the particulars rows of the document.
void fillColumnsAndParticulars(DsTemplateInputs& doc, const DsJob& job, const DsReportScope& scope,
                               const DsAssemblyData& data, AppDatabase& database) {
  DsDeductibleRepository deductibles(database, nullptr, {});
  DsDeductibleTankRepository tanks(database, nullptr, {});
  for (const auto& [label, survey] : _columnLabels(scope)) {
    const auto found = data.results.find(survey.id);
    const DsSurveyResult result = found == data.results.end() ? DsSurveyResult{} : found->second;
    QString name = _trueNameOr(survey, data.surveys, label);
    const QString parcel = survey.parcelLabel.value_or(QString()).trimmed();
    if (!parcel.isEmpty()) name += QStringLiteral(" (") + parcel + QLatin1Char(')');
    doc.columns.push_back(
        _columnFor(label, name, jobValue(data.jobData, &DsJobData::lightship), result, survey, deductibles, tanks));
  }
  doc.particulars = particularRowsFor(VesselDetailsRepository(database).forJob(job.id));
  doc.particulars.append({QStringLiteral("Master"), jobText(data.jobData, &DsJobData::master)});
  doc.particulars.append({QStringLiteral("Chief Engineer"), jobText(data.jobData, &DsJobData::chiefEngineer)});
  doc.particulars.append({QStringLiteral("Chief Officer"), jobText(data.jobData, &DsJobData::chiefOfficer)});
}

void fillTexts(DsTemplateInputs& doc, const DsJob& job, const DsReportScope& scope, const DsAssemblyData& data,
               const CompanyConfig& profile) {
  doc.branding = CompanyBranding{profile.companyName, profile.address, profile.phone, profile.email, profile.website};
  doc.vesselName = data.vesselName;
  doc.header = dsCertificateHeaderFor(job, data.jobData, scope, data.vesselName);
  doc.summary =
      dsSummaryLinesFor(jobValue(data.jobData, &DsJobData::blQuantity), data.cargo, data.loading, data.results, scope);
  doc.title = dsTitleFor(scope);
}

ReportRequest requestFor(const DsJob& job, const DsReportScope& scope, const QString& vesselName, QByteArray bytes,
                         ReportImageFiles images) {
  ReportRequest request;
  request.templateBytes = std::move(bytes);
  request.textValues = Json::object();
  request.imageFiles = std::move(images);
  request.fileName = _sanitise(vesselName) + QLatin1Char('_') + _yyyymmdd(job.date) + QLatin1Char('_') +
                     dsFilenameScope(scope) + QStringLiteral(".docx");
  request.jobId = job.id;
  request.moduleType = QStringLiteral("draft_survey");
  request.surveyType = dsScopeKey(scope);
  return request;
}

void requireVessel(const DsJob& job) {
  if (job.vessel.value_or(QString()).trimmed().isEmpty()) {
    throw std::invalid_argument("buildDraftSurveyReportRequest requires a non-empty job.vessel — caller must guard.");
  }
}

}  // namespace

QCoro::Task<ReportRequest> buildDraftSurveyReportRequest(DsJob job, DsReportScope scope, DsProgressCallback onProgress,
                                                         DsCertificateSources sources) {
  requireVessel(job);
  AppDatabase& database = *sources.database;

  report(onProgress, "Reading survey data…");
  const DsAssemblyData data = readAndCalculate(job, scope, database);

  report(onProgress, "Loading photos…");
  DsTemplateInputs doc;
  ReportImageFiles images;
  QStringList photosLeftOut;
  if (const std::optional<QString> path = vesselPicturePath(job.id, database)) {
    const QStringList paths{*path};
    QList<std::optional<SpooledPhoto>> loaded = co_await PhotoLoader::instance().loadResizedBatchToFiles(paths);
    if (!loaded.isEmpty() && loaded.first()) {
      setPicture(doc, images, std::move(loaded.first()));
    } else {
      photosLeftOut << photoLeftOutText(*path, QStringLiteral("Vessel Picture"));
    }
  }

  report(onProgress, "Building certificate…");
  fillColumnsAndParticulars(doc, job, scope, data, database);
  const CompanyConfig profile = co_await sources.company->load();
  doc.logo = co_await sources.company->readLogoBytes();
  fillTexts(doc, job, scope, data, profile);

  // Packing deflates the parts and the picture placeholder: off the interface thread.
  QFuture<BuildOutcome> packing = QtConcurrent::run(&buildCaught, doc);
  const BuildOutcome built = co_await packing;
  if (built.error) std::rethrow_exception(built.error);
  ReportRequest request = requestFor(job, scope, data.vesselName, built.bytes, std::move(images));
  request.photosLeftOut = photosLeftOut;
  co_return request;
}

}  // namespace tw
