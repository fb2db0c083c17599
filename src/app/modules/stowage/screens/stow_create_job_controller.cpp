#include "modules/stowage/screens/stow_create_job_controller.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "modules/stowage/repository/stow_job_repository.h"

#include <QDateTime>
#include <QPointer>

namespace tw {
namespace {

QDate localDateOf(TimePoint t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms).date();
}

// Writes the job; runs whether or not the form is still there once it started.
StowCreateJobController::Outcome createJob(AppDatabase& database, JobIdentity& identity, CrashLogger& crashLogger,
                                           const StowNewJob& job) {
  std::exception_ptr failure;
  try {
    return {StowJobRepository(database, identity).createJob(job), {}};
  } catch (...) {
    failure = std::current_exception();
  }
  crashLogger.recordHandledException(failure, captureStack(), QStringLiteral("Creating a stowage job failed"));
  logWriteFailure(QStringLiteral("[Stowage]"), failure);
  return {std::nullopt, QStringLiteral("Could not create the job: ") + writeFailureReason(failure)};
}

}  // namespace

StowCreateJobController::StowCreateJobController(AppDatabase& database, JobIdentity& identity,
                                                 std::shared_ptr<Clock> clock, CrashLogger& crashLogger,
                                                 QObject* parent)
    : QObject(parent),
      database_(database),
      identity_(identity),
      crashLogger_(crashLogger),
      jobDate_(localDateOf((clock ? clock : Clock::current())->now())) {}

StowCreateJobController::StowCreateJobController(QObject* parent)
    : StowCreateJobController(AppDatabase::instance(), JobIdentity::shared(), Clock::current(), CrashLogger::instance(),
                              parent) {}

void StowCreateJobController::setName(const QString& text) {
  name_ = text;
  if (!nameError_.isEmpty() && !text.trimmed().isEmpty()) {
    nameError_.clear();
    Q_EMIT changed();
  }
}

bool StowCreateJobController::hasUnsavedEdits() const {
  if (saving_) return false;
  return !name_.trimmed().isEmpty() || !vessel_.trimmed().isEmpty() || !port_.trimmed().isEmpty() ||
         !refNo_.trimmed().isEmpty() || holdCount_ != kDefaultHolds || unitSystem_ != StowUnitSystem::cuft;
}

void StowCreateJobController::setHoldCount(int count) {
  if (count < kMinHolds || count > kMaxHolds) return;
  holdCount_ = count;
}

QCoro::Task<StowCreateJobController::Outcome> StowCreateJobController::save() {
  if (saving_) co_return Outcome{};
  nameError_ = name_.trimmed().isEmpty() ? QStringLiteral("A job name is required") : QString();
  if (!nameError_.isEmpty()) {
    Q_EMIT changed();
    co_return Outcome{};
  }
  saving_ = true;
  Q_EMIT changed();

  StowNewJob job;
  job.name = name_;
  job.vessel = vessel_;
  job.port = port_;
  job.loadport = port_;
  job.date = jobDate_;
  job.holdCount = holdCount_;
  job.unitSystem = unitSystem_;
  job.refNo = refNo_;
  AppDatabase& database = database_;
  JobIdentity& identity = identity_;
  CrashLogger& crashLogger = crashLogger_;
  QPointer<StowCreateJobController> self(this);

  // One turn of the event loop lets the button show its progress ring first.
  co_await yieldToEventLoop();
  Outcome outcome = createJob(database, identity, crashLogger, job);
  if (self && !outcome.job) {
    self->saving_ = false;
    Q_EMIT self->changed();
  }
  co_return outcome;
}

}  // namespace tw
