#include "core/sync/sync_store.h"

#include "core/database/row_reader.h"
#include "core/database/sqlite_database.h"

#include <QSet>

#include <stdexcept>

namespace tw {

QString SyncStore::now(SqliteDatabase& db) {
  const std::optional<DbRow> row = db.queryFirst(QStringLiteral("SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now') AS t"));
  const DbRow empty;
  return RowReader(row ? *row : empty, "SyncStore.now").requiredText("t");
}

bool SyncStore::stamp(SqliteDatabase& db, long long jobId, const QString& contentHash, long long version) {
  return db.transaction([&](SqliteDatabase& txn) {
    const bool stamped =
        txn.execute(
            QStringLiteral("UPDATE jobs SET cloud_version = ?, cloud_hash = ?, "
                           "cloud_synced_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), cloud_error = NULL WHERE id = ?"),
            {version, contentHash, jobId}) > 0;
    if (stamped) {
      txn.execute(
          QStringLiteral("DELETE FROM sync_upload_attempts WHERE job_uuid = (SELECT job_uuid FROM jobs WHERE id = ?)"),
          {jobId});
    }
    return stamped;
  });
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

std::vector<SyncStore::PendingDelete> SyncStore::pendingDeleteEntries(SqliteDatabase& db) {
  std::vector<PendingDelete> entries;
  for (const DbRow& row : db.query(QStringLiteral(
           "SELECT job_uuid, known_version, fingerprint FROM sync_pending_deletes ORDER BY requested_at ASC"))) {
    const RowReader r(row, "SyncStore.pendingDeleteEntries");
    entries.push_back(PendingDelete{r.requiredText("job_uuid"), r.integer("known_version"), r.text("fingerprint")});
  }
  return entries;
}

void SyncStore::enqueueDelete(SqliteDatabase& db, const QString& jobUuid, long long knownVersion) {
  db.execute(QStringLiteral("INSERT OR REPLACE INTO sync_pending_deletes (job_uuid, requested_at, known_version, "
                            "fingerprint) VALUES (?1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), ?2, (SELECT fingerprint "
                            "FROM sync_pending_deletes WHERE job_uuid = ?1))"),
             {jobUuid, knownVersion});
}

void SyncStore::enqueueDeleteIfSynced(SqliteDatabase& txn, long long jobId,
                                      const std::function<std::optional<QString>()>& fingerprint) {
  if (!txn.inTransaction()) {
    throw std::logic_error("SyncStore::enqueueDeleteIfSynced needs the caller's open transaction");
  }
  const int queued =
      txn.execute(QStringLiteral("INSERT OR REPLACE INTO sync_pending_deletes (job_uuid, requested_at, known_version) "
                                 "SELECT job_uuid, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), cloud_version FROM jobs "
                                 "WHERE id = ? AND job_uuid IS NOT NULL AND (cloud_version > 0 OR EXISTS "
                                 "(SELECT 1 FROM sync_upload_attempts a WHERE a.job_uuid = jobs.job_uuid))"),
                  {jobId});
  if (!fingerprint || queued == 0) return;
  if (const std::optional<QString> print = fingerprint()) {
    txn.execute(QStringLiteral("UPDATE sync_pending_deletes SET fingerprint = ? WHERE job_uuid = (SELECT job_uuid "
                               "FROM jobs WHERE id = ?)"),
                {*print, jobId});
  }
}

void SyncStore::settleDelete(SqliteDatabase& db, const QString& jobUuid) {
  db.batch({SqlStep{QStringLiteral("DELETE FROM sync_pending_deletes WHERE job_uuid = ?"), {jobUuid}},
            SqlStep{QStringLiteral("DELETE FROM sync_upload_attempts WHERE job_uuid = ?"), {jobUuid}}});
}

void SyncStore::forgetDeletesOf(SqliteDatabase& db, const QString& jobUuid) {
  db.batch({SqlStep{QStringLiteral("DELETE FROM sync_pending_deletes WHERE job_uuid = ?"), {jobUuid}},
            SqlStep{QStringLiteral("DELETE FROM sync_upload_attempts WHERE job_uuid = ?"), {jobUuid}},
            SqlStep{QStringLiteral("DELETE FROM sync_sent_deletes WHERE job_uuid = ?"), {jobUuid}}});
}

bool SyncStore::isDeletePending(SqliteDatabase& db, const QString& jobUuid) {
  return db.queryFirst(QStringLiteral("SELECT 1 FROM sync_pending_deletes WHERE job_uuid = ?"), {jobUuid}).has_value();
}

void SyncStore::recordUploadAttempt(SqliteDatabase& db, const QString& jobUuid, const QString& contentHash) {
  db.execute(QStringLiteral("INSERT OR REPLACE INTO sync_upload_attempts (job_uuid, content_hash, attempted_at) "
                            "VALUES (?, ?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"),
             {jobUuid, contentHash});
}

bool SyncStore::hasUploadAttempts(SqliteDatabase& db, const QString& jobUuid) {
  return db.queryFirst(QStringLiteral("SELECT 1 FROM sync_upload_attempts WHERE job_uuid = ? LIMIT 1"), {jobUuid})
      .has_value();
}

bool SyncStore::wasUploadAttempted(SqliteDatabase& db, const QString& jobUuid, const QString& contentHash) {
  return db
      .queryFirst(QStringLiteral("SELECT 1 FROM sync_upload_attempts WHERE job_uuid = ? AND content_hash = ?"),
                  {jobUuid, contentHash})
      .has_value();
}

void SyncStore::forgetUploadAttempts(SqliteDatabase& db, const QString& jobUuid) {
  db.execute(QStringLiteral("DELETE FROM sync_upload_attempts WHERE job_uuid = ?"), {jobUuid});
}

void SyncStore::recordSentDelete(SqliteDatabase& db, const QString& jobUuid, long long version) {
  db.execute(QStringLiteral("INSERT OR REPLACE INTO sync_sent_deletes (job_uuid, known_version, sent_at) "
                            "VALUES (?, ?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))"),
             {jobUuid, version});
}

std::optional<long long> SyncStore::sentDeleteVersion(SqliteDatabase& db, const QString& jobUuid) {
  const std::optional<DbRow> row =
      db.queryFirst(QStringLiteral("SELECT known_version FROM sync_sent_deletes WHERE job_uuid = ?"), {jobUuid});
  if (!row) return std::nullopt;
  return RowReader(*row, "SyncStore.sentDeleteVersion").requiredInt("known_version");
}

void SyncStore::forgetSentDelete(SqliteDatabase& db, const QString& jobUuid) {
  db.execute(QStringLiteral("DELETE FROM sync_sent_deletes WHERE job_uuid = ?"), {jobUuid});
}

void SyncStore::forgetSentDeletesExcept(SqliteDatabase& db, const QStringList& listed) {
  const QSet<QString> kept(listed.begin(), listed.end());
  std::vector<SqlStep> steps;
  for (const DbRow& row : db.query(QStringLiteral("SELECT job_uuid FROM sync_sent_deletes"))) {
    const std::optional<QString> uuid = row.asText(QStringLiteral("job_uuid"));
    if (uuid && !kept.contains(*uuid)) {
      steps.push_back(SqlStep{QStringLiteral("DELETE FROM sync_sent_deletes WHERE job_uuid = ?"), {*uuid}});
    }
  }
  if (!steps.empty()) db.batch(steps);
}

}  // namespace tw
