#include "core/auth/server_settings.h"

#include "platform/platform_registry.h"
#include "platform/preferences_store.h"

#include <QHostAddress>

namespace tw {

const ServerSetting ServerSettings::kAccountServer{"account_base_url", "TIDEWICK_ACCOUNT_BASE_URL",
                                                   "https://tidewick.app"};
const ServerSetting ServerSettings::kUpdateHost{"update_base_url", "TIDEWICK_UPDATE_BASE_URL",
                                                "https://updates.tidewick.app"};
const ServerSetting ServerSettings::kExtractionServer{"extraction_base_url", "TIDEWICK_EXTRACTION_BASE_URL",
                                                      "https://extract.tidewick.app"};
const ServerSetting ServerSettings::kSyncServer{"sync_base_url", "TIDEWICK_SYNC_BASE_URL", "https://sync.tidewick.app"};
const ServerSetting ServerSettings::kRegistrationSite{"registration_site", "TIDEWICK_REGISTRATION_SITE", ""};
const ServerSetting ServerSettings::kPrivacyPage{"privacy_page_url", "TIDEWICK_PRIVACY_PAGE_URL", ""};

namespace {

QString normalized(QString text) {
  text = text.trimmed();
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  return text;
}

std::optional<QString> explicitValue(const ServerSetting& setting) {
  const QString fromEnv = normalized(qEnvironmentVariable(setting.environmentVariable));
  if (!fromEnv.isEmpty()) return fromEnv;
  auto& registry = PlatformRegistry::instance();
  if (registry.has<PreferencesStore>()) {
    if (auto stored = registry.get<PreferencesStore>().getString(QString::fromLatin1(setting.preferenceKey))) {
      const QString value = normalized(*stored);
      if (!value.isEmpty()) return value;
    }
  }
  return std::nullopt;
}

}  // namespace

QString ServerSettings::configured(const ServerSetting& setting) {
  if (auto value = explicitValue(setting)) return *value;
  return QString::fromLatin1(setting.defaultValue);
}

QString ServerSettings::registrationSite() {
  if (auto value = explicitValue(kRegistrationSite)) return *value;
  return QUrl(accountBaseUrl()).host();
}

QString ServerSettings::privacyPageUrl() {
  if (auto value = explicitValue(kPrivacyPage)) return *value;
  return accountBaseUrl() + QStringLiteral("/tidewick-privacy/");
}

bool ServerSettings::isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

std::optional<QString> ServerSettings::checkedBase(const QString& base) {
  const QString text = normalized(base);
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
    return std::nullopt;
  }
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return text;
  if (scheme == QLatin1String("http") && isLoopbackHost(url.host())) return text;
  return std::nullopt;
}

}  // namespace tw
