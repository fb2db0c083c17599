#include "modules/draft_survey/data/draft_survey_database_module.h"

#include "core/database/sqlite_database.h"

namespace tw {

void DraftSurveyDatabaseModule::onCreate(SqliteDatabase& db) {
  db.execute(
      QStringLiteral("CREATE TABLE ds_job_data ("
                     "job_id INTEGER PRIMARY KEY, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
}

void DraftSurveyDatabaseModule::onUpgrade(SqliteDatabase& db, int oldVersion) {
  // Nothing to bring up yet: a database without the marker table gets
  // onCreate from the ensure step that follows every open.
  Q_UNUSED(db);
  Q_UNUSED(oldVersion);
}

}  // namespace tw
