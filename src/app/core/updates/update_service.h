#pragma once
// Tells the surveyor when a newer version can be downloaded.
//
// The manifest is fetched from the update host at most once a day on start
// (and on demand from the settings tile). The newest version seen that is
// newer than this program is remembered in the preferences, so the hub's
// banner works offline; dismissing the banner hides it for 24 hours, across
// restarts, unless a check finds a different newer version.

#include "core/updates/update_status.h"

#include <qcoro/qcorotask.h>
#include <QNetworkAccessManager>
#include <QObject>

#include <functional>
#include <optional>

namespace tw {

class PreferencesStore;

class UpdateService : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kLastFetchKey = "update_last_fetch_ms";
  static constexpr const char* kLastNudgeKey = "update_last_nudge_ms";
  static constexpr const char* kSeenVersionKey = "update_last_seen_version";
  static constexpr const char* kSeenUrlKey = "update_last_seen_url";
  static constexpr const char* kSeenNotesKey = "update_last_seen_notes";
  static constexpr const char* kManifestPath = "/tidewick/updates.json";
  static constexpr long long kDayMs = 86'400'000;

  struct Options {
    std::function<QString()> baseUrl;                        // default: ServerSettings
    std::function<PreferencesStore&()> preferences;          // default: the platform's
    std::function<std::optional<QString>()> currentVersion;  // default: PackageInfo::version
    std::function<long long()> nowMs;                        // default: tw::nowMs
  };

  explicit UpdateService(Options options = {}, QObject* parent = nullptr);
  static UpdateService& instance();

  const UpdateStatus& status() const { return status_; }
  bool checking() const { return checking_; }

  // Once after the first frame. Never throws.
  QCoro::Task<> checkOnStart();
  // The settings tile's manual check. Never throws; does nothing while a check
  // runs.
  QCoro::Task<> checkNow();
  void dismissBanner();
  bool shouldShowBanner() const;

 Q_SIGNALS:
  void statusChanged();
  void checkingChanged();

 private:
  PreferencesStore& preferences() const;
  QCoro::Task<> check(bool manual);
  void restoreSeen();
  void clearSeen();
  void setStatus(UpdateStatus status);
  void setChecking(bool checking);
  void setFailed(std::optional<QString> current);

  Options options_;
  QNetworkAccessManager network_;
  UpdateStatus status_;
  bool checking_ = false;
  bool busy_ = false;
  std::optional<long long> lastNudgeMs_;
};

}  // namespace tw
