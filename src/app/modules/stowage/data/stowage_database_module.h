#pragma once
// The stowage module's four tables: a job's settings (`stow_job_data`, the
// marker table), its holds, its grades and its tonnage entries, all keyed by
// the job with cascading deletes. Stowage jobs are not synced: no triggers.

#include "core/database/database_module.h"

namespace tw {

class StowageDatabaseModule final : public DatabaseModule {
 public:
  QString markerTable() const override { return QStringLiteral("stow_job_data"); }
  // Creates the four tables, then their four indexes, one statement at a time.
  void onCreate(SqliteDatabase& db) override;
  // Below 34: everything as onCreate; exactly 34: the four settings columns
  // added then; 35 and later: nothing.
  void onUpgrade(SqliteDatabase& db, int oldVersion) override;
  // Earlier builds left an empty `stow_job_data` holding only `job_id`; it is
  // dropped so that the full tables are created in its place.
  bool dropPlaceholderTables(SqliteDatabase& db) override;
};

}  // namespace tw
