/*
 * Edits a stored job: the constructor copies it into the form's fields, and save() writes them
 * back, moving the photos of dropped holds within the same transaction. job_ stays as it was
 * opened and supplies the old hold count for that comparison. Failures are logged and returned in
 * the outcome instead of being thrown.
 */
#include "modules/steel_coil/v2/screens/edit_job_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/photos/job_photos_repository.h"
#include "core/vessel_particulars/vessel_details_repository.h"

#include <algorithm>

namespace tw::coil {

EditJobController::EditJobController(Job job, AppDatabase& database, QObject* parent)
    : JobFormController(parent), job_(std::move(job)), database_(database) {
  setHeader(job_.name, job_.vessel.value_or(QString()), job_.port.value_or(QString()));
  fields_.date = job_.date;
  // Only the form's copy is clamped. A job stored with 25 holds opens as 20, and saving it
  // unchanged moves the photos of holds 21 to 25.
  fields_.holdCount = kHolds.clamp(job_.holdCount);
  fields_.surveyType = job_.surveyType;
  fields_.defaultProductType = job_.defaultProductType;
  fields_.defaultProductTypeOther = job_.defaultProductTypeOther.value_or(QString());
}

EditJobController::EditJobController(Job job, QObject* parent)
    : EditJobController(std::move(job), AppDatabase::instance(), parent) {}

QCoro::Task<EditJobController::Outcome> EditJobController::save() {
  // When beginSave() refuses, nothing is written and endSave() is not called.
  if (!beginSave()) co_return Outcome{};
  Outcome outcome;
  try {
    JobFields fields = this->fields();
    fields.name = fields.name.trimmed();
    const int storedHolds = job_.holdCount;
    database_.database().transaction([&](SqliteDatabase&) {
      VesselDetailsRepository details(database_);
      JobRepository(database_, JobIdentity::shared(), details).updateJob(job_.id, fields);
      JobPhotosRepository photos(database_);
      // Going from 5 holds to 3 handles hold_4 and hold_5; with an equal or higher count the loop
      // does not run.
      for (int hold = fields.holdCount + 1; hold <= storedHolds; ++hold)
        photos.reassignBucketToGeneral(job_.id, QStringLiteral("hold_") + QString::number(hold));
    });
    outcome.saved = true;
  } catch (...) {
    logWriteFailure(QStringLiteral("[Coils]"), std::current_exception());
    outcome.error = QStringLiteral("Could not save job: ") + writeFailureReason(std::current_exception());
  }
  // Reached after success and failure alike, because the catch above lets nothing through.
  endSave();
  co_return outcome;
}

}  // namespace tw::coil
