#include "modules/hold_condition/repository/hold_condition_database_module.h"

#include "core/database/sqlite_database.h"

namespace tw {

void HoldConditionDatabaseModule::onCreate(SqliteDatabase& db) {
  // AUTOINCREMENT keeps row ids from being reused: photo folders and buckets
  // are named after area and finding ids, and a folder left behind by a failed
  // delete must never be adopted by a new row.
  db.execute(
      QStringLiteral("CREATE TABLE hc_areas ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL, "
                     "job_id INTEGER NOT NULL, "
                     "area_type TEXT NOT NULL, "
                     "area_number INTEGER, "
                     "overall_grade TEXT, "
                     "notes TEXT, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(
      QStringLiteral("CREATE TABLE hc_findings ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL, "
                     "area_id INTEGER NOT NULL, "
                     "position TEXT, "
                     "sub_component TEXT NOT NULL, "
                     "frame_from INTEGER, "
                     "frame_to INTEGER, "
                     "damage_type_id TEXT NOT NULL, "
                     "severity TEXT NOT NULL, "
                     "extent TEXT NOT NULL, "
                     "action_required TEXT NOT NULL, "
                     "notes TEXT, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (area_id) REFERENCES hc_areas(id) ON DELETE CASCADE)"));
  db.execute(
      QStringLiteral("CREATE TABLE hc_finding_photos ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL, "
                     "finding_id INTEGER NOT NULL, "
                     "filepath TEXT NOT NULL, "
                     "caption TEXT, "
                     "created_at TEXT NOT NULL, "
                     "FOREIGN KEY (finding_id) REFERENCES hc_findings(id) ON DELETE CASCADE)"));
  db.execute(
      QStringLiteral("CREATE TABLE hc_recommendations ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL, "
                     "job_id INTEGER NOT NULL, "
                     "finding_id INTEGER, "
                     "text TEXT NOT NULL, "
                     "priority TEXT NOT NULL, "
                     "due_by TEXT, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE, "
                     "FOREIGN KEY (finding_id) REFERENCES hc_findings(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral("CREATE INDEX idx_hc_areas_job_id ON hc_areas(job_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_hc_findings_area_id ON hc_findings(area_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_hc_finding_photos_finding_id ON hc_finding_photos(finding_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_hc_recommendations_job_id ON hc_recommendations(job_id)"));
  // Lets the cascade from a deleted finding find its recommendations at once.
  db.execute(QStringLiteral("CREATE INDEX idx_hc_recommendations_finding_id ON hc_recommendations(finding_id)"));
}

void HoldConditionDatabaseModule::onUpgrade(SqliteDatabase& db, int oldVersion) {
  // Nothing to bring up: the tables are created together, and a database
  // without the marker table gets onCreate from the ensure step of every open.
  Q_UNUSED(db);
  Q_UNUSED(oldVersion);
}

}  // namespace tw
