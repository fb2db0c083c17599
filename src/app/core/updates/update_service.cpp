#include "core/updates/update_service.h"

#include "core/async/error_hooks.h"
#include "core/auth/server_request.h"
#include "core/auth/server_settings.h"
#include "core/updates/update_manifest.h"
#include "core/updates/version_compare.h"
#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "platform/device_info.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"

#include <chrono>
#include <stdexcept>

namespace tw {
namespace {

using namespace std::chrono_literals;

QString key(const char* name) { return QString::fromLatin1(name); }

// The manifest is a few hundred bytes; a reply is read up to this size.
constexpr qint64 kMaxManifestBytes = 1024 * 1024;

class CheckFailure : public std::runtime_error {
 public:
  explicit CheckFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

void require(bool written) {
  if (!written) throw CheckFailure(QStringLiteral("the preferences could not be written"));
}

}  // namespace

UpdateService::UpdateService(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  if (!options_.baseUrl) options_.baseUrl = &ServerSettings::updateBaseUrl;
  if (!options_.preferences) {
    options_.preferences = []() -> PreferencesStore& { return platform<PreferencesStore>(); };
  }
  if (!options_.currentVersion) {
    options_.currentVersion = []() -> std::optional<QString> {
      const QString version = platform<PackageInfo>().version().trimmed();
      return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
    };
  }
  if (!options_.nowMs) options_.nowMs = &tw::nowMs;
}

UpdateService& UpdateService::instance() {
  static UpdateService* service = new UpdateService();
  return *service;
}

PreferencesStore& UpdateService::preferences() const { return options_.preferences(); }

void UpdateService::setStatus(UpdateStatus status) {
  status_ = std::move(status);
  Q_EMIT statusChanged();
}

void UpdateService::setChecking(bool checking) {
  if (checking_ == checking) return;
  checking_ = checking;
  Q_EMIT checkingChanged();
}

void UpdateService::setFailed(std::optional<QString> current) {
  setStatus(UpdateStatus{UpdateState::checkFailed, std::move(current), {}, {}, {}});
}

bool UpdateService::shouldShowBanner() const {
  if (status_.state != UpdateState::updateAvailable) return false;
  return !lastNudgeMs_ || options_.nowMs() - *lastNudgeMs_ >= kDayMs;
}

QCoro::Task<> UpdateService::checkOnStart() {
  try {
    PreferencesStore& prefs = preferences();
    lastNudgeMs_ = prefs.getInt(key(kLastNudgeKey));
    const std::optional<long long> lastFetch = prefs.getInt(key(kLastFetchKey));
    // A clock set back counts as within the day.
    if (lastFetch && options_.nowMs() - *lastFetch < kDayMs) {
      restoreSeen();
      co_return;
    }
    co_await check(false);
  } catch (...) {
    logLine(QStringLiteral("UpdateService: checkOnStart failed: ") + describeException(std::current_exception()));
  }
}

QCoro::Task<> UpdateService::checkNow() {
  if (busy_) co_return;
  setChecking(true);
  try {
    lastNudgeMs_ = preferences().getInt(key(kLastNudgeKey));
    co_await check(true);
  } catch (...) {
    logLine(QStringLiteral("UpdateService: checkNow failed: ") + describeException(std::current_exception()));
    setFailed(status_.current);
  }
  setChecking(false);
}

void UpdateService::dismissBanner() {
  const long long now = options_.nowMs();
  lastNudgeMs_ = now;
  setStatus(status_);
  try {
    if (!preferences().setInt(key(kLastNudgeKey), now)) throw CheckFailure(QStringLiteral("write refused"));
  } catch (...) {
    logLine(QStringLiteral("UpdateService: dismissBanner persist failed: ") +
            describeException(std::current_exception()));
  }
}

void UpdateService::restoreSeen() {
  PreferencesStore& prefs = preferences();
  const std::optional<QString> own = options_.currentVersion();
  const std::optional<QString> seenVersion = prefs.getString(key(kSeenVersionKey));
  const std::optional<QString> seenUrl = prefs.getString(key(kSeenUrlKey));
  if (own && seenVersion && seenUrl) {
    if (compareVersions(*own, *seenVersion) == -1) {
      setStatus(
          UpdateStatus{UpdateState::updateAvailable, own, seenVersion, seenUrl, prefs.getString(key(kSeenNotesKey))});
      return;
    }
    clearSeen();
  }
  setStatus(UpdateStatus{UpdateState::upToDate, own, {}, {}, {}});
}

void UpdateService::clearSeen() {
  PreferencesStore& prefs = preferences();
  prefs.remove(key(kSeenVersionKey));
  prefs.remove(key(kSeenUrlKey));
  prefs.remove(key(kSeenNotesKey));
}

QCoro::Task<> UpdateService::check(bool manual) {
  if (busy_) co_return;
  busy_ = true;
  struct BusyReset {
    bool& flag;
    ~BusyReset() { flag = false; }
  } busyReset{busy_};

  std::optional<QString> own;
  try {
    own = options_.currentVersion();
    if (!own) throw CheckFailure(QStringLiteral("current version unavailable"));

    ServerRequest request;
    request.base = options_.baseUrl();
    request.path = key(kManifestPath);
    request.headers = {{"Accept", "application/json"}};
    request.limit = 5s;
    request.maxBodyBytes = kMaxManifestBytes;
    const ServerReply reply = co_await sendServerRequest(network_, std::move(request));
    if (reply.truncated) {
      // Not the update host's manifest: the status shown stays as it was.
      logLine(QStringLiteral("UpdateService: check failed: Unexpected response from the server."));
      co_return;
    }
    if (!reply.answered) throw CheckFailure(reply.failure);
    if (reply.status != 200) throw CheckFailure(QStringLiteral("HTTP %1 fetching manifest").arg(reply.status));
    const std::optional<UpdateManifest> manifest = UpdateManifest::parse(reply.body);
    if (!manifest) throw CheckFailure(QStringLiteral("manifest body is not a JSON object"));

    PreferencesStore& prefs = preferences();
    const std::optional<UpdateEntry> entry = manifest->forPlatform();
    if (!entry) {
      clearSeen();
      setStatus(UpdateStatus{UpdateState::upToDate, own, {}, {}, {}});
    } else {
      const std::optional<int> order = compareVersions(*own, entry->version);
      if (!order) {
        throw CheckFailure(QStringLiteral("unparseable version: \"%1\" vs \"%2\"").arg(*own, entry->version));
      }
      if (*order == -1) {
        if (prefs.getString(key(kSeenVersionKey)) != entry->version) {
          lastNudgeMs_.reset();
          prefs.remove(key(kLastNudgeKey));
        }
        require(prefs.setString(key(kSeenVersionKey), entry->version));
        require(prefs.setString(key(kSeenUrlKey), entry->url));
        if (entry->notes) {
          require(prefs.setString(key(kSeenNotesKey), *entry->notes));
        } else {
          prefs.remove(key(kSeenNotesKey));
        }
        setStatus(UpdateStatus{UpdateState::updateAvailable, own, entry->version, entry->url, entry->notes});
      } else {
        clearSeen();
        setStatus(UpdateStatus{UpdateState::upToDate, own, {}, {}, {}});
      }
    }
    require(prefs.setInt(key(kLastFetchKey), options_.nowMs()));
  } catch (...) {
    logLine(QStringLiteral("UpdateService: check failed: ") + describeException(std::current_exception()));
    if (manual && status_.state != UpdateState::updateAvailable) setFailed(own ? own : status_.current);
  }
}

}  // namespace tw
