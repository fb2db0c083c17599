/*
 * Holds the state of a new job until it is stored. The constructor sets the starting values,
 * hasUnsavedEdits() compares against the same ones, and submit() writes the job through a
 * repository made for that call. Setters do not store anything.
 */
#include "modules/steel_coil/v2/screens/create_job_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/vessel_particulars/vessel_details_repository.h"

namespace tw::coil {

CreateJobController::CreateJobController(AppDatabase& database, JobIdentity& identity, QObject* parent)
    : JobFormController(parent), database_(database), identity_(identity) {
  // These defaults are repeated in hasUnsavedEdits(). Changing one here alone would make an
  // untouched form count as edited.
  fields_.date = today();
  fields_.holdCount = kHolds.initial;
  fields_.surveyType = SurveyType::discharging;
}

CreateJobController::CreateJobController(QObject* parent)
    : CreateJobController(AppDatabase::instance(), JobIdentity::shared(), parent) {}

void CreateJobController::setMode(JobMode mode) {
  mode_ = mode;
  modeError_ = false;
  Q_EMIT changed();
}

bool CreateJobController::hasUnsavedEdits() const {
  // While saving, and after a success that leaves the flag set, leaving the form loses nothing.
  if (isSaving()) return false;
  const JobFields& f = fields_;
  return hasTypedHeader() || f.date != today() || f.holdCount != kHolds.initial ||
         f.surveyType != SurveyType::discharging || f.defaultProductType.has_value() || mode_.has_value() ||
         vesselDetailsFromForm(particulars_).has_value();
}

bool CreateJobController::validate() {
  // The base check runs first and by itself, so that a missing mode is marked in the same attempt
  // as faulty fields.
  const bool fieldsPass = JobFormController::validate();
  modeError_ = !mode_.has_value();
  return fieldsPass && !modeError_;
}

QCoro::Task<CreateJobController::Outcome> CreateJobController::submit() {
  // A refused start returns an outcome with neither job nor error.
  if (!beginSave()) co_return Outcome{};
  Outcome outcome;
  try {
    // An untouched section gives no record, and an empty record writes no row.
    const VesselDetails particulars = vesselDetailsFromForm(particulars_).value_or(VesselDetails(0));
    VesselDetailsRepository details(database_);
    // The mode is dereferenced unchecked, counting on beginSave() to have refused a form without
    // one.
    outcome.job = JobRepository(database_, identity_, details).createJob(fields(), *mode_, particulars);
  } catch (...) {
    logWriteFailure(QStringLiteral("[Coils]"), std::current_exception());
    outcome.error = QStringLiteral("Could not create job: ") + writeFailureReason(std::current_exception());
    endSave();
  }
  co_return outcome;
}

}  // namespace tw::coil
