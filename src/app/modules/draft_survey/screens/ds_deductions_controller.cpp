/*
 * Keeps the deductions of one survey, in memory and in the database. Typed totals and the common
 * density are staged in two StagedWriters, whose static write functions share Store and can
 * therefore finish after the controller has gone. Tank changes, copies and book settings are
 * written at once. Tank changes, copies, restores and an applied density normally end in load(),
 * which rereads the figures and signals the page but leaves alone what is still staged.
 * Store::stored remembers each category's last known total, so that a write can log old against
 * new.
 */
#include "modules/draft_survey/screens/ds_deductions_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/staged_writer.h"
#include "core/database/write_failure.h"
#include "core/utils/number_text.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/models/ds_survey.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/repository/ds_deductible_repository.h"
#include "modules/draft_survey/repository/ds_deductible_tank_repository.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "modules/draft_survey/repository/ds_tank_density_repository.h"

#include <QStringList>

#include <map>

namespace tw {
namespace {

// The one column densityWriter_ stages; writeCommonDensity() reads it back under the same name.
const QString kCommonDensityColumn = QStringLiteral("common_density");

// An absent value becomes an explicit null, which keeps its column in the row: a cleared field is
// written as cleared, and numberOf() reads the null back as no value.
DbValue numberValue(std::optional<double> value) { return value ? DbValue(*value) : DbValue(DbNull{}); }

std::optional<double> numberOf(const DbValue& value) {
  return std::holds_alternative<double>(value) ? std::optional<double>(std::get<double>(value)) : std::nullopt;
}

// Two absent values are the same, but an absent value and 0 are not, so clearing a field that held
// 0 is a change. Numbers are compared exactly, with no tolerance.
bool sameNumber(std::optional<double> a, std::optional<double> b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

std::optional<QString> logText(std::optional<double> value) {
  return value ? std::optional<QString>(dsFormatForField(value)) : std::nullopt;
}

// Every category but ballast lands in slot 1, so the index has a meaning only for the two tank
// categories. Where a category could be another one, isTankCategory() has to be asked first.
int tankIndex(DsDeductibleCategory category) { return category == DsDeductibleCategory::ballast ? 0 : 1; }

bool needsUnit(DsTankCorrectionMode mode) {
  return mode == DsTankCorrectionMode::sounding || mode == DsTankCorrectionMode::both;
}

}  // namespace

// What the writes need; shared with a write still running after the screen
// has gone.
struct DsDeductionsController::Store {
  long long jobId;
  long long surveyId;
  DsDeductibleTankRepository tanks;
  DsTankDensityRepository densities;
  DsJobDataRepository jobData;
  DsSurveyRepository surveys;
  DsEntryLogRepository entryLog;
  // Per category: the total the database held at the last load or that this
  // screen last wrote.
  std::array<std::optional<double>, 7> stored;
  // The common density last loaded or last handed on for applying. Typing the same number again,
  // say 1.025 over 1.025, applies nothing.
  std::optional<double> lastAppliedCommonDensity;
};

DsDeductionsController::DsDeductionsController(long long jobId, long long surveyId, AppDatabase& database,
                                               std::shared_ptr<Clock> clock, DsUuidSource uuids,
                                               DsDeviceLabelSource deviceLabel, QObject* parent)
    : QObject(parent),
      jobId_(jobId),
      surveyId_(surveyId),
      database_(database),
      store_(std::make_shared<Store>(Store{jobId,
                                           surveyId,
                                           DsDeductibleTankRepository(database, clock, uuids),
                                           DsTankDensityRepository(database, clock, uuids, deviceLabel),
                                           DsJobDataRepository(database, clock),
                                           DsSurveyRepository(database, clock, uuids, deviceLabel),
                                           DsEntryLogRepository(database, clock, deviceLabel),
                                           {},
                                           std::nullopt})) {
  // The writer holds the store through its shared pointer and not through this, so the
  // repositories stay alive for a write that outlasts the page.
  totals_ = new StagedWriter([store = store_](DbRow values) { return writeTotals(store, std::move(values)); }, this);
  // Unlike the totals, a density write also wants to reload the page, hence the guarded pointer
  // beside the store.
  densityWriter_ = new StagedWriter([store = store_, self = QPointer<DsDeductionsController>(this)](
                                        DbRow values) { return writeCommonDensity(store, self, std::move(values)); },
                                    this);
  connect(totals_, &StagedWriter::failed, this, &DsDeductionsController::notice);
  connect(densityWriter_, &StagedWriter::failed, this, &DsDeductionsController::notice);
}

DsDeductionsController::DsDeductionsController(long long jobId, long long surveyId, QObject* parent)
    : DsDeductionsController(jobId, surveyId, AppDatabase::instance(), nullptr, nullptr, nullptr, parent) {}

DsDeductionsController::~DsDeductionsController() {
  totals_->flushOnExit();
  // The density write must not reach back into this controller.
  closing_ = true;
  // The guarded pointer is not null yet, as a QPointer clears only in the QObject destructor, so
  // writeCommonDensity() has to look at closing_ as well before it reloads.
  densityWriter_->flushOnExit();
}

bool DsDeductionsController::isTankCategory(Category category) {
  return category == Category::ballast || category == Category::freshWater;
}

// These texts are the field keys of the entry log, and categoryForLabel() finds the category by
// comparing them. Changing the wording would cut entries already logged off from restore().
QString DsDeductionsController::logLabel(Category category) {
  return category.labelText() + (isTankCategory(category) ? QStringLiteral(" total (mt)") : QStringLiteral(" (mt)"));
}

// An entry logged under any other key gives no category, and canRestoreLabel() then refuses it.
std::optional<DsDeductibleCategory> DsDeductionsController::categoryForLabel(const QString& key) {
  for (const Category category : Category::all()) {
    if (logLabel(category) == key) return category;
  }
  return std::nullopt;
}

// The unit appears only for a mode that uses one, so a unit still stored from an earlier mode does
// not show.
QString DsDeductionsController::bookLabel(DsTankCorrectionMode mode, std::optional<DsTankCorrectionUnit> unit) {
  if (needsUnit(mode) && unit) return mode.labelText() + QStringLiteral(" (") + unit->labelText() + QLatin1Char(')');
  return mode.labelText();
}

QString DsDeductionsController::tankDetails(const DsDeductibleTank& tank, bool freshWater) {
  QStringList parts;
  if (tank.soundingM) parts << QStringLiteral("Sounding ") + dsFormatForField(tank.soundingM) + QStringLiteral(" m");
  // The stored correction is the typed one converted to metres (-3.6 cm is
  // -0.036000000000000004 m): shown at the draughts' 4 decimals.
  if (tank.soundingCorrectionM)
    parts << QStringLiteral("Corr ") + dsFormatForField(roundHalfAwayFromZero(*tank.soundingCorrectionM, 4)) +
                 QStringLiteral(" m");
  // Adds the correction as stored, not as rounded for the text above: a sounding of 2.5 m with a
  // correction of -0.036 m reads 2.464 m.
  if (tank.soundingM && tank.soundingCorrectionM)
    parts << QStringLiteral("Adjusted ") + fixedQText(*tank.soundingM + *tank.soundingCorrectionM, 3) +
                 QStringLiteral(" m");
  if (!freshWater && tank.volumeM3)
    parts << QStringLiteral("Vol ") + dsFormatForField(tank.volumeM3) + QStringLiteral(" m3");
  if (!freshWater && tank.density) parts << QStringLiteral("Density ") + dsFormatForField(tank.density);
  return parts.join(QStringLiteral(" - "));
}

const std::vector<DsDeductibleTank>& DsDeductionsController::tanks(Category category) const {
  return tanks_[tankIndex(category)];
}

// Tells whether the category's total may be typed. With no tanks at all the answer is yes, and a
// single tank that is not empty makes it no, because the tanks' sum then takes the place of the
// typed figure.
bool DsDeductionsController::manualEntryOpen(Category category) const {
  const auto& list = tanks(category);
  return std::all_of(list.begin(), list.end(), [](const DsDeductibleTank& tank) { return tank.isEmpty(); });
}

double DsDeductionsController::tankSum(Category category) const {
  double sum = 0;
  for (const DsDeductibleTank& tank : tanks(category)) sum += tank.weightMt;
  return sum;
}

// No value means that nothing was entered, which is not the same as a sum of 0. Ballast tanks of
// 120 and 80, a typed fresh water total of 50 and one declared figure of 5 give 255. A category
// with a filled tank counts even when its weights come to 0.
std::optional<double> DsDeductionsController::total() const {
  std::optional<double> sum;
  const auto add = [&sum](double value) { sum = sum.value_or(0) + value; };
  // A total whose text is not a number counts as what its field stands for.
  const auto typed = [this](Category category) -> std::optional<double> { return values_[category]; };
  // A tank category whose tanks are all empty counts its typed total, as the
  // stored total and the net displacement do.
  for (const Category category : kTankCategories) {
    if (!manualEntryOpen(category)) {
      add(tankSum(category));
    } else if (const std::optional<double> value = typed(category)) {
      add(*value);
    }
  }
  for (const Category category : kDeclaredCategories) {
    if (const std::optional<double> value = typed(category)) add(*value);
  }
  return sum;
}

// A typed 0 reads "0.000 mt", while a page with nothing entered shows the dash.
QString DsDeductionsController::totalText() const {
  const std::optional<double> sum = total();
  return sum ? fixedQText(*sum, 3) + QStringLiteral(" mt") : QStringLiteral("—");
}

// The text and its number are kept side by side because they can differ while the text does not
// parse. changed() goes out at once, so the grand total follows the typing while the row waits for
// the writer.
void DsDeductionsController::editTotal(Category category, const QString& text, std::optional<double> value) {
  texts_[category] = text;
  values_[category] = value;
  Q_EMIT changed();
  // While the text is not a number, value is the total from before this edit
  // began, and the row gets it back.
  totals_->stage(category.codeText(), numberValue(value));
}

// Only the text changes here. density_ keeps the density last loaded, so the tank form goes on
// using that one until the typed value has been applied and load() has run.
void DsDeductionsController::editCommonDensity(const QString& text, std::optional<double> value) {
  commonDensityText_ = text;
  Q_EMIT changed();
  densityWriter_->stage(kCommonDensityColumn, numberValue(value));
}

QCoro::Task<> DsDeductionsController::setDensityMode(DsTankDensityMode mode) {
  if (mode == density_.mode) co_return;
  QPointer<DsDeductionsController> self(this);
  densityWriter_->cancel();
  if (mode == DsTankDensityMode::individual) {
    // A common density typed but not yet applied is applied before the mode changes.
    QCoro::Task<bool> applying = densityWriter_->flush();
    // Waits for the write to end, so the typed density reaches the tanks while the survey is still
    // in common mode.
    co_await std::move(applying);
  }
  store_->densities.setMode(surveyId_, mode);
  if (!self) co_return;
  // Set by hand because no reload follows; one started by the flush above has read the mode from
  // before setMode().
  density_.mode = mode;
  Q_EMIT changed();
}

QCoro::Task<> DsDeductionsController::load() {
  QPointer<DsDeductionsController> self(this);
  std::optional<DsJobData> jobData = store_->jobData.dataForJob(jobId_);
  const std::map<DsDeductibleCategory::Value, double> totals = store_->tanks.deductibles().totalsForSurvey(surveyId_);
  // The tanks come before the totals loop further down, where manualEntryOpen() looks at them to
  // decide which totals can be typed.
  for (const Category category : kTankCategories)
    tanks_[tankIndex(category)] = store_->tanks.tanksFor(surveyId_, category);
  const DsTankDensitySetting density = store_->densities.settingFor(surveyId_);
  // Has to be in place before readSurveyTrim(), which takes its calculation parameters from it.
  jobData_ = std::move(jobData);
  const std::optional<double> trim = readSurveyTrim();
  readCopySources();

  // What is staged stays as typed: a reload after a tank or density write
  // must not put an older value back into a field whose write is still due.
  const DbRow pendingTotals = totals_->pending();
  if (!densityWriter_->hasPending()) {
    // The text is replaced only when its number differs from the stored one, so a typed "1.0250"
    // is not rewritten when 1.025 is stored.
    if (!sameNumber(dsParse(commonDensityText_), density.commonDensity))
      commonDensityText_ = dsFormatForField(density.commonDensity);
    commonDensityBaseline_ = commonDensityText_;
  }
  // Refreshed even while a density is staged: the staged value is then compared with what the
  // database holds now.
  store_->lastAppliedCommonDensity = density.commonDensity;
  for (const Category category : Category::all()) {
    // A staged category is skipped whole. Its stored total is not refreshed either, so the log
    // entry of the coming write still gets the value from before the typing.
    if (pendingTotals.has(category.codeText())) continue;
    const auto found = totals.find(category);
    const std::optional<double> stored = found == totals.end() ? std::nullopt : std::optional<double>(found->second);
    // A tank category with a filled tank gets an empty text, as its sum stands in for the typed
    // total, but the database's total is still remembered in stored.
    texts_[category] = !isTankCategory(category) || manualEntryOpen(category) ? dsFormatForField(stored) : QString();
    values_[category] = dsParse(texts_[category]);
    baselines_[category] = texts_[category];
    store_->stored[category] = stored;
  }
  if (!self) co_return;
  density_ = density;
  surveyTrim_ = trim;
  loading_ = false;
  // Tells the page that the texts were replaced from here and not by typing; editTotal() and
  // editCommonDensity() emit changed() alone.
  Q_EMIT textsReplaced();
  Q_EMIT changed();
}

// Runs the whole survey calculation and keeps only its true trim. A job without a data row is
// calculated with default parameters, and a survey that is not found gives no trim.
std::optional<double> DsDeductionsController::readSurveyTrim() {
  const std::optional<DsSurvey> survey = store_->surveys.surveyById(surveyId_);
  if (!survey) return std::nullopt;
  const DsJobCalcParams params = jobData_ ? jobData_->toCalcParams() : DsJobCalcParams{};
  return DsCalculationEngine::computeSurvey(survey->toInputs(std::nullopt), params).trueTrim;
}

void DsDeductionsController::readCopySources() {
  copySources_.clear();
  bool found = false;
  int interims = 0;
  for (const DsSurvey& survey : store_->surveys.surveysForJob(jobId_)) {
    // Counted before the open survey is skipped, so the numbers stay those of the whole job: with
    // the second of three interims open, the others are offered as Interim 1 and Interim 3.
    if (survey.kind == DsSurveyKind::intermediate) ++interims;
    if (survey.id == surveyId_) {
      found = true;
      isInitial_ = survey.kind == DsSurveyKind::initial;
      continue;
    }
    QString label = survey.kind == DsSurveyKind::finalSurvey ? QStringLiteral("Final")
                    : survey.kind == DsSurveyKind::initial   ? QStringLiteral("Initial")
                                                             : QStringLiteral("Interim %1").arg(interims);
    copySources_.push_back({survey.id, std::move(label), store_->tanks.deductibles().totalDeductions(survey.id)});
  }
  // Without this, a survey no longer among the job's would keep the answer of an earlier load.
  if (!found) isInitial_ = false;
}

// The two flushes are awaited one after the other and joined only at the end: awaiting them inside
// one && would leave the density unwritten whenever the totals reported false.
QCoro::Task<bool> DsDeductionsController::flushAll() {
  QCoro::Task<bool> writingTotals = totals_->flush();
  const bool totalsWritten = co_await std::move(writingTotals);
  QCoro::Task<bool> writingDensity = densityWriter_->flush();
  const bool densityWritten = co_await std::move(writingDensity);
  co_return totalsWritten&& densityWritten;
}

// Writes each staged total in first-typed order and logs every change
// against the value last stored.
QCoro::Task<> DsDeductionsController::writeTotals(std::shared_ptr<Store> store, DbRow values) {
  for (const auto& [column, value] : values.columns()) {
    const std::optional<DsDeductibleCategory> category = DsDeductibleCategory::fromDb(column);
    // A column that names no category is passed over, and the other totals are still written.
    if (!category) continue;
    if (isTankCategory(*category)) {
      // A tank read since the typing sums the category: the typed total is void.
      const auto list = store->tanks.tanksFor(store->surveyId, *category);
      if (std::any_of(list.begin(), list.end(), [](const DsDeductibleTank& t) { return !t.isEmpty(); })) continue;
    }
    const std::optional<double> next = numberOf(value);
    // Comes before stored is changed: if the write throws, stored still holds the old total, and a
    // later attempt logs the change against the right value.
    store->tanks.deductibles().setTotal(store->surveyId, *category, next);
    std::optional<double>& stored = store->stored[*category];
    // The row is written even when the number is the same, but only a change is logged. Typing 12
    // over 10 logs 12 with 10 as its old value; a second write of 12 logs nothing.
    if (sameNumber(stored, next)) continue;
    const std::optional<double> old = stored;
    stored = next;
    store->entryLog.logChange(logLabel(*category), DsLoggedValues{logText(next), logText(old)},
                              DsLogOwner::survey(store->surveyId));
  }
  co_return;
}

// Applies a typed common density to the ballast tanks with a volume; a blank
// field or an unchanged value applies nothing.
QCoro::Task<> DsDeductionsController::writeCommonDensity(std::shared_ptr<Store> store,
                                                         QPointer<DsDeductionsController> self, DbRow values) {
  const std::optional<double> density = numberOf(values.value(kCommonDensityColumn));
  if (!density || sameNumber(density, store->lastAppliedCommonDensity)) co_return;
  store->lastAppliedCommonDensity = density;
  store->densities.applyCommonDensity(store->surveyId, *density);
  // Applying the density changes tank rows, so a page that is still open rereads them; during the
  // destructor or after it no reload may start.
  if (!self || self->closing_) co_return;
  QCoro::Task<> reloading = self->load();
  co_await std::move(reloading);
}

std::vector<DsEntryLogEntry> DsDeductionsController::entries() { return store_->entryLog.entriesForSurvey(surveyId_); }

// With a filled tank in the category writeTotals() would drop the restored number, so the restore
// is refused beforehand.
bool DsDeductionsController::canRestoreLabel(const QString& fieldKey) const {
  const std::optional<Category> category = categoryForLabel(fieldKey);
  if (!category) return false;
  return !isTankCategory(*category) || manualEntryOpen(*category);
}

// Puts back the entry's old value, not its new one, as though it had been typed, and writes it
// without waiting. It passes through writeTotals(), so the restore is logged too: undoing a change
// from 10 to 12 logs 10 with 12 as its old value. An entry without an old value clears the field.
QCoro::Task<> DsDeductionsController::restore(DsEntryLogEntry entry) {
  const std::optional<Category> category = categoryForLabel(entry.fieldKey);
  if (!category || !canRestoreLabel(entry.fieldKey)) co_return;
  QPointer<DsDeductionsController> self(this);
  const std::optional<double> old = entry.oldValue ? dsLoggedNumber(*entry.oldValue) : std::nullopt;
  texts_[*category] = dsFormatForField(old);
  values_[*category] = old;
  Q_EMIT textsReplaced();
  Q_EMIT changed();
  totals_->stage(category->codeText(), numberValue(old));
  QCoro::Task<bool> writing = totals_->flush();
  co_await std::move(writing);
  if (!self) co_return;
  QCoro::Task<> reloading = load();
  co_await std::move(reloading);
}

namespace {

// A write of the page that was not stored: logged, recorded in the crash log,
// and given back as its notice.
QString writeNotStored(std::exception_ptr error) {
  logWriteFailure(QStringLiteral("[DraftSurvey]"), error);
  ErrorHooks::reportZoneError(error, captureStack());
  return userMessageForWriteFailure(error);
}

}  // namespace

// source is taken by value because load() empties and refills copySources_, and the label is still
// needed for the notice afterwards.
QCoro::Task<> DsDeductionsController::copyFrom(DsCopySource source) {
  QPointer<DsDeductionsController> self(this);
  QCoro::Task<bool> writing = flushAll();
  // Typed figures go in before the copy. Left staged, they would be written over the copied ones
  // later, and load() would skip their fields.
  co_await std::move(writing);
  std::optional<QString> failure;
  try {
    store_->tanks.copyDeductiblesFrom(source.surveyId, source.label, surveyId_);
  } catch (...) {
    failure = writeNotStored(std::current_exception());
  }
  if (!self) co_return;
  // Reloads after a failed copy as well, so the page shows what the database really holds.
  QCoro::Task<> reloading = load();
  co_await std::move(reloading);
  if (!self) co_return;
  // The + binds before the ?:, so the label is joined to the success text only.
  Q_EMIT notice(failure ? *failure : QStringLiteral("Deductibles copied from ") + source.label);
}

bool DsDeductionsController::commonModeFor(Category category) const {
  return category == Category::ballast && density_.mode == DsTankDensityMode::common;
}

std::optional<double> DsDeductionsController::commonDensityFor(Category category) const {
  return commonModeFor(category) ? density_.commonDensity : std::nullopt;
}

DsTankFormInputs DsDeductionsController::formInputs(Category category, const std::optional<DsDeductibleTank>& tank,
                                                    DsEnsureTankTableSettings ensure) {
  DsTankFormInputs in;
  in.jobId = jobId_;
  in.categoryLabel = category.labelText();
  in.freshWater = category == Category::freshWater;
  // Without a data row the form's correction and interval fields keep their own defaults.
  if (jobData_) {
    in.correctionMode = jobData_->tankCorrectionMode;
    in.correctionUnit = jobData_->tankCorrectionUnit;
    in.jobSoundingInterval = jobData_->tankTableDivision;
    in.jobTrimInterval = jobData_->tankTrimInterval;
  }
  in.ensureTableSettings = std::move(ensure);
  in.surveyTrim = surveyTrim_;
  in.commonDensityMode = commonModeFor(category);
  in.commonDensity = commonDensityFor(category);
  in.existingTank = tank;
  // An inherited density is looked up only for an existing tank with none of its own, outside
  // common mode. The lookup goes by tank name, which a tank still being added does not have.
  if (tank && !commonModeFor(category) && !tank->density)
    in.inheritedDensity = store_->tanks.inheritedDensity(category, jobId_, surveyId_, tank->tankName);
  return in;
}

// Adds when tank is empty and updates otherwise. A database error comes back as the notice's text
// instead of leaving as an exception, so callers can reload first and announce it after.
std::optional<QString> DsDeductionsController::storeTank(Category category, const std::optional<DsDeductibleTank>& tank,
                                                         const DsTankFormResult& result) {
  try {
    if (!tank) {
      store_->tanks.addTank(jobId_, surveyId_, category, result.tankName, result.reading);
      return std::nullopt;
    }
    const DsTankReading& r = result.reading;
    // An update sends all of these columns, with absent readings as nulls, so table figures from
    // an earlier reading do not linger beside a reading made without them.
    const DbRow columns({{QStringLiteral("tank_name"), result.tankName},
                         {QStringLiteral("sounding_m"), numberValue(r.soundingM)},
                         {QStringLiteral("sounding_correction_m"), numberValue(r.soundingCorrectionM)},
                         {QStringLiteral("volume_m3"), numberValue(r.volumeM3)},
                         {QStringLiteral("density"), numberValue(r.density)},
                         {QStringLiteral("weight_mt"), r.weightMt},
                         {QStringLiteral("table_division"), numberValue(r.tableDivision)},
                         {QStringLiteral("table_trim_1"), numberValue(r.tableTrim1)},
                         {QStringLiteral("table_trim_2"), numberValue(r.tableTrim2)},
                         {QStringLiteral("vol_floor_t1"), numberValue(r.volFloorT1)},
                         {QStringLiteral("vol_floor_t2"), numberValue(r.volFloorT2)},
                         {QStringLiteral("vol_ceil_t1"), numberValue(r.volCeilT1)},
                         {QStringLiteral("vol_ceil_t2"), numberValue(r.volCeilT2)},
                         {QStringLiteral("corr_floor_t1"), numberValue(r.corrFloorT1)},
                         {QStringLiteral("corr_floor_t2"), numberValue(r.corrFloorT2)},
                         {QStringLiteral("corr_ceil_t1"), numberValue(r.corrCeilT1)},
                         {QStringLiteral("corr_ceil_t2"), numberValue(r.corrCeilT2)}});
    store_->tanks.updateTank(tank->id, jobId_, surveyId_, category, columns);
  } catch (...) {
    return writeNotStored(std::current_exception());
  }
  return std::nullopt;
}

QCoro::Task<> DsDeductionsController::addTank(Category category, DsTankFormResult result) {
  QPointer<DsDeductionsController> self(this);
  const std::optional<QString> failure = storeTank(category, std::nullopt, result);
  QCoro::Task<> reloading = load();
  co_await std::move(reloading);
  // Announced after the reload, when the page already shows what was stored.
  if (failure && self) Q_EMIT notice(*failure);
}

QCoro::Task<> DsDeductionsController::updateTank(Category category, DsDeductibleTank tank, DsTankFormResult result) {
  QPointer<DsDeductionsController> self(this);
  const std::optional<QString> failure = storeTank(category, tank, result);
  QCoro::Task<> reloading = load();
  co_await std::move(reloading);
  if (failure && self) Q_EMIT notice(*failure);
}

QCoro::Task<> DsDeductionsController::deleteTank(Category category, DsDeductibleTank tank) {
  QPointer<DsDeductionsController> self(this);
  std::optional<QString> failure;
  try {
    store_->tanks.deleteTank(tank.id, jobId_, category);
  } catch (...) {
    failure = writeNotStored(std::current_exception());
  }
  // Once the last filled tank has gone, load() finds the category open again and puts its stored
  // total back into the field for typing.
  QCoro::Task<> reloading = load();
  co_await std::move(reloading);
  if (failure && self) Q_EMIT notice(*failure);
}

void DsDeductionsController::storeJobColumn(const QString& column, const QString& code) {
  // A job without its data row gets one, so the answer is not asked again.
  store_->jobData.updateOrCreateFields(jobId_, DbRow({{column, code}}));
}

// Asks for the mode and, if that mode needs one, the unit. Dismissing the first question changes
// nothing. The mode is stored before the second is asked, so dismissing that one leaves the new
// mode with whatever unit was stored before.
QCoro::Task<> DsDeductionsController::changeBookSettings(ModeAsker askMode, UnitAsker askUnit) {
  QPointer<DsDeductionsController> self(this);
  QCoro::Task<std::optional<DsTankCorrectionMode>> asking = askMode();
  const std::optional<DsTankCorrectionMode> mode = co_await std::move(asking);
  if (!mode || !self) co_return;
  storeJobColumn(QStringLiteral("tank_correction_mode"), mode->codeText());
  if (needsUnit(*mode)) {
    QCoro::Task<std::optional<DsTankCorrectionUnit>> askingUnit = askUnit();
    const std::optional<DsTankCorrectionUnit> unit = co_await std::move(askingUnit);
    // The page can close while a question is open, so self is looked at after each answer and
    // before anything else is touched.
    if (!self) co_return;
    if (unit) storeJobColumn(QStringLiteral("tank_correction_unit"), unit->codeText());
  }
  QCoro::Task<> reloading = load();
  co_await std::move(reloading);
}

// Asks only for what the job does not have yet, so a job with a complete answer gets its settings
// without a question. A dismissed question gives no settings, though a mode already answered stays
// stored.
QCoro::Task<std::optional<DsTankTableSettings>> DsDeductionsController::ensureBookSettings(ModeAsker askMode,
                                                                                           UnitAsker askUnit) {
  QPointer<DsDeductionsController> self(this);
  std::optional<DsTankCorrectionMode> mode = jobData_ ? jobData_->tankCorrectionMode : std::nullopt;
  std::optional<DsTankCorrectionUnit> unit = jobData_ ? jobData_->tankCorrectionUnit : std::nullopt;
  if (!mode) {
    QCoro::Task<std::optional<DsTankCorrectionMode>> asking = askMode();
    mode = co_await std::move(asking);
    if (!mode || !self) co_return std::nullopt;
    storeJobColumn(QStringLiteral("tank_correction_mode"), mode->codeText());
  }
  if (needsUnit(*mode) && !unit) {
    QCoro::Task<std::optional<DsTankCorrectionUnit>> asking = askUnit();
    unit = co_await std::move(asking);
    if (!unit || !self) co_return std::nullopt;
    storeJobColumn(QStringLiteral("tank_correction_unit"), unit->codeText());
  }
  // formInputs() takes the mode and unit from jobData_, so that alone is reread here and the
  // totals and texts are left as they are.
  std::optional<DsJobData> fresh = store_->jobData.dataForJob(jobId_);
  if (!self) co_return std::nullopt;
  jobData_ = std::move(fresh);
  Q_EMIT changed();
  // The fallback to mm is reached only for a mode that needs no unit; for the others the unit is
  // known by this point.
  co_return DsTankTableSettings{*mode, unit.value_or(DsTankCorrectionUnit::mm)};
}

}  // namespace tw
