#include "modules/stowage/models/stow_job.h"

#include "core/database/row_reader.h"

namespace tw {

StowJob StowJob::fromRow(const DbRow& row) {
  const RowReader r(row, "StowJob");
  StowJob job;
  job.id = r.requiredInt("id");
  job.name = r.requiredText("name");
  job.vessel = r.text("vessel");
  job.port = r.text("port");
  job.date = r.requiredDateTime("date");
  job.status = StowJobStatus::fromDb(r.requiredText("status").toStdString());
  r.requiredDateTime("created_at");
  r.requiredDateTime("updated_at");
  r.lenientDateTime("completed_at");
  return job;
}

}  // namespace tw
