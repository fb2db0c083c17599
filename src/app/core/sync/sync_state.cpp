#include "core/sync/sync_state.h"

#include "core/utils/log.h"
#include "core/utils/time_stamps.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"

#include <algorithm>
#include <stdexcept>

namespace tw {
namespace {

QString keyFor(const char* prefix, long long userId) { return QLatin1String(prefix) + QString::number(userId); }

void require(bool written) {
  if (!written) throw std::runtime_error("the preferences could not be written");
}

}  // namespace

JobSyncRecord JobSyncRecord::copyWith(std::optional<TimePoint> syncedAt, std::optional<QString> fromDevice,
                                      std::optional<QString> error, bool clearError) const {
  JobSyncRecord copy = *this;
  if (syncedAt) copy.syncedAt = syncedAt;
  if (fromDevice) copy.fromDevice = std::move(fromDevice);
  if (error) copy.error = std::move(error);
  if (clearError) copy.error.reset();
  return copy;
}

SyncState::SyncState(std::function<PreferencesStore&()> preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)) {
  if (!preferences_) preferences_ = []() -> PreferencesStore& { return platform<PreferencesStore>(); };
}

SyncState& SyncState::instance() {
  static SyncState* state = new SyncState();
  return *state;
}

PreferencesStore& SyncState::preferences() const { return preferences_(); }

QString SyncState::enabledKey(long long userId) { return keyFor(kEnabledPrefix, userId); }
QString SyncState::everEnabledKey(long long userId) { return keyFor(kEverEnabledPrefix, userId); }
QString SyncState::lastSyncedKey(long long userId) { return keyFor(kLastSyncedPrefix, userId); }
QString SyncState::claimPromptedKey(long long userId) { return keyFor(kClaimPromptedPrefix, userId); }

void SyncState::setPhase(SyncPhase phase, std::optional<QString> error) {
  if (phase == phase_ && error == error_) return;
  phase_ = phase;
  error_ = std::move(error);
  Q_EMIT changed();
}

QCoro::Task<> SyncState::markCycleComplete(long long userId, TimePoint time) {
  lastSyncedAt_ = time;
  error_.reset();
  // The time is already shown; a refused write only costs it after a restart.
  if (!preferences().setString(lastSyncedKey(userId), QString::fromStdString(isoUtc(time)))) {
    logLine(QStringLiteral("[Sync]"), QStringLiteral("the last sync time could not be stored"));
  }
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> SyncState::loadFor(long long userId) {
  lastSyncedAt_.reset();
  if (const std::optional<QString> stored = preferences().getString(lastSyncedKey(userId))) {
    lastSyncedAt_ = parseIsoTime(stored->toStdString());
  }
  Q_EMIT changed();
  co_return;
}

void SyncState::reset() {
  phase_ = SyncPhase::disabled;
  lastSyncedAt_.reset();
  error_.reset();
  statuses_.clear();
  records_.clear();
  pending_.clear();
  notices_.clear();
  Q_EMIT changed();
}

std::optional<JobSyncStatus> SyncState::statusOf(long long jobId) const {
  const auto it = statuses_.find(jobId);
  return it == statuses_.end() ? std::nullopt : std::optional<JobSyncStatus>(it->second);
}

std::optional<JobSyncRecord> SyncState::recordOf(long long jobId) const {
  const auto it = records_.find(jobId);
  return it == records_.end() ? std::nullopt : std::optional<JobSyncRecord>(it->second);
}

JobSyncRecord SyncState::recordOrEmpty(long long jobId) const { return recordOf(jobId).value_or(JobSyncRecord{}); }

void SyncState::setJobStatus(long long jobId, JobSyncStatus status) {
  const auto it = statuses_.find(jobId);
  if (it != statuses_.end() && it->second == status) return;
  statuses_[jobId] = status;
  Q_EMIT changed();
}

void SyncState::recordSynced(long long jobId, TimePoint time, std::optional<QString> device) {
  records_[jobId] = recordOrEmpty(jobId).copyWith(time, std::move(device), std::nullopt, true);
  Q_EMIT changed();
}

void SyncState::recordError(long long jobId, QString error) {
  records_[jobId] = recordOrEmpty(jobId).copyWith(std::nullopt, std::nullopt, std::move(error));
  Q_EMIT changed();
}

void SyncState::recordDevice(long long jobId, std::optional<QString> device) {
  if (!device || device->isEmpty()) return;
  const JobSyncRecord record = recordOrEmpty(jobId);
  if (record.fromDevice == device) return;
  records_[jobId] = record.copyWith(std::nullopt, std::move(device));
  Q_EMIT changed();
}

void SyncState::seedRecord(long long jobId, std::optional<QString> error, std::optional<TimePoint> syncedAt) {
  const JobSyncRecord record = recordOrEmpty(jobId);
  JobSyncRecord seeded;
  seeded.syncedAt = record.syncedAt ? record.syncedAt : syncedAt;
  seeded.fromDevice = record.fromDevice;
  seeded.error = error ? error : record.error;
  records_[jobId] = seeded;
  Q_EMIT changed();
}

void SyncState::forgetJob(long long jobId) {
  bool removed = statuses_.erase(jobId) > 0;
  removed = records_.erase(jobId) > 0 || removed;
  removed = pending_.erase(jobId) > 0 || removed;
  const auto notices = std::remove_if(notices_.begin(), notices_.end(),
                                      [jobId](const ConflictNotice& notice) { return notice.jobId == jobId; });
  removed = notices != notices_.end() || removed;
  notices_.erase(notices, notices_.end());
  if (removed) Q_EMIT changed();
}

void SyncState::queueUpdate(PendingUpdate update) {
  const long long jobId = update.jobId;
  pending_[jobId] = std::move(update);
  Q_EMIT changed();
}

std::optional<PendingUpdate> SyncState::takePendingUpdate(long long jobId) {
  const auto it = pending_.find(jobId);
  if (it == pending_.end()) return std::nullopt;
  PendingUpdate update = std::move(it->second);
  pending_.erase(it);
  Q_EMIT changed();
  return update;
}

void SyncState::addConflictNotice(ConflictNotice notice) {
  const long long jobId = notice.jobId;
  std::erase_if(notices_, [jobId](const ConflictNotice& held) { return held.jobId == jobId; });
  notices_.push_back(std::move(notice));
  Q_EMIT changed();
}

bool SyncState::hasUnreadConflict(long long jobId) const {
  return std::any_of(notices_.begin(), notices_.end(),
                     [jobId](const ConflictNotice& notice) { return notice.jobId == jobId; });
}

void SyncState::acknowledgeConflicts() {
  std::vector<long long> resolved;
  for (const auto& [jobId, status] : statuses_) {
    if (status == JobSyncStatus::conflictResolved) resolved.push_back(jobId);
  }
  if (notices_.empty() && resolved.empty()) return;
  notices_.clear();
  for (long long jobId : resolved) statuses_[jobId] = JobSyncStatus::synced;
  Q_EMIT changed();
}

QCoro::Task<bool> SyncState::isEnabled(long long userId) {
  co_return preferences().getBool(enabledKey(userId)).value_or(false);
}

QCoro::Task<bool> SyncState::hasEverEnabled(long long userId) {
  co_return preferences().getBool(everEnabledKey(userId)).value_or(false);
}

QCoro::Task<bool> SyncState::wasClaimPrompted(long long userId) {
  co_return preferences().getBool(claimPromptedKey(userId)).value_or(false);
}

QCoro::Task<> SyncState::setEnabled(long long userId, bool enabled) {
  PreferencesStore& store = preferences();
  require(store.setBool(enabledKey(userId), enabled));
  if (enabled) require(store.setBool(everEnabledKey(userId), true));
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> SyncState::markClaimPrompted(long long userId) {
  require(preferences().setBool(claimPromptedKey(userId), true));
  co_return;
}

}  // namespace tw
