#include "modules/draft_survey/models/ds_job.h"

#include "core/database/row_reader.h"

namespace tw {

DsJob DsJob::fromRow(const DbRow& row) {
  const RowReader r(row, "DsJob");
  DsJob job;
  job.id = r.requiredInt("id");
  job.name = r.requiredText("name");
  job.vessel = r.text("vessel");
  job.port = r.text("port");
  job.date = r.requiredDateTime("date");
  // The status is not kept here, but a row with an unknown one is refused.
  DsJobStatus::fromDb(r.requiredText("status").toStdString());
  job.operation = DsOperation::fromDb(r.text("survey_type").value_or(QStringLiteral("loading")).toStdString());
  r.requiredDateTime("created_at");
  r.requiredDateTime("updated_at");
  job.completedAt = r.dateTime("completed_at");
  job.ownerUserId = r.integer("owner_user_id");
  r.integer("cloud_version");
  job.cloudSyncedAt = r.lenientDateTime("cloud_synced_at");
  job.cloudError = r.text("cloud_error");
  return job;
}

}  // namespace tw
