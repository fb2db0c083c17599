#include "modules/stowage/data/stowage_database_module.h"

#include "core/database/sqlite_database.h"

namespace tw {
namespace {

constexpr const char* kCreateStatements[] = {
    "CREATE TABLE stow_job_data ("
    "job_id INTEGER PRIMARY KEY, "
    "server_id TEXT NOT NULL UNIQUE, "
    "unit_system TEXT NOT NULL DEFAULT 'cuft', "
    "contract_qty_mt REAL, "
    "tolerance_pct REAL, "
    "ref_no TEXT, "
    "loadport TEXT, "
    "discharge_port TEXT, "
    "cargo_description TEXT, "
    "transit_draft_fwd_m REAL, "
    "transit_draft_aft_m REAL, "
    "final_seeded_at TEXT, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)",

    "CREATE TABLE stow_holds ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "job_id INTEGER NOT NULL, "
    "server_id TEXT NOT NULL UNIQUE, "
    "hold_no INTEGER NOT NULL, "
    "capacity_m3 REAL, "
    "sort_order INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)",

    "CREATE TABLE stow_grades ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "job_id INTEGER NOT NULL, "
    "server_id TEXT NOT NULL UNIQUE, "
    "name TEXT NOT NULL, "
    "colour INTEGER NOT NULL, "
    "assumed_sf_m3_per_mt REAL, "
    "sort_order INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)",

    "CREATE TABLE stow_entries ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "job_id INTEGER NOT NULL, "
    "hold_id INTEGER NOT NULL, "
    "grade_id INTEGER NOT NULL, "
    "dataset TEXT NOT NULL, "
    "tonnage_mt REAL, "
    "layer_order INTEGER NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE, "
    "FOREIGN KEY (hold_id) REFERENCES stow_holds(id) ON DELETE CASCADE, "
    "FOREIGN KEY (grade_id) REFERENCES stow_grades(id) ON DELETE CASCADE)",

    "CREATE INDEX idx_stow_holds_job ON stow_holds(job_id)",
    "CREATE INDEX idx_stow_grades_job ON stow_grades(job_id)",
    "CREATE UNIQUE INDEX idx_stow_entries_cell ON stow_entries(hold_id, grade_id, dataset)",
    "CREATE INDEX idx_stow_entries_job_dataset ON stow_entries(job_id, dataset)",
};

// The settings columns that joined `stow_job_data` after version 34.
constexpr const char* kVersion34Additions[] = {
    "ALTER TABLE stow_job_data ADD COLUMN discharge_port TEXT",
    "ALTER TABLE stow_job_data ADD COLUMN cargo_description TEXT",
    "ALTER TABLE stow_job_data ADD COLUMN transit_draft_fwd_m REAL",
    "ALTER TABLE stow_job_data ADD COLUMN transit_draft_aft_m REAL",
};

}  // namespace

void StowageDatabaseModule::onCreate(SqliteDatabase& db) {
  for (const char* sql : kCreateStatements) db.execute(QString::fromLatin1(sql));
}

void StowageDatabaseModule::onUpgrade(SqliteDatabase& db, int oldVersion) {
  if (oldVersion < 34) {
    onCreate(db);
  } else if (oldVersion == 34) {
    for (const char* sql : kVersion34Additions) db.execute(QString::fromLatin1(sql));
  }
}

bool StowageDatabaseModule::dropPlaceholderTables(SqliteDatabase& db) {
  const QString table = markerTable();
  const QStringList columns = db.tableColumns(table);
  if (columns.isEmpty() || columns.contains(QStringLiteral("server_id"))) return false;
  if (db.queryFirst(QStringLiteral("SELECT 1 AS one FROM stow_job_data LIMIT 1"))) return false;
  db.execute(QStringLiteral("DROP TABLE stow_job_data"));
  return true;
}

}  // namespace tw
