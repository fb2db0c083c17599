#pragma once
// An app database with the stowage module on a real file in the test's scratch
// folder, and older files as earlier versions of the program left them.

#include "core/database/app_database.h"
#include "core/database_legacy_files.h"
#include "modules/stowage/data/stowage_database_module.h"
#include "program_database.h"
#include "test_env.h"

#include <memory>

namespace tw::test {

// The version-34 settings table: the four later columns missing.
inline void createStowTablesOfVersion34(SqliteDatabase& db) {
  db.execute(
      QStringLiteral("CREATE TABLE stow_job_data (job_id INTEGER PRIMARY KEY, server_id TEXT NOT NULL UNIQUE, "
                     "unit_system TEXT NOT NULL DEFAULT 'cuft', contract_qty_mt REAL, tolerance_pct REAL, ref_no TEXT, "
                     "loadport TEXT, final_seeded_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(
      QStringLiteral("CREATE TABLE stow_holds (id INTEGER PRIMARY KEY AUTOINCREMENT, job_id INTEGER NOT NULL, "
                     "server_id TEXT NOT NULL UNIQUE, hold_no INTEGER NOT NULL, capacity_m3 REAL, "
                     "sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral(
      "CREATE TABLE stow_grades (id INTEGER PRIMARY KEY AUTOINCREMENT, job_id INTEGER NOT NULL, "
      "server_id TEXT NOT NULL UNIQUE, name TEXT NOT NULL, colour INTEGER NOT NULL, assumed_sf_m3_per_mt REAL, "
      "sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
      "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(
      QStringLiteral("CREATE TABLE stow_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, job_id INTEGER NOT NULL, "
                     "hold_id INTEGER NOT NULL, grade_id INTEGER NOT NULL, dataset TEXT NOT NULL, tonnage_mt REAL, "
                     "layer_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE, "
                     "FOREIGN KEY (hold_id) REFERENCES stow_holds(id) ON DELETE CASCADE, "
                     "FOREIGN KEY (grade_id) REFERENCES stow_grades(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral("CREATE INDEX idx_stow_holds_job ON stow_holds(job_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_stow_grades_job ON stow_grades(job_id)"));
  db.execute(QStringLiteral("CREATE UNIQUE INDEX idx_stow_entries_cell ON stow_entries(hold_id, grade_id, dataset)"));
  db.execute(QStringLiteral("CREATE INDEX idx_stow_entries_job_dataset ON stow_entries(job_id, dataset)"));
}

// A file at a version from 33 to 38 with the shared tables of that version and
// one stowage job (id 1). From 34 on it holds the stowage tables: of version 34
// (with one settings row) or, later, the full ones made by the module itself.
inline void writeStowLegacyDatabase(const QString& path, int version) {
  auto db = SqliteDatabase::open(path);
  db->transaction([&](SqliteDatabase& txn) {
    createLegacyJobs(txn, version >= 37, version >= 38);
    createLegacyVesselDetails(txn);
    if (version >= 38) txn.execute(QStringLiteral("CREATE UNIQUE INDEX idx_jobs_job_uuid ON jobs(job_uuid)"));
    txn.execute(
        QStringLiteral("INSERT INTO jobs (id, name, date, cargo_type, mode, status, created_at, updated_at) "
                       "VALUES (1, 'Old job', '2024-05-01', 'stowage', 'n/a', 'active', "
                       "'2024-05-01T08:00:00.000Z', '2024-05-01T08:00:00.000Z')"));
    if (version == 34) {
      createStowTablesOfVersion34(txn);
      txn.execute(QStringLiteral(
          "INSERT INTO stow_job_data (job_id, server_id, unit_system, ref_no, created_at, updated_at) "
          "VALUES (1, 'c4a2f1e0-1111-4a2b-8c3d-000000000001', 'm3', 'REF-1', '2024-05-01T08:00:00.000Z', "
          "'2024-05-01T08:00:00.000Z')"));
    } else if (version > 34) {
      StowageDatabaseModule().onCreate(txn);
    }
    txn.setUserVersion(version);
  });
}

// TidewickTest with an AppDatabase over a file in the scratch folder that
// holds the stowage module.
class StowDatabaseTest : public TidewickTest {
 protected:
  QString dbPath() const { return env.scratchDir() + QStringLiteral("/app.db"); }

  AppDatabase& openApp() {
    app = std::make_unique<AppDatabase>(dbPath());
    app->registerModule(std::make_shared<StowageDatabaseModule>());
    app->initialize();
    return *app;
  }
  // The program's database as start-up opens it: every module's tables and
  // change triggers, for the screens' writes.
  AppDatabase& openProgramApp() {
    app = std::make_unique<AppDatabase>(dbPath());
    registerProgramModules(*app);
    app->initialize();
    return *app;
  }
  SqliteDatabase& db() { return app->database(); }

  // A jobs row of another module, to prove the stowage queries pass it by.
  long long insertForeignJob(const QString& cargoType = QStringLiteral("draft_survey"),
                             const QString& status = QStringLiteral("active")) {
    return db().insert(QStringLiteral("jobs"),
                       DbRow({{QStringLiteral("name"), QStringLiteral("Other")},
                              {QStringLiteral("date"), QStringLiteral("2025-01-02")},
                              {QStringLiteral("cargo_type"), cargoType},
                              {QStringLiteral("mode"), QStringLiteral("n/a")},
                              {QStringLiteral("status"), status},
                              {QStringLiteral("job_uuid"), QStringLiteral("foreign-uuid-%1").arg(++foreignJobs)},
                              {QStringLiteral("created_at"), QStringLiteral("2025-01-02T00:00:00Z")},
                              {QStringLiteral("updated_at"), QStringLiteral("2025-01-02T00:00:00Z")}}));
  }

  std::unique_ptr<AppDatabase> app;
  int foreignJobs = 0;
};

}  // namespace tw::test
