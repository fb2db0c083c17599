/*
 * Holds the live state of one survey being edited and keeps results, database row and entry log in
 * step with it. load() fills texts and numbers from the row; each edit then updates memory and
 * stages its column with the StagedWriter, which hands the collected columns to writeAndLog().
 * Results are computed on demand from the live fields, so they do not wait for a write. The LCF is
 * the special case: in midships mode the field shows a magnitude beside a separate side, while the
 * row keeps a signed number. The job counts as open from construction to destruction.
 */
#include "modules/draft_survey/screens/ds_survey_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/staged_writer.h"
#include "core/database/write_failure.h"
#include "core/sync/open_jobs.h"
#include "core/utils/number_text.h"
#include "core/utils/time_stamps.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/repository/ds_deductible_repository.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"

#include <QPointer>

#include <cmath>

namespace tw {
namespace {

// The one numeric column whose stored value can differ from the number in its field, which is why
// it is singled out below.
const QString kLcf = QStringLiteral("lcf_value");

// Column and log label of every numeric field, in tracking order.
const std::vector<std::pair<QString, QString>>& numericLabels() {
  // A label is more than display text: it is written to the log and restore() finds the column by
  // it. Changing one would cut off the entries already logged under the old wording.
  static const std::vector<std::pair<QString, QString>> labels{
      {QStringLiteral("draft_fwd_p"), QStringLiteral("Fwd Draft Port")},
      {QStringLiteral("draft_fwd_s"), QStringLiteral("Fwd Draft Starboard")},
      {QStringLiteral("draft_aft_p"), QStringLiteral("Aft Draft Port")},
      {QStringLiteral("draft_aft_s"), QStringLiteral("Aft Draft Starboard")},
      {QStringLiteral("draft_mid_p"), QStringLiteral("Midships Draft Port")},
      {QStringLiteral("draft_mid_s"), QStringLiteral("Midships Draft Starboard")},
      {QStringLiteral("near_draft"), QStringLiteral("Nearest Table Draught (m)")},
      {QStringLiteral("near_displacement"), QStringLiteral("Displacement at Nearest (mt)")},
      {QStringLiteral("tpc"), QStringLiteral("TPC")},
      {QStringLiteral("lcf_value"), QStringLiteral("LCF Value (m)")},
      {QStringLiteral("trim_factor_fwd"), QStringLiteral("Trim Factor Fwd (Vorn)")},
      {QStringLiteral("trim_factor_aft"), QStringLiteral("Trim Factor Aft (Hinter)")},
      {QStringLiteral("mtc_plus"), QStringLiteral("MTC at +0.5 m")},
      {QStringLiteral("mtc_minus"), QStringLiteral("MTC at -0.5 m")},
      {QStringLiteral("lf"), QStringLiteral("Fwd Marks lf (m)")},
      {QStringLiteral("la"), QStringLiteral("Aft Marks la (m)")},
      {QStringLiteral("lm"), QStringLiteral("Midship Marks lm (m)")},
      {QStringLiteral("density_observed"), QStringLiteral("Density")},
  };
  return labels;
}

// An absent number becomes an explicit database null, so clearing a field also clears its column.
DbValue numberValue(std::optional<double> value) { return value ? DbValue(*value) : DbValue(DbNull{}); }

std::optional<QDateTime> localOf(const std::optional<TimePoint>& t) {
  return t ? std::optional<QDateTime>(localDateTime(*t)) : std::nullopt;
}

std::optional<TimePoint> timeOf(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  // Works in whole milliseconds since the epoch, so the time zone of the QDateTime does not change
  // the instant.
  return TimePoint(std::chrono::milliseconds(t->toMSecsSinceEpoch()));
}

}  // namespace

// What the writes need; shared with a write still running after the screen
// has gone.
struct DsSurveyController::Store {
  // Kept here because the writer's coroutine holds the Store and not the controller, and still has
  // to know which row to update.
  long long surveyId;
  DsSurveyRepository surveys;
  DsDeductibleRepository deductibles;
  DsJobDataRepository jobData;
  DsEntryLogRepository entryLog;
  DsJobRepository jobs;
  DsFieldTracker tracker;
};

const QStringList& DsSurveyController::numericColumns() {
  static const QStringList columns = [] {
    QStringList out;
    for (const auto& [column, label] : numericLabels()) out << column;
    return out;
  }();
  return columns;
}

const QStringList& DsSurveyController::textColumns() {
  static const QStringList columns{QStringLiteral("parcel_label"), QStringLiteral("hydrometer_no"),
                                   QStringLiteral("notes")};
  return columns;
}

// An empty result marks a column that is not logged; writeAndLog() relies on that to pass over
// texts, dates, the sea state and the LCF mode.
QString DsSurveyController::logLabel(const QString& column) {
  for (const auto& [c, label] : numericLabels()) {
    if (c == column) return label;
  }
  return {};
}

std::optional<QString> DsSurveyController::columnForLabel(const QString& label) {
  for (const auto& [column, l] : numericLabels()) {
    if (l == label) return column;
  }
  return std::nullopt;
}

DsSurveyController::DsSurveyController(long long surveyId, long long jobId, AppDatabase& database,
                                       std::shared_ptr<Clock> clock, DsUuidSource uuids,
                                       DsDeviceLabelSource deviceLabel, OpenJobs& openJobs, QObject* parent)
    : QObject(parent),
      surveyId_(surveyId),
      jobId_(jobId),
      store_(std::make_shared<Store>(Store{surveyId,
                                           DsSurveyRepository(database, clock, uuids, deviceLabel),
                                           DsDeductibleRepository(database, clock, uuids),
                                           DsJobDataRepository(database, clock),
                                           DsEntryLogRepository(database, clock, deviceLabel),
                                           DsJobRepository(database),
                                           {}})),
      openJobs_(openJobs) {
  // The lambda captures the shared store and not this, so a write in progress keeps its
  // repositories alive after the controller is destroyed.
  writer_ = new StagedWriter([store = store_](DbRow values) { return writeAndLog(store, std::move(values)); }, this);
  connect(writer_, &StagedWriter::failed, this, &DsSurveyController::notice);
  // Paired with leave() in the destructor; between the two the job is registered as open.
  openJobs_.enter(jobId_);
}

DsSurveyController::DsSurveyController(long long surveyId, long long jobId, QObject* parent)
    : DsSurveyController(surveyId, jobId, AppDatabase::instance(), nullptr, nullptr, nullptr, OpenJobs::instance(),
                         parent) {}

DsSurveyController::~DsSurveyController() {
  // The job is left only once the last write is done, so a held-back cloud
  // update cannot replace the row between the last edit and its write.
  writer_->flushOnExit();
  openJobs_.leave(jobId_);
}

QString DsSurveyController::text(const QString& column) const {
  const auto found = texts_.find(column);
  return found == texts_.end() ? QString() : found->second;
}

std::optional<QString> DsSurveyController::baselineText(const QString& column) const {
  return store_->tracker.baselineText(column);
}

// A column that was never filled and one without a number both give an empty optional.
std::optional<double> DsSurveyController::number(const QString& column) const {
  const auto found = numbers_.find(column);
  return found == numbers_.end() ? std::nullopt : found->second;
}

// Changes memory only and stages nothing, so load() can fill the fields without causing a write.
void DsSurveyController::putNumberText(const QString& column, const QString& text) {
  texts_[column] = text;
  numbers_[column] = dsParse(text);
}

void DsSurveyController::editNumber(const QString& column, const QString& text, std::optional<double> value) {
  texts_[column] = text;
  // Must be set before the stage() call below, because lcfValueToStore() reads the LCF back from
  // numbers_.
  numbers_[column] = value;
  Q_EMIT changed();
  // While the text is not a number, value is what the field held before this
  // edit began, and the row gets it back.
  writer_->stage(column, numberValue(column == kLcf ? lcfValueToStore() : value));
}

// Memory keeps the text exactly as typed while the row gets the trimmed form, so a space typed
// between two words is not taken from the field. No changed() is emitted, as these texts do not
// enter the calculation.
void DsSurveyController::editText(const QString& column, const QString& text) {
  texts_[column] = text;
  writer_->stage(column, trimmedTextOrNull(text));
}

// Typing a minus sign is a shortcut for choosing the forward side. For "-2.5" the sign is removed,
// lcfAft_ becomes false, the field shows 2.5 and the row gets -2.5. Text without a minus leaves
// the chosen side alone.
void DsSurveyController::editLcfMidships(const QString& text, std::optional<double> value) {
  QString shown = text;
  if (shown.startsWith(QLatin1Char('-'))) {
    // The sign chooses the side; the field keeps the magnitude.
    shown.remove(0, 1);
    lcfAft_ = false;
    // The passed value belongs to the text with its sign, so it is parsed again from the bare
    // magnitude. If the rest is refused as a number, the caller's value stays in place.
    if (!isRefusedNumberText(shown, kDsSignedFormat)) value = dsParse(shown);
    texts_[kLcf] = shown;
    numbers_[kLcf] = value;
    // The maps already hold the shortened text here, so a listener that reads text() gets it
    // without the sign.
    Q_EMIT textsReplaced();
  }
  texts_[kLcf] = shown;
  numbers_[kLcf] = value;
  Q_EMIT changed();
  writer_->stage(kLcf, numberValue(lcfValueToStore()));
}

// Only the side changes. With 2.5 in the field, choosing forward stages -2.5 and choosing aft
// stages 2.5; without a number the column is staged as null.
void DsSurveyController::setLcfAft(bool aft) {
  lcfAft_ = aft;
  Q_EMIT changed();
  writer_->stage(kLcf, numberValue(lcfValueToStore()));
}

void DsSurveyController::setLcfMode(std::optional<DsLcfMode> mode) {
  // Read before lcfMode_ is overwritten, since leaving midships mode needs the side put back into
  // the sign.
  const bool wasMidships = lcfMode_ == DsLcfMode::midships;
  lcfMode_ = mode;
  reshapeLcfForMode(wasMidships);
  Q_EMIT textsReplaced();
  Q_EMIT changed();
  // Only the mode is staged. For a parsed value the reshaping moves the sign between text and
  // side, so the signed value in the row still applies.
  writer_->stage(QStringLiteral("lcf_mode"), mode ? DbValue(mode->codeText()) : DbValue(DbNull{}));
}

void DsSurveyController::reshapeLcfForMode(bool wasMidships) {
  // A text that is not a number is left as typed.
  const std::optional<double> v = dsParse(text(kLcf));
  if (lcfMode_ == DsLcfMode::midships) {
    // A value of -2.5 becomes magnitude 2.5 with lcfAft_ false. Zero has no sign to read a side
    // from, so the side chosen before is kept.
    if (v && *v != 0) {
      lcfAft_ = *v > 0;
      putNumberText(kLcf, dsFormatForField(std::abs(*v)));
    }
  } else if (wasMidships && v) {
    // The reverse step: 2.5 on the forward side turns back into -2.5. It runs only when midships
    // mode is being left, because in a change between other modes the number already carries its
    // own sign.
    putNumberText(kLcf, dsFormatForField(lcfAft_ ? std::abs(*v) : -std::abs(*v)));
  }
}

void DsSurveyController::setSeastate(std::optional<int> seastate) {
  seastate_ = seastate;
  Q_EMIT changed();
  writer_->stage(QStringLiteral("seastate"), seastate ? DbValue(static_cast<long long>(*seastate)) : DbValue(DbNull{}));
}

// Stores local wall-clock time with milliseconds and without a zone offset; a missing value is
// staged as null.
void DsSurveyController::stageDate(const char* column, const std::optional<QDateTime>& value) {
  writer_->stage(
      QLatin1String(column),
      value ? DbValue(value->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))) : DbValue(DbNull{}));
}

void DsSurveyController::setSurveyedAt(std::optional<QDateTime> value) {
  surveyedAt_ = value;
  Q_EMIT changed();
  stageDate("surveyed_at", value);
}

void DsSurveyController::setCompletedAt(std::optional<QDateTime> value) {
  completedAt_ = value;
  Q_EMIT changed();
  stageDate("completed_at", value);
}

// In midships mode the side decides the sign, whatever sign the number has: 2.5 gives 2.5 aft and
// -2.5 forward. In the other modes the number goes through unchanged.
std::optional<double> DsSurveyController::lcfValueToStore() const {
  const std::optional<double> v = number(kLcf);
  if (lcfMode_ != DsLcfMode::midships || !v) return v;
  return lcfAft_ ? std::abs(*v) : -std::abs(*v);
}

// Takes the identity, kind and sequence from the loaded row and everything else from the live
// fields, so the calculation sees edits that are still waiting to be written. Empty until load()
// has found the survey.
std::optional<DsSurvey> DsSurveyController::currentSurvey() const {
  if (!survey_) return std::nullopt;
  DsSurvey s;
  s.id = survey_->id;
  s.serverId = survey_->serverId;
  s.jobId = survey_->jobId;
  s.kind = survey_->kind;
  s.sequence = survey_->sequence;
  s.surveyedAt = timeOf(surveyedAt_);
  s.completedAt = timeOf(completedAt_);
  const auto n = [this](const char* column) { return number(QLatin1String(column)); };
  s.draftFwdP = n("draft_fwd_p");
  s.draftFwdS = n("draft_fwd_s");
  s.draftMidP = n("draft_mid_p");
  s.draftMidS = n("draft_mid_s");
  s.draftAftP = n("draft_aft_p");
  s.draftAftS = n("draft_aft_s");
  s.nearDraft = n("near_draft");
  s.nearDisplacement = n("near_displacement");
  s.tpc = n("tpc");
  s.lcfMode = lcfMode_;
  // Must be the signed value and not number(kLcf), which has lost the side in midships mode.
  s.lcfValue = lcfValueToStore();
  s.trimFactorFwd = n("trim_factor_fwd");
  s.trimFactorAft = n("trim_factor_aft");
  s.mtcPlus = n("mtc_plus");
  s.mtcMinus = n("mtc_minus");
  s.densityObserved = n("density_observed");
  s.hydrometerNo = text(QStringLiteral("hydrometer_no"));
  s.seastate = seastate_ ? std::optional<long long>(*seastate_) : std::nullopt;
  s.lf = n("lf");
  s.la = n("la");
  s.lm = n("lm");
  s.parcelLabel = text(QStringLiteral("parcel_label"));
  s.notes = text(QStringLiteral("notes"));
  return s;
}

DsJobCalcParams DsSurveyController::calcParams() const {
  return jobData_ ? jobData_->toCalcParams() : DsJobCalcParams{};
}

// Computed afresh at each call and never cached, so it cannot lag behind the fields. Before a
// survey is loaded it is an empty result.
DsSurveyResult DsSurveyController::result() const {
  const std::optional<DsSurvey> s = currentSurvey();
  if (!s) return {};
  return DsCalculationEngine::computeSurvey(s->toInputs(totalDeductions_), calcParams());
}

// Puts the live net of this survey in place of its stored one; the others keep the nets found by
// loadJobLevel(). If the row of this survey gave 15000 and the edited fields now give 15200, the
// job is computed with 15200.
std::optional<DsCargoResult> DsSurveyController::jobResult() const {
  if (siblings_.empty()) return std::nullopt;
  const std::optional<double> liveNet = result().netDisplacement;
  std::vector<DsJobSurveyNet> nets;
  for (const DsSiblingNet& sibling : siblings_)
    nets.push_back({sibling.label.toStdString(), sibling.surveyId == surveyId_ ? liveNet : sibling.net});
  // Reads any optional member of the job data through a member pointer and gives an empty value
  // when the job has no data.
  const auto value = [this](auto member) { return jobData_ ? (*jobData_).*member : std::nullopt; };
  return DsCalculationEngine::computeJob(value(&DsJobData::blQuantity), value(&DsJobData::declaredConstant),
                                         loadingOperation_, value(&DsJobData::lightship), nets);
}

// Uses the same replacement of the live net as jobResult(), but passes an empty list on instead of
// returning early, leaving that case to dsCargoSummaryFor().
std::optional<DsCargoSummary> DsSurveyController::cargoSummary() const {
  const std::optional<double> liveNet = result().netDisplacement;
  std::vector<DsCargoSummaryRow> rows;
  for (const DsSiblingNet& sibling : siblings_)
    rows.push_back({sibling.label, sibling.surveyId == surveyId_ ? liveNet : sibling.net, sibling.isFinal});
  const auto value = [this](auto member) { return jobData_ ? (*jobData_).*member : std::nullopt; };
  return dsCargoSummaryFor(value(&DsJobData::blQuantity), value(&DsJobData::declaredConstant), loadingOperation_,
                           value(&DsJobData::lightship), rows);
}

// Empty until loadJobLevel() has run, because the number of an interim survey is known only from
// its place among the job's surveys.
std::optional<QString> DsSurveyController::surveyLabel() const {
  for (const DsSiblingNet& sibling : siblings_) {
    if (sibling.surveyId == surveyId_) return sibling.label;
  }
  return std::nullopt;
}

DsResultsPanelInputs DsSurveyController::panelInputs() const {
  DsResultsPanelInputs in;
  in.result = result();
  // Without job data, or with none recorded, the keel plate counts as 0 and not as unknown.
  in.keelPlate = jobData_ && jobData_->keelPlateM ? *jobData_->keelPlateM : 0;
  in.blQuantity = jobData_ ? jobData_->blQuantity : std::nullopt;
  in.kind = survey_ ? survey_->kind : DsSurveyKind(DsSurveyKind::initial);
  in.loading = loadingOperation_;
  in.cargo = jobResult();
  for (const auto& [category, total] : categoryTotals_) in.categoryTotals[category] = total;
  in.lightship = jobData_ ? jobData_->lightship : std::nullopt;
  in.label = surveyLabel().value_or(QString());
  in.summary = cargoSummary();
  return in;
}

QString DsSurveyController::mtcLabel(bool plus) const {
  const std::optional<double> d = number(QStringLiteral("near_draft"));
  if (!d) return plus ? QStringLiteral("MTC at nearest +0.5 m") : QStringLiteral("MTC at nearest -0.5 m");
  // With a nearest draught of 8.25 the labels read 8.75 m and 7.75 m. Without one the neutral
  // wording above is used.
  return QStringLiteral("MTC at ") + fixedQText(plus ? *d + 0.5 : *d - 0.5, 2) + QStringLiteral(" m");
}

bool DsSurveyController::showsMtcWarning() const {
  const std::optional<double> plus = number(QStringLiteral("mtc_plus"));
  const std::optional<double> minus = number(QStringLiteral("mtc_minus"));
  // Equal values count as well: 150 at both draughts warns, 151 above and 150 below does not.
  // While either is missing there is no warning.
  return plus && minus && *minus >= *plus;
}

QString DsSurveyController::quarterMeanHint() const {
  const std::optional<double> draft = result().hydrostaticDraft;
  return QStringLiteral("Quarter mean draught: ") + (draft ? fixedQText(*draft, 4) : QStringLiteral("—")) +
         QStringLiteral(" m — enter the nearest table row below");
}

QString DsSurveyController::derivedLcfHint() const {
  const std::optional<double> lcf = result().lcf;
  if (!lcf) return {};
  return QStringLiteral("Derived LCF (from midships): ") + fixedQText(*lcf, 3) + QStringLiteral(" m");
}

// Spells out the sign that goes with the chosen side: 2.5 on the forward side reads "2.5 m fwd of
// amidships -> -2.5".
QString DsSurveyController::lcfMidshipsHelp() const {
  const std::optional<double> v = number(kLcf);
  if (!v) return {};
  const QString m = dsFormatForField(std::abs(*v));
  return lcfAft_ ? m + QStringLiteral(" m aft of amidships -> +") + m
                 : m + QStringLiteral(" m fwd of amidships -> -") + m;
}

QString DsSurveyController::deductionsText() const {
  // A dash stands for no total at all, whereas a total of zero is shown as 0.000 mt.
  return totalDeductions_ ? fixedQText(*totalDeductions_, 3) + QStringLiteral(" mt") : QStringLiteral("—");
}

// Runs in two stages: this survey's own row fills the fields and is announced first, then
// loadJobLevel() adds what depends on the job's other surveys. All reads come before the first
// assignment, so a read that throws leaves the earlier state whole.
QCoro::Task<> DsSurveyController::load() {
  QPointer<DsSurveyController> self(this);
  const std::optional<DsSurvey> survey = store_->surveys.surveyById(surveyId_);
  std::optional<DsJobData> jobData = store_->jobData.dataForJob(jobId_);
  const std::optional<double> totalDeductions = store_->deductibles.totalDeductions(surveyId_);
  std::map<DsDeductibleCategory::Value, double> totals = store_->deductibles.totalsForSurvey(surveyId_);
  if (!self) co_return;
  // A missing row only ends the busy state. survey_ is not assigned, so after a first load
  // currentSurvey() stays empty and the results with it.
  if (!survey) {
    busy_ = false;
    Q_EMIT changed();
    co_return;
  }
  const DsSurvey& s = *survey;
  const std::pair<const char*, std::optional<double>> numbers[] = {{"draft_fwd_p", s.draftFwdP},
                                                                   {"draft_fwd_s", s.draftFwdS},
                                                                   {"draft_aft_p", s.draftAftP},
                                                                   {"draft_aft_s", s.draftAftS},
                                                                   {"draft_mid_p", s.draftMidP},
                                                                   {"draft_mid_s", s.draftMidS},
                                                                   {"near_draft", s.nearDraft},
                                                                   {"near_displacement", s.nearDisplacement},
                                                                   {"tpc", s.tpc},
                                                                   {"trim_factor_fwd", s.trimFactorFwd},
                                                                   {"trim_factor_aft", s.trimFactorAft},
                                                                   {"mtc_plus", s.mtcPlus},
                                                                   {"mtc_minus", s.mtcMinus},
                                                                   {"lf", s.lf},
                                                                   {"la", s.la},
                                                                   {"lm", s.lm},
                                                                   {"density_observed", s.densityObserved}};
  // The LCF is absent from this list because its text depends on the mode; it is handled
  // separately below.
  for (const auto& [column, value] : numbers) putNumberText(QLatin1String(column), dsFormatForField(value));
  texts_[QStringLiteral("parcel_label")] = s.parcelLabel.value_or(QString());
  texts_[QStringLiteral("hydrometer_no")] = s.hydrometerNo.value_or(QString());
  texts_[QStringLiteral("notes")] = s.notes.value_or(QString());
  // The LCF: a magnitude and a side in the midships mode.
  if (s.lcfMode == DsLcfMode::midships && s.lcfValue && *s.lcfValue != 0) {
    lcfAft_ = *s.lcfValue > 0;
    putNumberText(kLcf, dsFormatForField(std::abs(*s.lcfValue)));
  } else {
    putNumberText(kLcf, dsFormatForField(s.lcfValue));
    if (s.lcfMode == DsLcfMode::midships)
      lcfAft_ = store_->surveys.latestMidshipsLcfIsAft(jobId_, surveyId_).value_or(false);
  }
  DsFieldTracker::Texts tracked;
  for (const QString& column : numericColumns()) tracked.emplace_back(column, texts_[column]);
  // Sets the baseline against which later changes are logged. The LCF is given separately with its
  // signed row value, since its text may hold only the magnitude.
  store_->tracker.seed(tracked, {{kLcf, s.lcfValue}});
  survey_ = survey;
  jobData_ = jobData;
  surveyedAt_ = localOf(s.surveyedAt);
  completedAt_ = localOf(s.completedAt);
  lcfMode_ = s.lcfMode;
  seastate_ = s.seastate ? std::optional<int>(static_cast<int>(*s.seastate)) : std::nullopt;
  totalDeductions_ = totalDeductions;
  categoryTotals_ = std::move(totals);
  busy_ = false;
  // Sent after all members are assigned, so a listener to either signal sees the complete new
  // survey.
  Q_EMIT textsReplaced();
  Q_EMIT changed();
  QCoro::Task<> jobLevel = loadJobLevel(std::move(jobData));
  co_await std::move(jobLevel);
}

QCoro::Task<> DsSurveyController::loadJobLevel(std::optional<DsJobData> jobData) {
  QPointer<DsSurveyController> self(this);
  const std::optional<DsJob> job = store_->jobs.jobById(jobId_);
  // The same job parameters serve all surveys, so their nets are comparable.
  const DsJobCalcParams params = jobData ? jobData->toCalcParams() : DsJobCalcParams{};
  std::vector<DsSiblingNet> nets;
  int interims = 0;
  for (const DsSurvey& s : store_->surveys.surveysForJob(jobId_)) {
    const std::optional<double> deductions = store_->deductibles.totalDeductions(s.id);
    // The counter goes up only in the interim branch, so Initial, two interims and a Final become
    // Initial, Interim 1, Interim 2 and Final. The numbers follow the order in which the
    // repository returns the surveys.
    QString label = s.kind == DsSurveyKind::initial       ? QStringLiteral("Initial")
                    : s.kind == DsSurveyKind::finalSurvey ? QStringLiteral("Final")
                                                          : QStringLiteral("Interim %1").arg(++interims);
    nets.push_back({s.id, std::move(label),
                    DsCalculationEngine::computeSurvey(s.toInputs(deductions), params).netDisplacement,
                    s.kind == DsSurveyKind::finalSurvey});
  }
  if (!self) co_return;
  siblings_ = std::move(nets);
  // A job that cannot be found counts as not loading.
  loadingOperation_ = job && job->operation == DsOperation::loading;
  Q_EMIT changed();
}

QCoro::Task<bool> DsSurveyController::flush() {
  QCoro::Task<bool> writing = writer_->flush();
  co_return co_await std::move(writing);
}

std::optional<QString> DsSurveyController::deleteSurvey() {
  // Staged edits are dropped first, so that no later write aims at a row that is gone. They are
  // not staged again if the deletion fails.
  writer_->discard();
  try {
    store_->surveys.deleteSurvey(surveyId_);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    logWriteFailure(QStringLiteral("[DraftSurvey]"), error);
    ErrorHooks::reportZoneError(error, captureStack());
    return userMessageForWriteFailure(error);
  }
  return std::nullopt;
}

std::vector<DsEntryLogEntry> DsSurveyController::entries() { return store_->entryLog.entriesForSurvey(surveyId_); }

// Puts the old value of a log entry back into its field and row. The entry is taken by value
// because the coroutine may outlive the caller's copy; a label that matches no column does
// nothing.
QCoro::Task<> DsSurveyController::restore(DsEntryLogEntry entry) {
  const std::optional<QString> column = columnForLabel(entry.fieldKey);
  if (!column) co_return;
  QPointer<DsSurveyController> self(this);
  // An entry without an old value means the field was empty then, so restoring it writes null.
  const std::optional<double> old = entry.oldValue ? dsLoggedNumber(*entry.oldValue) : std::nullopt;
  putNumberText(*column, dsFormatForField(old));
  Q_EMIT textsReplaced();
  writer_->cancel();
  // The logged number goes in as it is, without lcfValueToStore(), because the log records the
  // value as staged for the row and an LCF there already has its sign.
  writer_->stage(*column, numberValue(old));
  QCoro::Task<bool> writing = writer_->flush();
  // The write has to finish before load() reads the row, or the reload would bring back the value
  // just replaced. The reload also splits a restored midships LCF into magnitude and side again.
  co_await std::move(writing);
  if (!self) co_return;
  QCoro::Task<> reloading = load();
  co_await std::move(reloading);
}

// Writes the staged columns in one row update, then records each numeric
// change against the value last logged.
QCoro::Task<> DsSurveyController::writeAndLog(std::shared_ptr<Store> store, DbRow values) {
  // The row comes first: if this throws, nothing is logged and the tracker's baseline does not
  // move past a value that was never stored.
  store->surveys.updateFields(store->surveyId, values);
  DsFieldTracker::Values current;
  for (const auto& [column, value] : values.columns()) {
    if (logLabel(column).isEmpty()) continue;
    current.emplace_back(
        column, std::holds_alternative<double>(value) ? std::optional<double>(std::get<double>(value)) : std::nullopt);
  }
  // Judged against the last logged value and not the previous row, so edits collected into one
  // write give one change per column: 5 typed over to 6 and then 7 is logged as 5 to 7.
  for (const DsFieldChange& change : store->tracker.drain(current, numericLabels())) {
    store->entryLog.logChange(change.label, DsLoggedValues{change.newValue, change.oldValue},
                              DsLogOwner::survey(store->surveyId));
  }
  co_return;
}

}  // namespace tw
