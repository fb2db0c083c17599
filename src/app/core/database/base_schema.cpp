#include "core/database/base_schema.h"

#include "core/database/sqlite_database.h"
#include "core/utils/uuid.h"

namespace tw {

void BaseSchema::create(SqliteDatabase& db) {
  db.execute(
      QStringLiteral("CREATE TABLE jobs ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "name TEXT NOT NULL, "
                     "vessel TEXT, "
                     "port TEXT, "
                     "date TEXT NOT NULL, "
                     "cargo_type TEXT NOT NULL DEFAULT 'coil', "
                     "mode TEXT NOT NULL, "
                     "status TEXT NOT NULL DEFAULT 'active', "
                     "hold_count INTEGER NOT NULL DEFAULT 1, "
                     "offline_mode INTEGER NOT NULL DEFAULT 0, "
                     "survey_type TEXT NOT NULL DEFAULT 'discharging', "
                     "default_product_type TEXT, "
                     "default_product_type_other TEXT, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "completed_at TEXT, "
                     "job_uuid TEXT, "
                     "owner_user_id INTEGER, "
                     "cloud_version INTEGER NOT NULL DEFAULT 0, "
                     "cloud_synced_at TEXT)"));
  db.execute(
      QStringLiteral("CREATE TABLE job_photos ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "job_id INTEGER NOT NULL, "
                     "category TEXT NOT NULL, "
                     "filepath TEXT NOT NULL, "
                     "caption TEXT, "
                     "created_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(
      QStringLiteral("CREATE TABLE report_generations ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL UNIQUE, "
                     "job_id INTEGER NOT NULL, "
                     "module_type TEXT NOT NULL, "
                     "generated_at TEXT NOT NULL, "
                     "file_path TEXT NOT NULL, "
                     "file_bytes_size INTEGER NOT NULL, "
                     "survey_type TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral("CREATE INDEX idx_job_photos_job_id ON job_photos(job_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_jobs_status ON jobs(status)"));
  db.execute(QStringLiteral("CREATE UNIQUE INDEX idx_jobs_job_uuid ON jobs(job_uuid)"));
  db.execute(
      QStringLiteral("CREATE INDEX idx_report_generations_job_module ON report_generations(job_id, module_type)"));
  createVesselDetailsTable(db);
  addHullDimensionColumns(db);
  addSyncState(db);
  addCloudDeleteRecords(db);
  addDeletedCopyFingerprint(db);
}

const std::vector<Migration>& BaseSchema::migrations() {
  static const std::vector<Migration> list{
      {25, &BaseSchema::createVesselDetailsTable}, {33, &BaseSchema::addHullDimensionColumns},
      {38, &BaseSchema::addJobIdentityColumns},    {39, &BaseSchema::addSyncState},
      {40, &BaseSchema::addCloudDeleteRecords},    {41, &BaseSchema::addDeletedCopyFingerprint},
  };
  return list;
}

void BaseSchema::createVesselDetailsTable(SqliteDatabase& db) {
  db.execute(
      QStringLiteral("CREATE TABLE vessel_details ("
                     "job_id INTEGER PRIMARY KEY, "
                     "server_id TEXT NOT NULL UNIQUE, "
                     "imo_number TEXT, "
                     "vessel_type TEXT, "
                     "flag TEXT, "
                     "year_built INTEGER, "
                     "gross_tonnage REAL, "
                     "dwt REAL, "
                     "owner TEXT, "
                     "call_sign TEXT, "
                     "classification TEXT, "
                     "net_tonnage REAL, "
                     "summer_draft REAL, "
                     "lightship REAL, "
                     "delivery_date TEXT, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
}

void BaseSchema::addHullDimensionColumns(SqliteDatabase& db) {
  db.execute(QStringLiteral("ALTER TABLE vessel_details ADD COLUMN loa REAL"));
  db.execute(QStringLiteral("ALTER TABLE vessel_details ADD COLUMN lbp REAL"));
  db.execute(QStringLiteral("ALTER TABLE vessel_details ADD COLUMN beam REAL"));
  db.execute(QStringLiteral("ALTER TABLE vessel_details ADD COLUMN depth_moulded REAL"));
}

void BaseSchema::addJobIdentityColumns(SqliteDatabase& db) {
  const QStringList existing = db.tableColumns(QStringLiteral("jobs"));
  static const std::pair<const char*, const char*> kColumns[] = {
      {"job_uuid", "job_uuid TEXT"},
      {"owner_user_id", "owner_user_id INTEGER"},
      {"cloud_version", "cloud_version INTEGER NOT NULL DEFAULT 0"},
      {"cloud_synced_at", "cloud_synced_at TEXT"},
  };
  for (const auto& [name, definition] : kColumns) {
    if (!existing.contains(QLatin1String(name))) {
      db.execute(QStringLiteral("ALTER TABLE jobs ADD COLUMN ") + QLatin1String(definition));
    }
  }
  // Ids first, then the updates: one prepared statement reused for every job.
  const std::vector<DbRow> missing = db.query(QStringLiteral("SELECT id FROM jobs WHERE job_uuid IS NULL"));
  if (!missing.empty()) {
    SqliteStatement update = db.prepare(QStringLiteral("UPDATE jobs SET job_uuid = ? WHERE id = ?"));
    for (const DbRow& row : missing) {
      update.reset();
      update.bindAll({QString::fromStdString(uuidV4()), row.value(QStringLiteral("id"))});
      while (update.step()) {
      }
    }
  }
  db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_jobs_job_uuid ON jobs(job_uuid)"));
}

void BaseSchema::addSyncState(SqliteDatabase& db) {
  const QStringList existing = db.tableColumns(QStringLiteral("jobs"));
  if (!existing.contains(QStringLiteral("cloud_hash"))) {
    db.execute(QStringLiteral("ALTER TABLE jobs ADD COLUMN cloud_hash TEXT"));
  }
  if (!existing.contains(QStringLiteral("cloud_error"))) {
    db.execute(QStringLiteral("ALTER TABLE jobs ADD COLUMN cloud_error TEXT"));
  }
  db.execute(QStringLiteral(
      "CREATE TABLE IF NOT EXISTS sync_pending_deletes (job_uuid TEXT PRIMARY KEY, requested_at TEXT NOT NULL)"));
  db.execute(
      QStringLiteral("CREATE TABLE IF NOT EXISTS sync_dirty (job_id INTEGER PRIMARY KEY, touched_at TEXT NOT NULL)"));
}

void BaseSchema::addCloudDeleteRecords(SqliteDatabase& db) {
  // A row queued before this step has no known version (null).
  if (!db.tableColumns(QStringLiteral("sync_pending_deletes")).contains(QStringLiteral("known_version"))) {
    db.execute(QStringLiteral("ALTER TABLE sync_pending_deletes ADD COLUMN known_version INTEGER"));
  }
  db.execute(
      QStringLiteral("CREATE TABLE IF NOT EXISTS sync_upload_attempts (job_uuid TEXT NOT NULL, content_hash TEXT NOT "
                     "NULL, attempted_at TEXT NOT NULL, PRIMARY KEY (job_uuid, content_hash))"));
  db.execute(
      QStringLiteral("CREATE TABLE IF NOT EXISTS sync_sent_deletes (job_uuid TEXT PRIMARY KEY, known_version INTEGER "
                     "NOT NULL, sent_at TEXT NOT NULL)"));
}

void BaseSchema::addDeletedCopyFingerprint(SqliteDatabase& db) {
  // A delete queued before this step has no fingerprint (null), and is
  // undone by any newer cloud copy as before.
  if (!db.tableColumns(QStringLiteral("sync_pending_deletes")).contains(QStringLiteral("fingerprint"))) {
    db.execute(QStringLiteral("ALTER TABLE sync_pending_deletes ADD COLUMN fingerprint TEXT"));
  }
}

}  // namespace tw
