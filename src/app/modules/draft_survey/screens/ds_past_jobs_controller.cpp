/*
 * Reads and changes completed jobs for two pages and tells them about new state through changed(),
 * without touching widgets. The list controller replaces its jobs in load(), and both of its
 * coroutines come back to load() once the sync work is done. The detail controller first has to be
 * handed a job through takeArgument(); without one its load() and reactivate() do nothing. Each
 * fills the empty members of its services at construction, so later code calls them unchecked.
 */
#include "modules/draft_survey/screens/ds_past_jobs_controller.h"

#include "core/async/error_hooks.h"
#include "core/auth/auth_service.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/logging/crash_logger.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_state.h"
#include "modules/draft_survey/repository/ds_job_copy_service.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"

#include <QPointer>

namespace tw {
namespace {

// Fills only what the caller left empty. The database has to be settled before copyJob, whose
// default captures that pointer.
DsPastJobsServices completed(DsPastJobsServices services) {
  if (!services.database) services.database = &AppDatabase::instance();
  if (!services.syncState) services.syncState = &SyncState::instance();
  if (!services.syncNow) services.syncNow = [] { return SyncEngine::instance().syncNow(); };
  if (!services.applyPending)
    services.applyPending = [](long long jobId) { return SyncEngine::instance().applyPending(jobId); };
  if (!services.signedIn) services.signedIn = [] { return AuthService::instance().token().has_value(); };
  if (!services.copyJob) {
    // The pointer is captured by value, since a reference to the local services would dangle once
    // this function returns.
    AppDatabase* database = services.database;
    services.copyJob = [database](long long jobId) { return DsJobCopyService(*database).copyJob(jobId); };
  }
  return services;
}

void recordFailure(const std::exception_ptr& failure, const QString& where) {
  CrashLogger::instance().recordHandledException(failure, captureStack(), where);
}

}  // namespace

DsPastJobsController::DsPastJobsController(DsPastJobsServices services, QObject* parent)
    : QObject(parent), services_(completed(std::move(services))) {}

void DsPastJobsController::load() {
  try {
    jobs_ = DsJobRepository(*services_.database).listCompletedJobs();
    // Reached only when the read succeeded. After a failed first read loading_ is still true, so a
    // view has to test loadError() before isLoading().
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    recordFailure(failure, QStringLiteral("Draft survey past jobs: load failed"));
    loadError_ = describeException(failure);
  }
  Q_EMIT changed();
}

QCoro::Task<> DsPastJobsController::pullToRefresh() {
  QPointer<DsPastJobsController> self(this);
  if (services_.syncState->phase() != SyncPhase::disabled) {
    // The local copy keeps the callable alive while its coroutine is suspended, even if this
    // controller is destroyed meanwhile; self then decides whether load() may still run.
    std::function<QCoro::Task<>()> syncNow = services_.syncNow;
    co_await syncNow();
  }
  if (self) self->load();
}

QCoro::Task<DsReopenOutcome> DsPastJobsController::reopenAfterUpdate(long long jobId) {
  QPointer<DsPastJobsController> self(this);
  const std::function<QCoro::Task<>(long long)> applyPending = services_.applyPending;
  co_await applyPending(jobId);
  if (!self) co_return DsReopenOutcome{};
  load();
  if (services_.syncState->pendingUpdates().count(jobId) > 0)
    co_return DsReopenOutcome{DsReopen::stillPending, std::nullopt};
  // Looked up by id and not in jobs_, because the applied update may have taken the job out of the
  // completed list.
  std::optional<DsJob> job = DsJobRepository(*services_.database).jobById(jobId);
  if (!job) co_return DsReopenOutcome{};
  co_return DsReopenOutcome{DsReopen::reopen, std::move(job)};
}

std::optional<DsJob> DsPastJobsController::jobWithId(long long jobId) const {
  for (const DsJob& job : jobs_)
    if (job.id == jobId) return job;
  return std::nullopt;
}

DsCopyOutcome DsPastJobsController::copyJob(long long jobId) {
  DsCopyOutcome outcome;
  // Checked before anything is written, so the caller can have the user sign in and then call
  // again.
  if (!services_.signedIn()) {
    outcome.signInRequired = true;
    return outcome;
  }
  try {
    const long long newId = services_.copyJob(jobId);
    outcome.copied = DsJobRepository(*services_.database).jobById(newId);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    recordFailure(failure, QStringLiteral("Draft survey past jobs: copy failed"));
    logWriteFailure(QStringLiteral("[DraftSurvey]"), failure);
    outcome.notice =
        QStringLiteral("Copy failed - nothing was created (") + writeFailurePhrase(failure) + QStringLiteral(")");
  }
  return outcome;
}

DsPastJobDetailController::DsPastJobDetailController(DsPastJobsServices services, QObject* parent)
    : QObject(parent), services_(completed(std::move(services))) {}

bool DsPastJobDetailController::takeArgument(const QVariant& argument) {
  if (taken_) return false;
  // Set before the type check, so an argument of the wrong type also uses up the one chance.
  taken_ = true;
  if (argument.metaType() != QMetaType::fromType<DsJob>()) {
    loading_ = false;
    Q_EMIT changed();
    return false;
  }
  job_ = argument.value<DsJob>();
  return true;
}

void DsPastJobDetailController::load() {
  if (!job_) return;
  try {
    surveyCount_ = static_cast<int>(
        DsSurveyRepository(*services_.database, nullptr, nullptr, nullptr).surveysForJob(job_->id).size());
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    recordFailure(failure, QStringLiteral("Draft survey past job: load failed"));
    loadError_ = describeException(failure);
  }
  Q_EMIT changed();
}

QString DsPastJobDetailController::title() const {
  if (!job_) return QStringLiteral("Past Job");
  const QString vessel = job_->vessel.value_or(QString());
  return vessel.isEmpty() ? job_->name : vessel;
}

std::optional<QString> DsPastJobDetailController::reactivate() {
  if (!job_ || reactivating_) return std::nullopt;
  // Stays true after success, so a second call stops at the guard above; only the failure branch
  // resets it.
  reactivating_ = true;
  Q_EMIT changed();
  try {
    DsJobRepository(*services_.database).reactivateJob(job_->id);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    recordFailure(failure, QStringLiteral("Draft survey past job: reactivation failed"));
    reactivating_ = false;
    Q_EMIT changed();
    logWriteFailure(QStringLiteral("[DraftSurvey]"), failure);
    return QStringLiteral("Couldn't reactivate the job: ") + writeFailureReason(failure);
  }
  return std::nullopt;
}

}  // namespace tw
