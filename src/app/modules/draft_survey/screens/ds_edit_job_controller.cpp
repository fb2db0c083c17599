/*
 * Keeps the job as handed in beside the edited values, so unsaved edits are found by comparing the
 * two. Setters change memory only; save() is the one path to the database, through a repository
 * built for that write. A failed write is logged, reported and turned into a notice, and the form
 * is then released for another press.
 */
#include "modules/draft_survey/screens/ds_edit_job_controller.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/time_stamps.h"
#include "modules/draft_survey/repository/ds_job_repository.h"

#include <QDateTime>

#include <QPointer>

namespace tw {
namespace {

QDateTime nowOf(const std::shared_ptr<Clock>& clock) {
  return localDateTime((clock ? clock : Clock::current())->now());
}

DsJobRepository jobRepository(AppDatabase& database, const std::shared_ptr<Clock>& clock) {
  return DsJobRepository(database, clock, JobIdentity::shared(), PhotoStorageService::instance(),
                         CrashLogger::instance());
}

}  // namespace

// date_ and operation_ read job_, not the moved-from parameter, which relies on job_ being
// declared before them.
DsEditJobController::DsEditJobController(DsJob job, AppDatabase& database, std::shared_ptr<Clock> clock,
                                         QObject* parent)
    : JobFormController(QStringLiteral("A job name is required"), NameErrorClears::onNextPress, parent),
      job_(std::move(job)),
      database_(database),
      clock_(std::move(clock)),
      date_(localDateTime(job_.date).date()),
      operation_(job_.operation) {
  setHeader(job_.name, job_.vessel.value_or(QString()), job_.port.value_or(QString()));
}

DsEditJobController::DsEditJobController(DsJob job, QObject* parent)
    : DsEditJobController(std::move(job), AppDatabase::instance(), nullptr, parent) {}

void DsEditJobController::setDate(QDate date) {
  // An invalid date is dropped without a signal, so it can't replace the one held.
  if (!date.isValid()) return;
  date_ = date;
  Q_EMIT changed();
}

bool DsEditJobController::hasUnsavedEdits() const {
  // A stored save never leaves the saving state, so closing afterwards asks nothing.
  if (isSaving()) return false;
  return name() != job_.name || vessel() != job_.vessel.value_or(QString()) ||
         port() != job_.port.value_or(QString()) || date_ != localDateTime(job_.date).date() ||
         operation_ != job_.operation;
}

QString DsEditJobController::dateButtonText() const {
  return QStringLiteral("Survey date: ") + date_.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate DsEditJobController::firstPickableDate() { return QDate(2020, 1, 1); }

// Counts days, not a calendar year: from 2024-01-01 the last day is 2024-12-31.
QDate DsEditJobController::lastPickableDate() const { return nowOf(clock_).addDays(365).date(); }

QCoro::Task<bool> DsEditJobController::save() {
  if (!beginSave()) co_return false;
  // Everything the write needs is copied into the coroutine before it suspends, so the write goes
  // ahead even if the controller is destroyed meanwhile.
  const DsJobHeader header{name(), vessel(), port(), date_, operation_};
  const long long jobId = job_.id;
  AppDatabase& database = database_;
  const std::shared_ptr<Clock> clock = clock_;
  QPointer<DsEditJobController> self(this);
  co_await yieldToEventLoop();
  std::exception_ptr failure;
  try {
    // A missing row is thrown so that it takes the same path as a database error.
    if (!jobRepository(database, clock).updateJob(jobId, header)) throw JobGoneError(jobId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return true;
  logWriteFailure(QStringLiteral("[DraftSurvey]"), failure);
  ErrorHooks::reportZoneError(failure, captureStack());
  if (!self) co_return false;
  endSave();
  Q_EMIT failed(userMessageForWriteFailure(failure));
  co_return false;
}

}  // namespace tw
