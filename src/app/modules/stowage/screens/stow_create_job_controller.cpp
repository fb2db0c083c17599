#include "modules/stowage/screens/stow_create_job_controller.h"

#include "core/async/tasks.h"
#include "core/database/app_database.h"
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
  try {
    return {StowJobRepository(database, identity).createJob(job), {}};
  } catch (...) {
    return {std::nullopt, jobWriteFailureNotice(
                              std::current_exception(), crashLogger, QStringLiteral("Creating a stowage job failed"),
                              QStringLiteral("[Stowage]"), QStringLiteral("Could not create the job: "))};
  }
}

}  // namespace

StowCreateJobController::StowCreateJobController(AppDatabase& database, JobIdentity& identity,
                                                 std::shared_ptr<Clock> clock, CrashLogger& crashLogger,
                                                 QObject* parent)
    : JobFormController(QStringLiteral("A job name is required"), NameErrorClears::onValidName, parent),
      database_(database),
      identity_(identity),
      crashLogger_(crashLogger),
      jobDate_(localDateOf((clock ? clock : Clock::current())->now())) {}

StowCreateJobController::StowCreateJobController(QObject* parent)
    : StowCreateJobController(AppDatabase::instance(), JobIdentity::shared(), Clock::current(), CrashLogger::instance(),
                              parent) {}

bool StowCreateJobController::hasUnsavedEdits() const {
  if (isSaving()) return false;
  return hasTypedHeader() || !refNo_.trimmed().isEmpty() || holdCount_ != kHolds.initial ||
         unitSystem_ != StowUnitSystem::cuft;
}

void StowCreateJobController::setHoldCount(int count) {
  if (!kHolds.contains(count)) return;
  holdCount_ = count;
}

QCoro::Task<StowCreateJobController::Outcome> StowCreateJobController::save() {
  if (!beginSave()) co_return Outcome{};

  StowNewJob job;
  job.name = name();
  job.vessel = vessel();
  job.port = port();
  job.loadport = port();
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
  if (self && !outcome.job) self->endSave();
  co_return outcome;
}

}  // namespace tw
