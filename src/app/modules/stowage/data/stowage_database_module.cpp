#include "modules/stowage/data/stowage_database_module.h"

#include "core/database/sqlite_database.h"

namespace tw {

void StowageDatabaseModule::onCreate(SqliteDatabase& db) {
  db.execute(
      QStringLiteral("CREATE TABLE stow_job_data ("
                     "job_id INTEGER PRIMARY KEY, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
}

void StowageDatabaseModule::onUpgrade(SqliteDatabase& db, int oldVersion) {
  // Nothing to bring up yet: a database without the marker table gets
  // onCreate from the ensure step that follows every open.
  Q_UNUSED(db);
  Q_UNUSED(oldVersion);
}

}  // namespace tw
