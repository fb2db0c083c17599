#pragma once
// The one in-memory picture of cloud sync that screens watch: the engine's
// phase, the last completed sync, each job's status and record, cloud updates
// held back while a job is open in an editor, and unread merge notices. The
// sync engine is its only writer. It also keeps the per-account switches in
// the preferences store (keys followed by the user id).
//
// Everything runs on the user-interface thread; changed() is emitted
// synchronously, once per call that changes something (as each call says).

#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tw {

class PreferencesStore;

enum class SyncPhase { disabled, idle, syncing, offline, signedOut };

enum class JobSyncStatus { synced, waiting, syncing, error, conflictResolved };

struct JobSyncRecord {
  std::optional<TimePoint> syncedAt;
  // The label of the device whose upload the local copy last came from.
  std::optional<QString> fromDevice;
  // The last sync error in the stored form of SyncErrorCode.
  std::optional<QString> error;

  // Given values replace fields, absent ones keep them; clearError empties
  // the error whatever else is given.
  JobSyncRecord copyWith(std::optional<TimePoint> syncedAt = std::nullopt,
                         std::optional<QString> fromDevice = std::nullopt, std::optional<QString> error = std::nullopt,
                         bool clearError = false) const;

  friend bool operator==(const JobSyncRecord&, const JobSyncRecord&) = default;
};

// A cloud update waiting for the job's last editor to leave.
struct PendingUpdate {
  long long jobId = 0;
  std::optional<QString> device;

  friend bool operator==(const PendingUpdate&, const PendingUpdate&) = default;
};

// An unread notice that a clash with another device was resolved: edits made
// on both were merged, or a job deleted here was kept because another device
// changed it after the delete.
struct ConflictNotice {
  enum class Kind { merged, keptAfterDelete };

  std::optional<QString> device;
  long long jobId = 0;
  QString vessel;  // a name for the job fit for a sentence
  Kind kind = Kind::merged;

  friend bool operator==(const ConflictNotice&, const ConflictNotice&) = default;
};

class SyncState : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kEnabledPrefix = "cloud_sync_enabled_";
  static constexpr const char* kEverEnabledPrefix = "cloud_sync_ever_enabled_";
  static constexpr const char* kLastSyncedPrefix = "cloud_sync_last_synced_";
  static constexpr const char* kClaimPromptedPrefix = "cloud_sync_claim_prompted_";

  // By default the platform's preferences store, looked up on every use.
  explicit SyncState(std::function<PreferencesStore&()> preferences = {}, QObject* parent = nullptr);

  // The program-wide state, created on first use and never freed.
  static SyncState& instance();

  SyncPhase phase() const { return phase_; }
  const std::optional<TimePoint>& lastSyncedAt() const { return lastSyncedAt_; }
  const std::optional<QString>& error() const { return error_; }

  void setPhase(SyncPhase phase, std::optional<QString> error = std::nullopt);
  QCoro::Task<> markCycleComplete(long long userId, TimePoint time);
  QCoro::Task<> loadFor(long long userId);
  void reset();

  std::optional<JobSyncStatus> statusOf(long long jobId) const;
  std::optional<JobSyncRecord> recordOf(long long jobId) const;
  void setJobStatus(long long jobId, JobSyncStatus status);
  void recordSynced(long long jobId, TimePoint time, std::optional<QString> device);
  void recordError(long long jobId, QString error);
  void recordDevice(long long jobId, std::optional<QString> device);
  // Fills the record from the stored job row: the record's own time wins, a
  // stored error replaces the record's.
  void seedRecord(long long jobId, std::optional<QString> error, std::optional<TimePoint> syncedAt);
  void forgetJob(long long jobId);

  void queueUpdate(PendingUpdate update);
  std::optional<PendingUpdate> takePendingUpdate(long long jobId);
  std::map<long long, PendingUpdate> pendingUpdates() const { return pending_; }

  void addConflictNotice(ConflictNotice notice);
  std::vector<ConflictNotice> conflictNotices() const { return notices_; }
  bool hasUnreadConflict(long long jobId) const;
  void acknowledgeConflicts();

  QCoro::Task<bool> isEnabled(long long userId);
  QCoro::Task<bool> hasEverEnabled(long long userId);
  QCoro::Task<bool> wasClaimPrompted(long long userId);
  QCoro::Task<> setEnabled(long long userId, bool enabled);
  QCoro::Task<> markClaimPrompted(long long userId);

  static QString enabledKey(long long userId);
  static QString everEnabledKey(long long userId);
  static QString lastSyncedKey(long long userId);
  static QString claimPromptedKey(long long userId);

 Q_SIGNALS:
  void changed();

 private:
  PreferencesStore& preferences() const;
  JobSyncRecord recordOrEmpty(long long jobId) const;

  std::function<PreferencesStore&()> preferences_;
  SyncPhase phase_ = SyncPhase::disabled;
  std::optional<TimePoint> lastSyncedAt_;
  std::optional<QString> error_;
  std::map<long long, JobSyncStatus> statuses_;
  std::map<long long, JobSyncRecord> records_;
  std::map<long long, PendingUpdate> pending_;
  std::vector<ConflictNotice> notices_;
};

}  // namespace tw
