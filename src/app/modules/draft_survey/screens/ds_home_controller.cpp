/*
 * Supplies the draft survey home with its active jobs and completed count, and carries out what is
 * done to a job there: copy, delete, and reopen after a synced update. load() is the path by which
 * the list, count and error reach the members, and it ends with changed(). The other operations
 * await it when they need fresh rows. Coroutines that go on using the controller after a wait hold
 * a QPointer to it, because the screen may close in between.
 */
#include "modules/draft_survey/screens/ds_home_controller.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_state.h"
#include "core/utils/app_paths.h"
#include "modules/draft_survey/repository/ds_job_copy_service.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "shared/jobs/jobs_home_controller.h"

#include <QPointer>
#include <QStringList>

namespace tw {

DsHomeController::DsHomeController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // These defaults must be filled before the copier is built, as it dereferences the database and
  // identity. The sync state, engine and crash logger may stay null; their accessors fall back to
  // the shared instance at each call.
  if (!services_.database) services_.database = &AppDatabase::instance();
  if (!services_.identity) services_.identity = &JobIdentity::shared();
  if (!services_.documentsRoot) services_.documentsRoot = &AppPaths::documentsDir;
  if (!services_.userId) services_.userId = [] { return signedInUserId(); };
  signedIn_ = services_.signedIn ? services_.signedIn : programSignedInCheck();
  copier_ = std::make_unique<DsJobCopyService>(
      *services_.database, services_.documentsRoot, [] { return UuidGenerator::generate(); }, *services_.identity);
}

DsHomeController::DsHomeController(QObject* parent) : DsHomeController(Services{}, parent) {}

DsHomeController::~DsHomeController() = default;

SyncState& DsHomeController::syncState() const { return services_.state ? *services_.state : SyncState::instance(); }

SyncEngine& DsHomeController::engine() const { return services_.engine ? *services_.engine : SyncEngine::instance(); }

CrashLogger& DsHomeController::crashLogger() const {
  return services_.crashLogger ? *services_.crashLogger : CrashLogger::instance();
}

DsJobRepository DsHomeController::repository() const {
  return DsJobRepository(*services_.database, nullptr, *services_.identity, PhotoStorageService::instance(),
                         crashLogger());
}

QCoro::Task<DsHomeSnapshot> DsHomeController::readFromDatabase() {
  DsJobRepository jobs = repository();
  DsHomeSnapshot snapshot;
  snapshot.activeJobs = jobs.listActiveJobs();
  snapshot.completedCount = jobs.countJobsByStatus(DsJobStatus::completed);
  co_return snapshot;
}

QCoro::Task<> DsHomeController::load() {
  QPointer<DsHomeController> self(this);
  // Numbers the loads so that the latest one wins: if load 2 starts while load 1 is reading, load
  // 1 finds loadNumber_ at 2 and drops its result, even when it finishes last.
  const long long number = ++loadNumber_;
  std::optional<DsHomeSnapshot> snapshot;
  std::exception_ptr failure;
  try {
    QCoro::Task<DsHomeSnapshot> reading = services_.reader ? services_.reader() : readFromDatabase();
    snapshot = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  // A newer load started meanwhile: its result is the one to show.
  if (!self || number != loadNumber_) co_return;
  if (snapshot) {
    jobs_ = std::move(snapshot->activeJobs);
    completed_ = snapshot->completedCount;
    error_.reset();
  } else {
    // The jobs and count of the last good load are kept beside the error.
    error_ = describeException(failure);
  }
  loading_ = false;
  Q_EMIT changed();
}

// Goes back to the loading state before reading. load() never sets loading_ itself, so other
// reloads keep showing what is there.
void DsHomeController::retryLoad() {
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  runAndForget(load());
}

QCoro::Task<> DsHomeController::pullToRefresh() {
  QPointer<DsHomeController> self(this);
  // With sync disabled there is nothing to fetch, and only the local rows are read again.
  if (syncState().phase() != SyncPhase::disabled) {
    QCoro::Task<> syncing = engine().syncNow();
    co_await std::move(syncing);
    if (!self) co_return;
  }
  co_await load();
}

void DsHomeController::syncNow() { runAndForget(engine().syncNow()); }

void DsHomeController::acknowledgeConflicts() { engine().acknowledgeConflicts(); }

// Failures come back as text in the outcome instead of being thrown. jobs_ is left alone, so the
// copy joins the list at the next load().
QCoro::Task<DsHomeController::CopyOutcome> DsHomeController::copyJob(long long jobId) {
  CopyOutcome outcome;
  try {
    const long long copyId = copier_->copyJob(jobId);
    outcome.job = repository().jobById(copyId);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    logWriteFailure(QStringLiteral("[DraftSurvey]"), failure);
    outcome.failure =
        QStringLiteral("Copy failed - nothing was created (") + writeFailurePhrase(failure) + QStringLiteral(")");
  }
  co_return outcome;
}

QCoro::Task<bool> DsHomeController::deleteJob(long long jobId) {
  QPointer<DsHomeController> self(this);
  std::exception_ptr failure;
  try {
    // A named local keeps the repository alive in the coroutine frame while the deletion is
    // suspended.
    DsJobRepository jobs = repository();
    QCoro::Task<> deleting = jobs.deleteJob(jobId);
    co_await std::move(deleting);
  } catch (...) {
    failure = std::current_exception();
  }
  // A catch handler can't co_await, so the failure is handled here, where the reload can be
  // awaited. Only a failed delete reloads; after a successful one the list stays as it was until
  // the next load().
  if (failure) {
    crashLogger().recordHandledException(failure, captureStack(), QStringLiteral("Draft survey home: delete failed"));
    if (self) co_await load();
    co_return false;
  }
  co_return true;
}

// The order matters: the pending update is applied first, then the list is reloaded, and only then
// is the pending set checked. An update still waiting there gives stillPending without a job. The
// default outcome stands for both a destroyed controller and a job no longer in the database.
QCoro::Task<DsReopenOutcome> DsHomeController::reopenAfterUpdate(long long jobId) {
  QPointer<DsHomeController> self(this);
  QCoro::Task<> applying = engine().applyPending(jobId);
  co_await std::move(applying);
  if (!self) co_return DsReopenOutcome{};
  co_await load();
  if (!self) co_return DsReopenOutcome{};
  if (syncState().pendingUpdates().count(jobId) > 0) co_return DsReopenOutcome{DsReopen::stillPending, std::nullopt};
  // Read from the database rather than jobs_, which holds only active jobs, so a job outside that
  // list is still found.
  std::optional<DsJob> job = repository().jobById(jobId);
  if (!job) co_return DsReopenOutcome{};
  co_return DsReopenOutcome{DsReopen::reopen, std::move(job)};
}

// Searches the last loaded list only, without a database read.
std::optional<DsJob> DsHomeController::job(long long jobId) const {
  for (const DsJob& j : jobs_)
    if (j.id == jobId) return j;
  return std::nullopt;
}

QString DsHomeController::activeHeading() const { return activeJobsHeading(jobs_.size()); }

// Absent and empty parts are skipped together with their separator: vessel "Alma" discharging with
// no port gives "Alma - Discharge", and with neither vessel nor port just "Discharge" is left.
QString DsHomeController::jobSubtitle(const DsJob& job) {
  QStringList parts;
  if (const QString vessel = job.vessel.value_or(QString()); !vessel.isEmpty()) parts << vessel;
  parts << (job.operation == DsOperation::discharge ? QStringLiteral("Discharge") : QStringLiteral("Loading"));
  if (const QString port = job.port.value_or(QString()); !port.isEmpty()) parts << port;
  return parts.join(QStringLiteral(" - "));
}

QString DsHomeController::deleteQuestion(const DsJob& job) { return deleteJobQuestion(job.name); }

QString DsHomeController::deleteMessage() {
  return QStringLiteral("This deletes the job with all its surveys, deductions, and photos. This cannot be undone.");
}

QString DsHomeController::deletedNotice(const QString& name) { return jobDeletedNotice(name); }

}  // namespace tw
