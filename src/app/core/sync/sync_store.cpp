#include "core/sync/sync_store.h"

#include "core/database/row_reader.h"
#include "core/database/sqlite_database.h"

#include <stdexcept>

namespace tw {

QString SyncStore::now(SqliteDatabase& db) {
  const std::optional<DbRow> row = db.queryFirst(QStringLiteral("SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now') AS t"));
  const DbRow empty;
  return RowReader(row ? *row : empty, "SyncStore.now").requiredText("t");
}

bool SyncStore::stamp(SqliteDatabase& db, long long jobId, const QString& contentHash, long long version) {
  return db.execute(
             QStringLiteral("UPDATE jobs SET cloud_version = ?, cloud_hash = ?, "
                            "cloud_synced_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), cloud_error = NULL WHERE id = ?"),
             {version, contentHash, jobId}) > 0;
}

void SyncStore::setError(SqliteDatabase& db, long long jobId, const QString& error) {
  db.execute(QStringLiteral("UPDATE jobs SET cloud_error = ? WHERE id = ?"), {error, jobId});
}

void SyncStore::clearDirty(SqliteDatabase& db, long long jobId) {
  db.execute(QStringLiteral("DELETE FROM sync_dirty WHERE job_id = ?"), {jobId});
}

void SyncStore::settleDirty(SqliteDatabase& db, const QString& cutoff, std::optional<long long> jobId) {
  SqlStep settle =
      jobId ? SqlStep{QStringLiteral("DELETE FROM sync_dirty WHERE touched_at <= ? AND job_id = ?"), {cutoff, *jobId}}
            : SqlStep{QStringLiteral("DELETE FROM sync_dirty WHERE touched_at <= ?"), {cutoff}};
  db.batch({std::move(settle),
            SqlStep{QStringLiteral("DELETE FROM sync_dirty WHERE job_id NOT IN (SELECT id FROM jobs)"), {}}});
}

bool SyncStore::hasDirty(SqliteDatabase& db) {
  return db.queryFirst(QStringLiteral("SELECT 1 FROM sync_dirty LIMIT 1")).has_value();
}

bool SyncStore::hasSettledDirty(SqliteDatabase& db) {
  const std::optional<DbRow> row = db.queryFirst(
      QStringLiteral("SELECT (julianday('now') - julianday(MAX(touched_at))) * 86400.0 AS age FROM sync_dirty"));
  if (!row) return false;
  const std::optional<double> age = row->asDouble(QStringLiteral("age"));
  return age && *age >= kQuietSeconds;
}

QStringList SyncStore::pendingDeletes(SqliteDatabase& db) {
  QStringList uuids;
  for (const DbRow& row :
       db.query(QStringLiteral("SELECT job_uuid FROM sync_pending_deletes ORDER BY requested_at ASC"))) {
    uuids << RowReader(row, "SyncStore.pendingDeletes").requiredText("job_uuid");
  }
  return uuids;
}

void SyncStore::enqueueDelete(SqliteDatabase& db, const QString& jobUuid) {
  db.execute(QStringLiteral("INSERT OR REPLACE INTO sync_pending_deletes (job_uuid, requested_at) "
                            "VALUES (?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"),
             {jobUuid});
}

void SyncStore::enqueueDeleteIfSynced(SqliteDatabase& txn, long long jobId) {
  if (!txn.inTransaction()) {
    throw std::logic_error("SyncStore::enqueueDeleteIfSynced needs the caller's open transaction");
  }
  txn.execute(QStringLiteral("INSERT OR REPLACE INTO sync_pending_deletes (job_uuid, requested_at) "
                             "SELECT job_uuid, strftime('%Y-%m-%dT%H:%M:%fZ', 'now') FROM jobs "
                             "WHERE id = ? AND job_uuid IS NOT NULL AND cloud_version > 0"),
              {jobId});
}

}  // namespace tw
