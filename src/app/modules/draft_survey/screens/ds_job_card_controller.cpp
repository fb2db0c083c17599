/*
 * Holds the state of one open job card: the job, its survey rows with net displacement and
 * deductions, photo counts and vessel details, and the writes, syncs and exports started from it.
 * takeArgument() must come first, since load() does nothing without a job. load() reads everything
 * in one go and hands it to applyLoad(), which replaces the state and emits changed(). Methods
 * that add, copy, delete or complete only write to the database, so the caller has to load or
 * refresh to see the effect. Texts, cargo figures and export choices are all worked out from the
 * rows of the last load.
 */
#include "modules/draft_survey/screens/ds_job_card_controller.h"

#include "core/async/error_hooks.h"
#include "core/auth/auth_service.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/photos/job_photos_repository.h"
#include "core/sync/open_jobs.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_state.h"
#include "core/sync/sync_texts.h"
#include "core/utils/number_text.h"
#include "core/utils/time_stamps.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/repository/ds_deductible_repository.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace tw {
namespace {

const QString kModuleType = QStringLiteral("draft_survey");

// Net, deduction, leg and cargo figures all pass through here, so they share the same three
// decimals and unit.
QString mt(double value) { return QString::fromStdString(fixedText(value, 3)) + QStringLiteral(" mt"); }

// Text made only of spaces counts as empty, just like a missing value.
QString trimmedOrEmpty(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

}  // namespace

// Only the two fixed labels get a longer form; a label such as "Interim 2" is used as it stands.
QString DsSurveyRow::screenTitle() const {
  if (label == QLatin1String("Initial")) return QStringLiteral("Initial Survey");
  if (label == QLatin1String("Final")) return QStringLiteral("Final Survey");
  return label;
}

// Each service left empty gets the program's own, so a caller can replace one and keep the rest.
DsJobCardController::DsJobCardController(DsJobCardServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  if (!services_.database) services_.database = &AppDatabase::instance();
  if (!services_.identity) services_.identity = &JobIdentity::shared();
  if (!services_.syncState) services_.syncState = &SyncState::instance();
  if (!services_.openJobs) services_.openJobs = &OpenJobs::instance();
  if (!services_.signedIn) services_.signedIn = programSignedInCheck();
  if (!services_.signedInUserId) services_.signedInUserId = [] { return AuthService::instance().signedInUserId(); };
  // The engine is looked up when a sync is asked for, not when the controller is built, so
  // constructing a card does not touch it.
  if (!services_.syncNow) services_.syncNow = [] { return SyncEngine::instance().syncNow(); };
  if (!services_.syncJob) services_.syncJob = [](long long jobId) { return SyncEngine::instance().syncJob(jobId); };
}

// Takes the job off the open list unless releaseForReload() has already done so, in which case
// openJobId_ is empty and leave() is not called a second time.
DsJobCardController::~DsJobCardController() {
  if (openJobId_) services_.openJobs->leave(*openJobId_);
}

AppDatabase& DsJobCardController::database() const { return *services_.database; }

// Accepts one job for the controller's lifetime. A second argument, or one that is not exactly a
// DsJob, returns false and leaves the state as it was.
bool DsJobCardController::takeArgument(const QVariant& argument) {
  if (job_ || argument.metaType() != QMetaType::fromType<DsJob>()) return false;
  job_ = argument.value<DsJob>();
  // Kept apart from job_ because releaseForReload() clears this id while the card goes on showing
  // the job.
  openJobId_ = job_->id;
  services_.openJobs->enter(job_->id);
  Q_EMIT changed();
  return true;
}

// Reads the job's data, surveys, photo counts and vessel details on the calling thread, computes
// each survey's figures and builds the rows. Exceptions from the repositories reach the caller,
// and the old state then stays, because members are replaced only at the end.
void DsJobCardController::load() {
  if (!job_) return;
  const long long jobId = job_->id;
  std::optional<DsJobData> jobData = DsJobDataRepository(database(), nullptr).dataForJob(jobId);
  DsSurveyRepository surveys(database(), nullptr, {}, {});
  const std::vector<DsSurvey> listed = surveys.surveysForJob(jobId);
  QMap<QString, int> photoCounts = JobPhotosRepository(database()).photoCountsByCategory(jobId);
  std::optional<VesselDetails> details = VesselDetailsRepository(database()).forJob(jobId);

  const DsJobCalcParams params = _paramsFor(jobData);
  std::map<long long, std::optional<double>> deductions;
  std::map<long long, std::optional<double>> nets;
  for (const DsSurvey& survey : listed) {
    // The total can be empty. It goes into the calculation as it is and is also kept by survey id,
    // because scopeInputs() needs the deductions again for the gap check.
    const std::optional<double> total = surveys.deductibles().totalDeductions(survey.id);
    deductions[survey.id] = total;
    nets[survey.id] = DsCalculationEngine::computeSurvey(survey.toInputs(total), params).netDisplacement;
  }
  // A null survey still gives a row, with no survey, net or deductions, so the card can offer a
  // survey that has not been started.
  const auto rowFor = [&](const QString& label, DsSurveyKind kind, const DsSurvey* survey) {
    DsSurveyRow row{label, kind, std::nullopt, std::nullopt, std::nullopt};
    if (survey) {
      row.survey = *survey;
      row.net = nets[survey->id];
      row.deductions = deductions[survey->id];
    }
    return row;
  };
  const DsSurvey* initial = nullptr;
  const DsSurvey* finalSurvey = nullptr;
  std::vector<const DsSurvey*> interims;
  for (const DsSurvey& survey : listed) {
    // The first initial and the first final survey in the list win. Interims keep the order the
    // repository returned, which decides their numbers.
    if (survey.kind == DsSurveyKind::initial && !initial) initial = &survey;
    if (survey.kind == DsSurveyKind::finalSurvey && !finalSurvey) finalSurvey = &survey;
    if (survey.kind == DsSurveyKind::intermediate) interims.push_back(&survey);
  }
  // Initial and Final have a row even when nothing is stored, so a job without surveys shows two
  // rows and one with two interims shows four. Interim numbers are positions: once Interim 1 is
  // deleted, the next load calls the old Interim 2 "Interim 1".
  std::vector<DsSurveyRow> rows;
  rows.push_back(rowFor(QStringLiteral("Initial"), DsSurveyKind::initial, initial));
  for (std::size_t i = 0; i < interims.size(); ++i)
    rows.push_back(rowFor(QStringLiteral("Interim %1").arg(i + 1), DsSurveyKind::intermediate, interims[i]));
  rows.push_back(rowFor(QStringLiteral("Final"), DsSurveyKind::finalSurvey, finalSurvey));

  applyLoad(std::move(jobData), std::move(details), std::move(rows), std::move(photoCounts), std::move(deductions));
}

// Replaces the whole loaded state before the single changed(), so a listener does not see new rows
// beside old deductions. It is also where the card stops counting as loading.
void DsJobCardController::applyLoad(std::optional<DsJobData> jobData, std::optional<VesselDetails> details,
                                    std::vector<DsSurveyRow> rows, QMap<QString, int> photoCounts,
                                    std::map<long long, std::optional<double>> deductionsBySurvey) {
  jobData_ = std::move(jobData);
  vesselDetails_ = std::move(details);
  rows_ = std::move(rows);
  photoCounts_ = std::move(photoCounts);
  deductionsBySurvey_ = std::move(deductionsBySurvey);
  loading_ = false;
  Q_EMIT changed();
}

QString DsJobCardController::title() const { return job_ ? job_->name : QStringLiteral("Job"); }

// Gives icon and text pairs in display order. The date and operation lines are there for every
// job; the others appear only when they have text.
std::vector<std::pair<QString, QString>> DsJobCardController::headerLines() const {
  std::vector<std::pair<QString, QString>> lines;
  if (!job_) return lines;
  const auto add = [&lines](const char* icon, const QString& text) {
    if (!text.isEmpty()) lines.emplace_back(QString::fromLatin1(icon), text);
  };
  add("directions_boat", job_->vessel.value_or(QString()));
  add("anchor", job_->port.value_or(QString()));
  // The stored time is turned into local time before the date is taken, since near midnight the
  // two can fall on different days.
  lines.emplace_back(QStringLiteral("calendar_today"), localDateTime(job_->date).date().toString(Qt::ISODate));
  lines.emplace_back(QStringLiteral("sort"), (job_->operation == DsOperation::loading ? QStringLiteral("Loading")
                                                                                      : QStringLiteral("Discharge")) +
                                                 QStringLiteral(" operation"));
  if (jobData_) {
    // The value is tested before its prefix is added, because add() would see "Account: " as text
    // and show a line with nothing after it.
    if (const QString account = jobData_->account.value_or(QString()); !account.isEmpty())
      add("business", QStringLiteral("Account: ") + account);
    if (const QString ref = jobData_->ourRef.value_or(QString()); !ref.isEmpty())
      add("flag", QStringLiteral("Our Ref: ") + ref);
    add("inventory_2_outlined", jobData_->cargoDescription.value_or(QString()));
  }
  return lines;
}

// A job with no stored data record misses all three values. The order here is the order in which
// the subtitle names them.
QStringList DsJobCardController::missingRequired() const {
  QStringList missing;
  if (!jobData_ || !jobData_->lbp) missing << QStringLiteral("LBP");
  if (!jobData_ || !jobData_->breadth) missing << QStringLiteral("Breadth");
  if (!jobData_ || !jobData_->lightship) missing << QStringLiteral("Lightship");
  return missing;
}

// With only the breadth absent this gives "Missing: Breadth"; with nothing absent it describes
// what the section holds.
QString DsJobCardController::requiredDataSubtitle() const {
  const QStringList missing = missingRequired();
  if (missing.isEmpty()) return QStringLiteral("LBP, lightship, density basis");
  return QStringLiteral("Missing: ") + missing.join(QStringLiteral(", "));
}

// "No data" covers both a survey that has not been started and one whose net could not be computed
// yet.
QString DsJobCardController::netText(const DsSurveyRow& row) {
  return row.net ? QStringLiteral("Net ") + mt(*row.net) : QStringLiteral("No data");
}

// The dash means the total is unknown. A known total of zero is still printed as a figure.
QString DsJobCardController::deductionsText(const DsSurveyRow& row) {
  return row.deductions ? mt(*row.deductions) : QStringLiteral("—");
}

QString DsJobCardController::rowTitle(const DsSurveyRow& row) const {
  return dsSurveyRowTitle(row.label, row.survey ? row.survey->parcelLabel : std::nullopt);
}

// Passes all rows on, also those without a net, and marks the final one. Without a data record the
// quantity, constant and lightship go in as empty, not as zero.
std::optional<DsCargoSummary> DsJobCardController::cargoSummary() const {
  if (!job_) return std::nullopt;
  std::vector<DsCargoSummaryRow> rows;
  for (const DsSurveyRow& row : rows_) rows.push_back({row.label, row.net, row.kind == DsSurveyKind::finalSurvey});
  return dsCargoSummaryFor(
      jobData_ ? jobData_->blQuantity : std::nullopt, jobData_ ? jobData_->declaredConstant : std::nullopt,
      job_->operation == DsOperation::loading, jobData_ ? jobData_->lightship : std::nullopt, rows);
}

// Gives a result only once the summary reaches the final survey, so a figure that stops at an
// interim is not taken for the job's cargo.
std::optional<DsCargoResult> DsJobCardController::cargoResult() const {
  std::optional<DsCargoSummary> summary = cargoSummary();
  if (!summary || !summary->reachesFinal) return std::nullopt;
  return summary->result;
}

// Counts the same category that photoBucketArguments() opens, so the two strings must stay equal.
int DsJobCardController::vesselPictureCount() const { return photoCounts_.value(QStringLiteral("ds_general"), 0); }

bool DsJobCardController::isSignedIn() const { return services_.signedIn(); }

// Needs sync to be enabled, a signed-in user and a job owned by that user. A job with no owner
// gives false, and pullToRefresh() then only reads the local data.
bool DsJobCardController::canSyncNow() const {
  if (!job_ || services_.syncState->phase() == SyncPhase::disabled) return false;
  const std::optional<long long> user = services_.signedInUserId();
  return user && job_->ownerUserId && *job_->ownerUserId == *user;
}

// Also false when there is no job yet, so false alone does not prove a discharge.
bool DsJobCardController::isLoadingJob() const { return job_ && job_->operation == DsOperation::loading; }

QVariantMap DsJobCardController::particularsArguments() const {
  if (!job_) return {};
  return {{QStringLiteral("jobId"), job_->id}, {QStringLiteral("category"), QStringLiteral("ds_particulars")}};
}

QVariantMap DsJobCardController::photoBucketArguments() const {
  if (!job_) return {};
  return {{QStringLiteral("jobId"), job_->id},
          {QStringLiteral("category"), QStringLiteral("ds_general")},
          {QStringLiteral("title"), QStringLiteral("Vessel Picture")},
          {QStringLiteral("maxPhotos"), 1}};
}

// Counts the rows of the last load, so an interim added since then is not included until load()
// runs.
int DsJobCardController::interimRowCount() const {
  int count = 0;
  for (const DsSurveyRow& row : rows_)
    if (row.kind == DsSurveyKind::intermediate) ++count;
  return count;
}

// With two interims loaded this gives "Interim 3", the label the next load will give an interim
// added at the end.
QString DsJobCardController::nextInterimLabel() const {
  return QStringLiteral("Interim %1").arg(interimRowCount() + 1);
}

// Returns the row's survey or has the missing one created. Only Initial and Final rows can lack a
// survey, as load() makes interim rows from stored ones. A job must be set, and a failed write
// throws to the caller.
DsSurvey DsJobCardController::ensureSurvey(const DsSurveyRow& row) {
  if (row.survey) return *row.survey;
  return DsSurveyRepository(database(), nullptr, {}, {}).ensurePinnedSurvey(job_->id, row.kind);
}

std::pair<DsSurvey, QString> DsJobCardController::addInterim() {
  // The title comes from rows_, which the write does not change. Without a load() between two
  // calls both new interims would get the same title.
  const QString title = nextInterimLabel();
  return {DsSurveyRepository(database(), nullptr, {}, {}).addInterim(job_->id), title};
}

namespace {

// A write of the job card that was not stored: logged, recorded in the crash
// log, and given back as its reason.
std::exception_ptr recordWriteFailure(std::exception_ptr error) {
  logWriteFailure(QStringLiteral("[DraftSurvey]"), error);
  // The error was caught, so it would not reach the crash log by itself and is reported here.
  ErrorHooks::reportZoneError(error, captureStack());
  // Returning the same error lets callers nest this call inside the function that words the
  // message.
  return error;
}

}  // namespace

// The variant holds the new survey on success and the reason as text on failure, so no exception
// leaves this method. The rows do not show the copy until the next load().
std::variant<DsSurvey, QString> DsJobCardController::copyAsInterim(const DsSurvey& survey) {
  try {
    return DsSurveyRepository(database(), nullptr, {}, {}).copyAsInterim(survey.id);
  } catch (...) {
    return writeFailurePhrase(recordWriteFailure(std::current_exception()));
  }
}

// The fallback is used for a survey that the last load did not include, such as one created just
// now.
QString DsJobCardController::labelOfSurvey(long long surveyId, const QString& fallback) const {
  for (const DsSurveyRow& row : rows_)
    if (row.survey && row.survey->id == surveyId) return row.label;
  return fallback;
}

// An empty result means success and a text is the message to show. The deleted survey stays in
// rows_ until load() is called.
std::optional<QString> DsJobCardController::deleteSurvey(const DsSurvey& survey) {
  try {
    DsSurveyRepository(database(), nullptr, {}, {}).deleteSurvey(survey.id);
  } catch (...) {
    return userMessageForWriteFailure(recordWriteFailure(std::current_exception()));
  }
  return std::nullopt;
}

// Runs a full sync cycle and then words the outcome for this job alone. An empty string means
// there is nothing to show, because there is no job or the card was destroyed during the sync.
QCoro::Task<QString> DsJobCardController::syncNow() {
  if (!job_) co_return QString();
  QPointer<DsJobCardController> self(this);
  const long long jobId = job_->id;
  co_await services_.syncNow();
  if (!self) co_return QString();
  std::optional<QString> code;
  // The sync state's record is asked first, and the error stored with the job in the database is
  // used only when the record has none.
  if (const std::optional<JobSyncRecord> record = services_.syncState->recordOf(jobId)) code = record->error;
  if (!code) {
    if (const std::optional<DsJob> stored = DsJobRepository(database()).jobById(jobId)) code = stored->cloudError;
  }
  // The phase matters only when the job has no error. A job with an error shows that reason even
  // while the device is offline.
  if (!code) {
    switch (services_.syncState->phase()) {
      case SyncPhase::offline: co_return QStringLiteral("Offline — will sync when connected");
      case SyncPhase::signedOut: co_return QStringLiteral("Sign in to sync");
      default: co_return QStringLiteral("Synced");
    }
  }
  // A code without a known reason still gets a general sentence, so an error is not shown as
  // success.
  co_return syncErrorReason(code).value_or(QStringLiteral("This job did not sync"));
}

// Syncs just this job, and only if canSyncNow() allows it. The local read follows in either case,
// so pulling also works signed out or with sync off.
QCoro::Task<> DsJobCardController::pullToRefresh() {
  if (!job_) co_return;
  QPointer<DsJobCardController> self(this);
  if (canSyncNow()) {
    const long long jobId = job_->id;
    co_await services_.syncJob(jobId);
    if (!self) co_return;
  }
  load();
}

// Takes the job off the open list while the card still exists; job_ stays, so the title and header
// keep their text. Returns true once, then false, so a caller can tell whether this call did the
// release.
bool DsJobCardController::releaseForReload() {
  if (!openJobId_) return false;
  const long long jobId = *openJobId_;
  // Cleared before leave() so that neither a repeated call nor the destructor leaves the job
  // again.
  openJobId_.reset();
  services_.openJobs->leave(jobId);
  return true;
}

// Reads only the job record again, not its surveys or photos. If the job is no longer found the
// old copy stays, and changed() is emitted either way.
void DsJobCardController::refreshJob() {
  if (!job_) return;
  if (std::optional<DsJob> fresh = DsJobRepository(database()).jobById(job_->id)) job_ = std::move(fresh);
  Q_EMIT changed();
}

// An empty result means the job was completed, or that there was no job. job_ keeps its old state
// until refreshJob() is called.
std::optional<QString> DsJobCardController::completeJob() {
  if (!job_) return std::nullopt;
  try {
    DsJobRepository(database()).completeJob(job_->id);
  } catch (...) {
    return userMessageForWriteFailure(recordWriteFailure(std::current_exception()));
  }
  return std::nullopt;
}

QCoro::Task<std::optional<QString>> DsJobCardController::deleteJob() {
  if (!job_) co_return std::nullopt;
  std::exception_ptr failure;
  try {
    DsJobRepository jobs(database());
    // Nothing of the controller is used after this wait, only local variables and free functions,
    // so no check that the card still exists is needed. Keep it so, or add a QPointer as in
    // syncNow().
    co_await jobs.deleteJob(job_->id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return std::nullopt;
  co_return QStringLiteral("Couldn't delete the job — ") + writeFailureReason(recordWriteFailure(failure));
}

// Requires job_ to be set, which scopeOptions() checks before calling. Surveys go in row order,
// and rows without one are left out.
DsScopeInputs DsJobCardController::scopeInputs() const {
  DsScopeInputs inputs{*job_, jobData_, deductionsBySurvey_, {}};
  for (const DsSurveyRow& row : rows_)
    if (row.survey) inputs.surveys.push_back(*row.survey);
  return inputs;
}

// Lists the reports that can be made from the stored surveys. With Initial, Interim 1, Interim 2
// and Final there are seven: the initial report, three legs, two cumulative reports and the full
// certificate. With nothing stored the list is empty, which exportRefusal() turns into a message.
std::vector<DsScopeOption> DsJobCardController::scopeOptions() const {
  std::vector<DsScopeOption> options;
  if (!job_) return options;
  // These pointers lead into rows_, which does not change while this method runs.
  std::vector<const DsSurveyRow*> held;
  for (const DsSurveyRow& row : rows_)
    if (row.survey) held.push_back(&row);
  if (held.empty()) return options;
  const bool loading = job_->operation == DsOperation::loading;
  const DsSurveyRow* initial = nullptr;
  const DsSurveyRow* finalRow = nullptr;
  for (const DsSurveyRow* row : held) {
    if (row->survey->kind == DsSurveyKind::initial && !initial) initial = row;
    if (row->survey->kind == DsSurveyKind::finalSurvey && !finalRow) finalRow = row;
  }
  // Gives the cargo moved as a positive figure in the usual direction. Loading from 10000 to 35000
  // gives 25000, and discharging from 30000 to 25000 gives 5000. If either net is missing there is
  // no figure.
  const auto moved = [loading](std::optional<double> from, std::optional<double> to) -> std::optional<double> {
    if (!from || !to) return std::nullopt;
    return loading ? *to - *from : *from - *to;
  };
  // Shows the figure, the parcel or both. "Tonnage pending" appears only when neither is there, so
  // a parcel name alone hides the missing figure.
  const auto legSubtitle = [](std::optional<double> figure, const DsSurveyRow& last) {
    QStringList parts;
    if (figure) parts << mt(*figure);
    if (const QString parcel = trimmedOrEmpty(last.survey->parcelLabel); !parcel.isEmpty()) parts << parcel;
    return parts.isEmpty() ? QStringLiteral("Tonnage pending") : parts.join(QStringLiteral(" — "));
  };
  if (initial) {
    options.push_back(
        {DsInitialScope{*initial->survey},
         QStringLiteral("Initial Survey Report"),
         initial->net ? QStringLiteral("Net ") + mt(*initial->net) : QStringLiteral("Net displacement pending"),
         {}});
  }
  // A leg joins two neighbouring stored surveys, so missing ones are stepped over: with only
  // Initial and Final stored, Leg 1 runs from Initial to Final. With a single survey the loop does
  // not run.
  for (std::size_t n = 1; n < held.size(); ++n) {
    const DsSurveyRow& first = *held[n - 1];
    const DsSurveyRow& last = *held[n];
    const int number = static_cast<int>(n);
    options.push_back({DsLegScope{number, *first.survey, *last.survey},
                       QStringLiteral("Leg %1: %2 -> %3").arg(number).arg(first.label, last.label),
                       legSubtitle(moved(first.net, last.net), last),
                       {}});
    // Cumulative reports stop at interims, because the stretch from Initial to Final is the full
    // certificate below.
    if (last.survey->kind == DsSurveyKind::intermediate && initial) {
      options.push_back({DsCumulativeScope{number, *initial->survey, *last.survey},
                         QStringLiteral("Cumulative: Initial -> ") + last.label,
                         legSubtitle(moved(initial->net, last.net), last),
                         {}});
    }
  }
  if (initial && finalRow) {
    // Uses the cargo result and its own label, not the difference of the two nets, so the
    // certificate's subtitle agrees with the card's summary.
    const std::optional<DsCargoResult> result = cargoResult();
    options.push_back({DsFullScope{*initial->survey, *finalRow->survey},
                       QStringLiteral("Full Survey Certificate"),
                       result && result->cargo
                           ? QString::fromStdString(result->headlineLabel) + QLatin1Char(' ') + mt(*result->cargo)
                           : QStringLiteral("Cargo figure pending"),
                       {}});
  }
  // The gaps are filled in at the end, from one set of inputs shared by all options.
  const DsScopeInputs inputs = scopeInputs();
  for (DsScopeOption& option : options) option.gaps = dsScopeGaps(option.scope, inputs);
  return options;
}

// Turns a list of gaps into one line, grouped by the text before the first ": ". The gaps
// "Initial: drafts", "Initial: density" and "LBP" become "Initial incomplete: drafts, density ·
// Missing: LBP".
QString DsJobCardController::reasonFrom(const QStringList& gaps) {
  QStringList groups;
  QHash<QString, QStringList> items;
  QStringList plain;
  for (const QString& gap : gaps) {
    const qsizetype split = gap.indexOf(QStringLiteral(": "));
    if (split < 0) {
      plain << gap;
      continue;
    }
    const QString group = gap.left(split);
    // QHash keeps no order, so groups records each name the first time it is met and decides the
    // order of the output.
    if (!items.contains(group)) groups << group;
    items[group] << gap.mid(split + 2);
  }
  const auto listOf = [](const QStringList& list) {
    // Up to three items are written out. Four become the first three followed by "+1 more".
    if (list.size() <= 3) return list.join(QStringLiteral(", "));
    return list.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" +%1 more").arg(list.size() - 3);
  };
  QStringList parts;
  for (const QString& group : groups) parts << group + QStringLiteral(" incomplete: ") + listOf(items[group]);
  if (!plain.isEmpty()) parts << QStringLiteral("Missing: ") + listOf(plain);
  return parts.join(QStringLiteral(" · "));
}

// Empty means that export may go ahead, or that there is no job. The vessel name is tested first,
// so a job lacking both a name and surveys is told about the name.
std::optional<QString> DsJobCardController::exportRefusal() const {
  if (!job_) return std::nullopt;
  if (job_->vessel.value_or(QString()).trimmed().isEmpty())
    return QStringLiteral("Add a vessel name to the job before exporting.");
  if (scopeOptions().empty()) return QStringLiteral("Record a survey before exporting.");
  return std::nullopt;
}

bool DsJobCardController::reportCapReached() { return job_ && services_.capReached(job_->id, kModuleType); }

// The job and scope are taken by value, so they stay alive in the coroutine while the caller goes
// on. The same status callback serves both steps, gathering the request and generating the report,
// so it is copied into the first and not moved.
QCoro::Task<ReportResult> DsJobCardController::buildCertificate(DsJob job, DsReportScope scope,
                                                                std::function<void(const QString&)> onStatus) {
  // The engine and sources are fetched before the first wait, and no member is read after it.
  ReportEngine& engine = services_.engineInUse();
  DsCertificateSources sources = sources_ ? *sources_ : DsCertificateSources::shared();
  ReportRequest request = co_await buildDraftSurveyReportRequest(std::move(job), std::move(scope), onStatus, sources);
  co_return co_await engine.generate(std::move(request), onStatus);
}

}  // namespace tw
