#pragma once
// Cloud sync's per-job bookkeeping in the shared database: the sync columns of
// jobs, the jobs changed since the last upload (sync_dirty, fed by the change
// triggers), the cloud deletes still to be sent (sync_pending_deletes) with
// the server version the job was last known at, the uploads attempted since
// a job's last known version (sync_upload_attempts) and the cloud deletes
// already sent (sync_sent_deletes). The last two let a delete tell the job's
// own upload whose answer was lost from an edit made later on another device.
//
// Every time stamp here comes from SQLite's clock in the form
// "%Y-%m-%dT%H:%M:%fZ", so stamps and cut-offs compare correctly as text.
// Database errors pass to the caller unchanged.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tw {

class SqliteDatabase;

class SyncStore {
 public:
  // A cloud delete still to be sent: the job's UUID, the server version the
  // job was last known at here, and the job fingerprint of the copy deleted
  // here (each none for a delete queued by an earlier version of the
  // program, which did not record it).
  struct PendingDelete {
    QString jobUuid;
    std::optional<long long> knownVersion;
    std::optional<QString> fingerprint;

    friend bool operator==(const PendingDelete&, const PendingDelete&) = default;
  };

  // Changes younger than this keep hasSettledDirty false: a burst of edits
  // gives one sync after it, not one per keystroke.
  static constexpr double kQuietSeconds = 5.0;

  // SQLite's current UTC time; a null answer is a broken database (RowTypeError).
  static QString now(SqliteDatabase& db);

  // Records an upload or download of the job: version, hash, the time, and no
  // error; the job's recorded upload attempts go, since the version now known
  // covers them. False when no such job exists (any more).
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
  // The same deletes with the version each job was last known at.
  static std::vector<PendingDelete> pendingDeleteEntries(SqliteDatabase& db);

  // Queues a cloud delete of the job UUID known at that server version (a
  // newer request replaces an older one, keeping its fingerprint).
  static void enqueueDelete(SqliteDatabase& db, const QString& jobUuid, long long knownVersion);

  // Queues a cloud delete for the job when its copy may have reached the
  // cloud: it has a job_uuid and either a known cloud version (above 0) or an
  // upload attempted since (whose answer may have been lost). The job's
  // cloud_version goes with it as the known version, and the job
  // fingerprint of the copy deleted (fingerprint, asked only when a delete is
  // queued; none when not given or when it gives none). A job that never
  // reached the cloud leaves nothing. Runs inside the caller's open
  // transaction, before the jobs row is deleted, so that its failure rolls
  // the whole deletion back; std::logic_error when no transaction is open.
  static void enqueueDeleteIfSynced(SqliteDatabase& txn, long long jobId,
                                    const std::function<std::optional<QString>()>& fingerprint = {});

  // The pending delete of the UUID is settled (sent, found gone, or dropped
  // for a newer copy): its row goes, and so do the job's upload attempts.
  static void settleDelete(SqliteDatabase& db, const QString& jobUuid);

  // The job was restored from the cloud's deleted jobs on this computer: its
  // queued delete, its upload attempts and its remembered sent delete go,
  // in one transaction, so that nothing this computer did before the restore
  // deletes the job again or takes it for another device's revival.
  static void forgetDeletesOf(SqliteDatabase& db, const QString& jobUuid);
  // True while a cloud delete of the UUID waits to be sent.
  static bool isDeletePending(SqliteDatabase& db, const QString& jobUuid);

  // An upload of the job with this content hash is about to be sent; kept
  // until the job's next stamp (or its settled delete).
  static void recordUploadAttempt(SqliteDatabase& db, const QString& jobUuid, const QString& contentHash);
  static bool hasUploadAttempts(SqliteDatabase& db, const QString& jobUuid);
  // True when an upload with exactly this content hash was attempted.
  static bool wasUploadAttempted(SqliteDatabase& db, const QString& jobUuid, const QString& contentHash);
  static void forgetUploadAttempts(SqliteDatabase& db, const QString& jobUuid);

  // A cloud delete this computer sent, with the server version it deleted;
  // kept while the server still lists the job, so that a copy revived there
  // by another device's later edit is recognised as such.
  static void recordSentDelete(SqliteDatabase& db, const QString& jobUuid, long long version);
  static std::optional<long long> sentDeleteVersion(SqliteDatabase& db, const QString& jobUuid);
  static void forgetSentDelete(SqliteDatabase& db, const QString& jobUuid);
  // Forgets the sent deletes of every UUID the server no longer lists.
  static void forgetSentDeletesExcept(SqliteDatabase& db, const QStringList& listed);
};

}  // namespace tw
