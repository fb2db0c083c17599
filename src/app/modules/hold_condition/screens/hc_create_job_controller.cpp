#include "modules/hold_condition/screens/hc_create_job_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_job_repository.h"

namespace tw {

HcCreateJobController::HcCreateJobController(AppDatabase& database, JobIdentity& identity, std::shared_ptr<Clock> clock,
                                             CrashLogger& crashLogger, QObject* parent)
    : QObject(parent),
      database_(database),
      identity_(identity),
      clock_(clock ? std::move(clock) : Clock::current()),
      crashLogger_(crashLogger),
      date_(hc::localDate(clock_->now())),
      openingDate_(date_) {}

HcCreateJobController::HcCreateJobController(QObject* parent)
    : HcCreateJobController(AppDatabase::instance(), JobIdentity::shared(), nullptr, CrashLogger::instance(), parent) {}

void HcCreateJobController::setName(const QString& text) {
  name_ = text;
  if (!nameError_.isEmpty() && !text.trimmed().isEmpty()) {
    nameError_.clear();
    Q_EMIT changed();
  }
}

bool HcCreateJobController::hasUnsavedEdits() const {
  if (saving_) return false;
  return !name_.trimmed().isEmpty() || !vessel_.trimmed().isEmpty() || !port_.trimmed().isEmpty() ||
         date_ != openingDate_ || purpose_ != HcSurveyPurpose::condition || holdCount_ != kDefaultHolds;
}

void HcCreateJobController::setDate(QDate date) {
  if (!date.isValid()) return;
  date_ = date;
  Q_EMIT changed();
}

void HcCreateJobController::incrementHolds() {
  if (!canIncrementHolds()) return;
  ++holdCount_;
  Q_EMIT changed();
}

void HcCreateJobController::decrementHolds() {
  if (!canDecrementHolds()) return;
  --holdCount_;
  Q_EMIT changed();
}

QString HcCreateJobController::dateButtonText() const { return QStringLiteral("Survey date: ") + hc::dateText(date_); }

QDate HcCreateJobController::lastPickableDate() const { return hc::localDate(clock_->now()).addDays(365); }

HcCreateJobController::Outcome HcCreateJobController::save(const std::optional<VesselDetails>& particulars) {
  if (saving_) return {};
  nameError_ = name_.trimmed().isEmpty() ? QStringLiteral("A job name is required") : QString();
  if (!nameError_.isEmpty()) {
    Q_EMIT changed();
    return {};
  }
  saving_ = true;
  Q_EMIT changed();
  HcJobValues values;
  values.name = name_;
  values.vessel = vessel_;
  values.port = port_;
  values.date = date_;
  values.holdCount = holdCount_;
  values.purpose = purpose_;
  std::exception_ptr failure;
  try {
    VesselDetailsRepository vesselDetails(database_);
    // An untouched particulars section hands over an empty record: no row.
    const VesselDetails details = particulars.value_or(VesselDetails(0));
    return {HcJobRepository(database_, identity_, vesselDetails).createJob(values, details), {}};
  } catch (...) {
    failure = std::current_exception();
  }
  crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Creating a hold condition job failed"));
  saving_ = false;
  Q_EMIT changed();
  logWriteFailure(QStringLiteral("[HoldCondition]"), failure);
  return {std::nullopt, QStringLiteral("Could not create job: ") + writeFailureReason(failure)};
}

}  // namespace tw
