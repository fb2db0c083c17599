#include "modules/hold_condition/widgets/hc_edit_job_controller.h"

#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_job_repository.h"

#include <algorithm>

namespace tw {

HcEditJobController::HcEditJobController(const HcJob& job, Updater update, std::shared_ptr<Clock> clock,
                                         CrashLogger& crashLogger, QObject* parent)
    : JobFormController(QStringLiteral("Enter a job name"), NameErrorClears::onNextPress, parent),
      jobId_(job.id),
      update_(std::move(update)),
      clock_(clock ? std::move(clock) : Clock::current()),
      crashLogger_(crashLogger),
      date_(job.date),
      purpose_(job.purpose),
      holdCount_(kHolds.clamp(job.holdCount)) {
  setHeader(job.name, job.vessel.value_or(QString()), job.port.value_or(QString()));
}

HcEditJobController::HcEditJobController(const HcJob& job, QObject* parent)
    : HcEditJobController(
          job,
          [](long long jobId, const HcJobValues& values) {
            VesselDetailsRepository vesselDetails(AppDatabase::instance());
            HcJobRepository(AppDatabase::instance(), JobIdentity::shared(), vesselDetails).updateJob(jobId, values);
          },
          nullptr, CrashLogger::instance(), parent) {}

void HcEditJobController::setDate(QDate date) {
  if (!date.isValid()) return;
  date_ = date;
  Q_EMIT changed();
}

void HcEditJobController::setHoldCount(int count) {
  if (!kHolds.contains(count)) return;
  holdCount_ = count;
}

QString HcEditJobController::dateText() const { return date_.toString(QStringLiteral("dd/MM/yyyy")); }

QDate HcEditJobController::lastPickableDate() const { return hc::localDate(clock_->now()).addDays(365); }

HcEditJobController::Outcome HcEditJobController::submit() {
  if (!beginSave()) return {};
  HcJobValues values;
  values.name = name().trimmed();
  values.vessel = vessel();
  values.port = port();
  values.date = date_;
  values.holdCount = holdCount_;
  values.purpose = purpose_;
  std::exception_ptr failure;
  try {
    update_(jobId_, values);
  } catch (...) {
    failure = std::current_exception();
  }
  endSave();
  if (!failure) return {true, {}};
  return {false, jobWriteFailureNotice(failure, crashLogger_, QStringLiteral("Updating a hold condition job failed"),
                                       QStringLiteral("[HoldCondition]"), QStringLiteral("Could not save job: "))};
}

}  // namespace tw
