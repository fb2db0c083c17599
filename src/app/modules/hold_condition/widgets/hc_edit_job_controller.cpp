#include "modules/hold_condition/widgets/hc_edit_job_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_job_repository.h"

#include <algorithm>

namespace tw {

HcEditJobController::HcEditJobController(const HcJob& job, Updater update, std::shared_ptr<Clock> clock,
                                         CrashLogger& crashLogger, QObject* parent)
    : QObject(parent),
      jobId_(job.id),
      update_(std::move(update)),
      clock_(clock ? std::move(clock) : Clock::current()),
      crashLogger_(crashLogger),
      name_(job.name),
      vessel_(job.vessel.value_or(QString())),
      port_(job.port.value_or(QString())),
      date_(job.date),
      purpose_(job.purpose),
      holdCount_(std::clamp(job.holdCount, kMinHolds, kMaxHolds)) {}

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
  if (count < kMinHolds || count > kMaxHolds) return;
  holdCount_ = count;
}

QString HcEditJobController::dateText() const { return date_.toString(QStringLiteral("dd/MM/yyyy")); }

QDate HcEditJobController::lastPickableDate() const { return hc::localDate(clock_->now()).addDays(365); }

HcEditJobController::Outcome HcEditJobController::submit() {
  if (saving_) return {};
  nameError_ = name_.trimmed().isEmpty() ? QStringLiteral("Enter a job name") : QString();
  if (!nameError_.isEmpty()) {
    Q_EMIT changed();
    return {};
  }
  saving_ = true;
  Q_EMIT changed();
  HcJobValues values;
  values.name = name_.trimmed();
  values.vessel = vessel_;
  values.port = port_;
  values.date = date_;
  values.holdCount = holdCount_;
  values.purpose = purpose_;
  std::exception_ptr failure;
  try {
    update_(jobId_, values);
  } catch (...) {
    failure = std::current_exception();
  }
  saving_ = false;
  Q_EMIT changed();
  if (!failure) return {true, {}};
  crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Updating a hold condition job failed"));
  logWriteFailure(QStringLiteral("[HoldCondition]"), failure);
  return {false, QStringLiteral("Could not save job: ") + writeFailureReason(failure)};
}

}  // namespace tw
