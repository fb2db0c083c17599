#pragma once
// Database files as older versions of the program left them, for upgrade
// tests and the migration benchmark. Each holds the shared tables of its
// version (no module tables) and jobCount jobs.

#include "core/database/sqlite_database.h"

#include <QString>

#include <functional>
#include <optional>

namespace tw::test {

// The job_uuid a seeded job gets (index from 0); none leaves it NULL.
using SeedUuid = std::function<std::optional<QString>(int index)>;

inline void createLegacyJobs(SqliteDatabase& db, bool withUuid, bool withIdentity) {
  QString sql = QStringLiteral(
      "CREATE TABLE jobs ("
      "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, vessel TEXT, port TEXT, date TEXT NOT NULL, "
      "cargo_type TEXT NOT NULL DEFAULT 'coil', mode TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'active', "
      "hold_count INTEGER NOT NULL DEFAULT 1, offline_mode INTEGER NOT NULL DEFAULT 0, "
      "survey_type TEXT NOT NULL DEFAULT 'discharging', default_product_type TEXT, "
      "default_product_type_other TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, completed_at TEXT");
  if (withUuid) sql += QStringLiteral(", job_uuid TEXT");
  if (withIdentity) {
    sql += QStringLiteral(", owner_user_id INTEGER, cloud_version INTEGER NOT NULL DEFAULT 0, cloud_synced_at TEXT");
  }
  db.execute(sql + QStringLiteral(")"));
  db.execute(
      QStringLiteral("CREATE TABLE job_photos (id INTEGER PRIMARY KEY AUTOINCREMENT, job_id INTEGER NOT NULL, "
                     "category TEXT NOT NULL, filepath TEXT NOT NULL, caption TEXT, created_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral(
      "CREATE TABLE report_generations (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id TEXT NOT NULL UNIQUE, "
      "job_id INTEGER NOT NULL, module_type TEXT NOT NULL, generated_at TEXT NOT NULL, file_path TEXT NOT NULL, "
      "file_bytes_size INTEGER NOT NULL, survey_type TEXT NOT NULL, "
      "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral("CREATE INDEX idx_job_photos_job_id ON job_photos(job_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_jobs_status ON jobs(status)"));
  db.execute(
      QStringLiteral("CREATE INDEX idx_report_generations_job_module ON report_generations(job_id, module_type)"));
}

inline void createLegacyVesselDetails(SqliteDatabase& db) {
  db.execute(QStringLiteral(
      "CREATE TABLE vessel_details (job_id INTEGER PRIMARY KEY, server_id TEXT NOT NULL UNIQUE, "
      "imo_number TEXT, vessel_type TEXT, flag TEXT, year_built INTEGER, gross_tonnage REAL, dwt REAL, "
      "owner TEXT, call_sign TEXT, classification TEXT, net_tonnage REAL, summer_draft REAL, lightship REAL, "
      "delivery_date TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
      "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  for (const char* column : {"loa", "lbp", "beam", "depth_moulded"}) {
    db.execute(QStringLiteral("ALTER TABLE vessel_details ADD COLUMN %1 REAL").arg(QLatin1String(column)));
  }
}

// Writes a version 24, 37 or 38 file at path: 24 has jobs without identity
// columns and no vessel_details; 37 adds vessel_details and jobs.job_uuid; 38
// has every identity column and the unique UUID index.
inline void writeLegacyDatabase(const QString& path, int version, int jobCount, const SeedUuid& uuidFor = {}) {
  auto db = SqliteDatabase::open(path);
  db->transaction([&](SqliteDatabase& txn) {
    const bool withUuid = version >= 37;
    createLegacyJobs(txn, withUuid, version >= 38);
    if (version >= 37) createLegacyVesselDetails(txn);
    if (version >= 38) {
      txn.execute(QStringLiteral("CREATE UNIQUE INDEX idx_jobs_job_uuid ON jobs(job_uuid)"));
    }
    SqliteStatement insert = txn.prepare(
        withUuid ? QStringLiteral("INSERT INTO jobs (name, vessel, port, date, cargo_type, mode, status, created_at, "
                                  "updated_at, job_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                 : QStringLiteral("INSERT INTO jobs (name, vessel, port, date, cargo_type, mode, status, created_at, "
                                  "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < jobCount; ++i) {
      DbParams params{QStringLiteral("Job %1").arg(i),
                      QStringLiteral("MV Vessel %1").arg(i % 50),
                      QStringLiteral("Rotterdam"),
                      QStringLiteral("2024-05-01"),
                      i % 2 ? QStringLiteral("stowage") : QStringLiteral("draft_survey"),
                      QStringLiteral("n/a"),
                      QStringLiteral("active"),
                      QStringLiteral("2024-05-01T16:05:00.000Z"),
                      QStringLiteral("2024-05-01T16:05:00.000Z")};
      if (withUuid) {
        const std::optional<QString> uuid = uuidFor ? uuidFor(i) : std::nullopt;
        params.push_back(uuid ? DbValue(*uuid) : DbValue(DbNull{}));
      }
      insert.reset();
      insert.bindAll(params);
      while (insert.step()) {
      }
    }
    txn.setUserVersion(version);
  });
}

}  // namespace tw::test
