#pragma once
// Cloud sync's per-job bookkeeping in the shared database: the sync columns of
// jobs, the jobs changed since the last upload (sync_dirty, fed by the change
// triggers) and the cloud deletes still to be sent (sync_pending_deletes).
//
// Every time stamp here comes from SQLite's clock in the form
// "%Y-%m-%dT%H:%M:%fZ", so stamps and cut-offs compare correctly as text.
// Database errors pass to the caller unchanged.

#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

class SqliteDatabase;

class SyncStore {
 public:
  // Changes younger than this keep hasSettledDirty false: a burst of edits
  // gives one sync after it, not one per keystroke.
  static constexpr double kQuietSeconds = 5.0;

  // SQLite's current UTC time; a null answer is a broken database (RowTypeError).
  static QString now(SqliteDatabase& db);

  // Records an upload or download of the job: version, hash, the time, and no
  // error. False when no such job exists (any more).
  static bool stamp(SqliteDatabase& db, long long jobId, const QString& contentHash, long long version);
  static void setError(SqliteDatabase& db, long long jobId, const QString& error);

  static void clearDirty(SqliteDatabase& db, long long jobId);
  // Removes the dirty rows touched at or before the cut-off (of one job when
  // given), then the rows of jobs that no longer exist.
  static void settleDirty(SqliteDatabase& db, const QString& cutoff, std::optional<long long> jobId = std::nullopt);
  static bool hasDirty(SqliteDatabase& db);
  // True when some job is dirty and no job was touched in the last kQuietSeconds.
  static bool hasSettledDirty(SqliteDatabase& db);

  // Job UUIDs of the pending cloud deletes, oldest request first.
  static QStringList pendingDeletes(SqliteDatabase& db);

  // Queues a cloud delete of the job UUID (a newer request replaces an older one).
  static void enqueueDelete(SqliteDatabase& db, const QString& jobUuid);

  // Queues a cloud delete for the job when it has a cloud copy (a job_uuid
  // and cloud_version above 0); a job that never reached the cloud leaves
  // nothing. Runs inside the caller's open transaction, before the jobs row is
  // deleted, so that its failure rolls the whole deletion back;
  // std::logic_error when no transaction is open.
  static void enqueueDeleteIfSynced(SqliteDatabase& txn, long long jobId);
};

}  // namespace tw
