/*
 * Keeps the date, purpose and hold count of a new job and writes them, with the name, vessel and
 * port held by the base class, as one job. Changes to the date and hold count signal changed so
 * the form can redraw. Saving runs between beginSave and endSave, and endSave is reached only on
 * failure.
 */
#include "modules/hold_condition/screens/hc_create_job_controller.h"

#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_job_repository.h"

namespace tw {

// A null clock falls back to Clock::current(). Members are initialised in the order the header
// declares them: clock_ must stay before date_, and date_ before openingDate_, or an unset value
// would be read.
HcCreateJobController::HcCreateJobController(AppDatabase& database, JobIdentity& identity, std::shared_ptr<Clock> clock,
                                             CrashLogger& crashLogger, QObject* parent)
    : JobFormController(QStringLiteral("A job name is required"), NameErrorClears::onValidName, parent),
      database_(database),
      identity_(identity),
      clock_(clock ? std::move(clock) : Clock::current()),
      crashLogger_(crashLogger),
      date_(hc::localDate(clock_->now())),
      openingDate_(date_) {}

HcCreateJobController::HcCreateJobController(QObject* parent)
    : HcCreateJobController(AppDatabase::instance(), JobIdentity::shared(), nullptr, CrashLogger::instance(), parent) {}

// Compares with the opening values, so 5 holds raised to 6 and lowered again is no edit. The date
// is held against the day the form opened, so passing midnight does not count. During and after a
// successful save the answer is false, which lets the form give way.
bool HcCreateJobController::hasUnsavedEdits() const {
  if (isSaving()) return false;
  return hasTypedHeader() || date_ != openingDate_ || purpose_ != HcSurveyPurpose::condition ||
         holdCount_ != kHolds.initial;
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
  // A refused start returns neither a job nor a notice.
  if (!beginSave()) return {};
  HcJobValues values;
  values.name = name();
  values.vessel = vessel();
  values.port = port();
  values.date = date_;
  values.holdCount = holdCount_;
  values.purpose = purpose_;
  try {
    VesselDetailsRepository vesselDetails(database_);
    // An untouched particulars section hands over an empty record: no row.
    const VesselDetails details = particulars.value_or(VesselDetails(0));
    return {HcJobRepository(database_, identity_, vesselDetails).createJob(values, details), {}};
  } catch (...) {
    const QString notice = jobWriteFailureNotice(
        std::current_exception(), crashLogger_, QStringLiteral("Creating a hold condition job failed"),
        QStringLiteral("[HoldCondition]"), QStringLiteral("Could not create job: "));
    endSave();
    return {std::nullopt, notice};
  }
}

}  // namespace tw
