#include "modules/hold_condition/models/hc_job.h"

#include "core/database/row_reader.h"
#include "modules/hold_condition/constants/hc_constants.h"

namespace tw {

HcJob HcJob::fromRow(const DbRow& row) {
  const RowReader r(row, "HcJob");
  HcJob job;
  job.id = r.requiredInt("id");
  job.name = r.requiredText("name");
  job.vessel = r.text("vessel");
  job.port = r.text("port");
  // A calendar date reads as local midnight; its local date is the day stored.
  job.date = hc::localDate(r.requiredDateTime("date"));
  job.status = HcJobStatus::fromDb(r.requiredText("status").toStdString());
  job.holdCount = static_cast<int>(r.integer("hold_count").value_or(1));
  job.purpose = HcSurveyPurpose::fromDb(r.text("survey_type"));
  job.completedAt = r.dateTime("completed_at");
  r.requiredDateTime("created_at");
  r.requiredDateTime("updated_at");
  return job;
}

}  // namespace tw
