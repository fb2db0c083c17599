#pragma once
// The per-job calculation and certificate data of draft survey jobs
// (ds_job_data). Synchronous on the one connection; fails with "AppDatabase.
// initialize() has not been called." while the database is not open.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_job_data.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace tw {

class AppDatabase;

class DsJobDataRepository {
 public:
  // clock null: Clock::current() at each use.
  DsJobDataRepository(AppDatabase& database, std::shared_ptr<Clock> clock);
  DsJobDataRepository();  // AppDatabase::instance()

  // The columns updateFields accepts: every column but the key, server_id
  // and the two stamps.
  static const QStringList& dataColumns();

  // None when the job has no row.
  std::optional<DsJobData> dataForJob(long long jobId);

  // Writes the given columns and updated_at to the job's row; nothing changes
  // when there is no row. A name outside dataColumns throws
  // std::invalid_argument before anything is written; values are bound.
  void updateFields(long long jobId, const DbRow& fields);

  // updateFields, after inserting the job's row when it has none (as a new
  // job gets it: newRow), in one transaction. For the data screens, whose
  // edits would otherwise go nowhere.
  void updateOrCreateFields(long long jobId, const DbRow& fields);

  // The ds_job_data row a new job starts with: its id, serverId, table
  // density 1.025 and stamp as created_at and updated_at.
  static DbRow newRow(long long jobId, const QString& serverId, const QString& stamp);

 private:
  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
};

}  // namespace tw
