#include "core/sync/sync_texts.h"

#include "core/sync/sync_error_code.h"
#include "core/utils/app_paths.h"

#include <QDateTime>
#include <QLocale>

namespace tw {
namespace {

QDateTime localTime(TimePoint t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

}  // namespace

QString syncStatusText(JobSyncStatus status) {
  switch (status) {
    case JobSyncStatus::synced: return QStringLiteral("Synced");
    case JobSyncStatus::waiting: return QStringLiteral("Waiting to sync");
    case JobSyncStatus::syncing: return QStringLiteral("Syncing…");
    case JobSyncStatus::error: return QStringLiteral("Not synced — tap for details");
    case JobSyncStatus::conflictResolved: return QStringLiteral("Synced — changes merged");
  }
  return {};
}

QString lastSyncedLabel(TimePoint time, TimePoint now) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QDateTime at = localTime(time);
  const QDateTime today = localTime(now);
  const QString clock = english.toString(at.time(), QStringLiteral("HH:mm"));
  const qint64 days = at.date().daysTo(today.date());
  if (days == 0) return QStringLiteral("today ") + clock;
  if (days == 1) return QStringLiteral("yesterday ") + clock;
  const QString format =
      at.date().year() == today.date().year() ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy");
  return english.toString(at.date(), format) + QLatin1Char(' ') + clock;
}

std::optional<QString> syncPhaseLine(SyncPhase phase, std::optional<TimePoint> lastSynced, TimePoint now) {
  switch (phase) {
    case SyncPhase::disabled: return std::nullopt;
    case SyncPhase::idle: {
      if (!lastSynced) return QStringLiteral("Not synced yet");
      QString label = lastSyncedLabel(*lastSynced, now);
      if (label.startsWith(QStringLiteral("today "))) label = label.mid(6);
      return QStringLiteral("Last synced ") + label;
    }
    case SyncPhase::syncing: return QStringLiteral("Syncing…");
    case SyncPhase::offline: return QStringLiteral("Offline — will sync when connected");
    case SyncPhase::signedOut: return QStringLiteral("Sign in to sync");
  }
  return std::nullopt;
}

std::optional<QString> syncErrorReason(const std::optional<QString>& storedError) {
  const std::optional<SyncErrorCode> parsed = SyncErrorCode::parse(storedError);
  if (!parsed) return std::nullopt;
  const QString& code = parsed->code;
  if (code == QLatin1String(SyncErrorCode::kTooLarge)) {
    return QStringLiteral("This job is too big to sync (over 30 MB of photos).");
  }
  if (code == QLatin1String(SyncErrorCode::kBadBundle)) {
    return QStringLiteral(
        "The cloud could not read this job. It will try again after your next change; if it keeps "
        "failing, export the job as a backup.");
  }
  if (code == QLatin1String(SyncErrorCode::kServerError)) {
    return QStringLiteral("The cloud did not respond properly. It will try again shortly.");
  }
  if (code == QLatin1String(SyncErrorCode::kConflict)) {
    return QStringLiteral("This job was changed on another device at the same time. It will try again shortly.");
  }
  if (code == QLatin1String(SyncErrorCode::kPullFailed)) {
    return QStringLiteral("Could not fetch the latest copy of this job. It will try again shortly.");
  }
  if (code == QLatin1String(SyncErrorCode::kNoPrivateFolder)) {
    return QStringLiteral(
               "Could not prepare this job for the cloud: Tidewick could not make a private folder for its temporary "
               "files in %1. It will try again shortly.")
        .arg(AppPaths::tempRootPlace());
  }
  if (code == QLatin1String(SyncErrorCode::kExportFailed)) {
    return QStringLiteral("Could not prepare this job for the cloud. It will try again after your next change.");
  }
  return std::nullopt;
}

}  // namespace tw
