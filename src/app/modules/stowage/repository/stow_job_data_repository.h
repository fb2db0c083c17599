#pragma once
// A stowage job's settings row (`stow_job_data`).

#include "core/database/db_value.h"
#include "modules/stowage/models/stow_job_data.h"

#include <optional>

namespace tw {

class AppDatabase;

class StowJobDataRepository {
 public:
  explicit StowJobDataRepository(AppDatabase& database);
  StowJobDataRepository();  // AppDatabase::instance()

  std::optional<StowJobData> dataForJob(long long jobId);
  // The row, inserted first when missing (a fresh server_id, every other
  // column at its default).
  StowJobData ensureRow(long long jobId);
  // Writes the columns (names checked against the table, values bound) and
  // updated_at now; an empty map writes nothing at all.
  void updateFields(long long jobId, const DbRow& fields);

 private:
  AppDatabase& database_;
};

}  // namespace tw
