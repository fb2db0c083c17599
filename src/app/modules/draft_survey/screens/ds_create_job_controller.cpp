/*
 * Keeps what is typed and chosen on the new job form and turns one accepted press into database
 * rows. save() claims the form through beginSave(), copies the values into locals, yields once to
 * the event loop and then writes through the repositories. A failure is logged, reported and
 * announced through failed(), and the caller gets the job whenever its row was written.
 */
#include "modules/draft_survey/screens/ds_create_job_controller.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/time_stamps.h"
#include "modules/draft_survey/repository/ds_deductible_tank_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"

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

// The job, and its initial survey with the standard tanks when asked: runs to
// its end whether or not the form is still there. created holds the job once
// its row is written, so a failure after that still gives it.
void writeJob(AppDatabase& database, const std::shared_ptr<Clock>& clock, const DsJobHeader& header,
              const QString& account, const QString& ourRef, const QString& cargo, bool standardTankSet,
              std::optional<DsJob>& created) {
  created = jobRepository(database, clock).createJob(header, account, ourRef, cargo);
  if (standardTankSet) {
    const DsSurvey initial =
        DsSurveyRepository(database, clock, nullptr, nullptr).ensurePinnedSurvey(created->id, DsSurveyKind::initial);
    DsDeductibleTankRepository(database, clock, nullptr).seedStandardRoster(initial.id);
  }
}

}  // namespace

// jobDate_ is worked out from the member clock_, since the parameter has been moved from by then;
// clock_ must therefore stay declared before jobDate_.
DsCreateJobController::DsCreateJobController(AppDatabase& database, std::shared_ptr<Clock> clock, QObject* parent)
    : JobFormController(QStringLiteral("A job name is required"), NameErrorClears::onValidName, parent),
      database_(database),
      clock_(std::move(clock)),
      jobDate_(nowOf(clock_).date()) {}

DsCreateJobController::DsCreateJobController(QObject* parent)
    : DsCreateJobController(AppDatabase::instance(), nullptr, parent) {}

void DsCreateJobController::setText(TextField field, const QString& text) {
  switch (field) {
    case Name: setName(text); break;
    case Vessel: setVessel(text); break;
    case Port: setPort(text); break;
    default: texts_[field] = text;
  }
}

const QString& DsCreateJobController::text(TextField field) const {
  switch (field) {
    case Name: return name();
    case Vessel: return vessel();
    case Port: return port();
    default: return texts_[field];
  }
}

// Answers false while saving, and so also after a press that created the job, because the form
// then stays saving. Texts made of blanks alone do not count.
bool DsCreateJobController::hasUnsavedEdits() const {
  if (isSaving()) return false;
  if (hasTypedHeader()) return true;
  // setText() sends name, vessel and port to the base form, so their slots here stay empty and
  // hasTypedHeader() answers for them.
  for (const QString& text : texts_) {
    if (!text.trimmed().isEmpty()) return true;
  }
  // Compared with the defaults, not with a history: discharge chosen and then set back to loading
  // leaves nothing unsaved.
  return operation_ != DsOperation::loading || standardTankSet_;
}

QCoro::Task<std::optional<DsJob>> DsCreateJobController::save() {
  if (!beginSave()) co_return std::nullopt;
  // From here the write works on copies, so it can finish after this controller has gone. The
  // database is held by reference and must outlive the write.
  const DsJobHeader header{name(), vessel(), port(), jobDate_, operation_};
  const QString account = texts_[Client];
  const QString ourRef = texts_[OurRef];
  const QString cargo = texts_[Cargo];
  const bool standardTankSet = standardTankSet_;
  AppDatabase& database = database_;
  const std::shared_ptr<Clock> clock = clock_;
  QPointer<DsCreateJobController> self(this);
  // One turn of the event loop lets the button show its progress circle first.
  co_await yieldToEventLoop();
  std::optional<DsJob> job;
  std::exception_ptr failure;
  try {
    writeJob(database, clock, header, account, ourRef, cargo, standardTankSet, job);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    logWriteFailure(QStringLiteral("[DraftSurvey]"), failure);
    ErrorHooks::reportZoneError(failure, captureStack());
    if (self) {
      // With a job already written the form stays saving, so another press cannot create a second
      // one.
      if (!job) endSave();
      Q_EMIT failed(userMessageForWriteFailure(failure));
    }
  }
  co_return job;
}

}  // namespace tw
