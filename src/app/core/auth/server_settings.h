#pragma once
// The base addresses of the servers the account service and the update check
// talk to. Each is a preference with an environment override (the tests point
// them at loopback doubles) and a built-in default.
//
// Requests only go to an https address, or to plain http on a loopback host;
// any other address is refused before a request is made, so a bearer token
// or a password never travels in clear text.

#include <QString>
#include <QUrl>

#include <optional>

namespace tw {

struct ServerSetting {
  const char* preferenceKey;
  const char* environmentVariable;
  const char* defaultValue;
};

class ServerSettings {
 public:
  // "account_base_url" / TIDEWICK_ACCOUNT_BASE_URL.
  static const ServerSetting kAccountServer;
  // "update_base_url" / TIDEWICK_UPDATE_BASE_URL.
  static const ServerSetting kUpdateHost;
  // "extraction_base_url" / TIDEWICK_EXTRACTION_BASE_URL.
  static const ServerSetting kExtractionServer;
  // "sync_base_url" / TIDEWICK_SYNC_BASE_URL.
  static const ServerSetting kSyncServer;
  // "registration_site" / TIDEWICK_REGISTRATION_SITE; by default the account
  // server's host name.
  static const ServerSetting kRegistrationSite;
  // "privacy_page_url" / TIDEWICK_PRIVACY_PAGE_URL; by default the account
  // server's address followed by "/tidewick-privacy/".
  static const ServerSetting kPrivacyPage;

  // The configured text: the environment variable when set and not blank,
  // else the preference when set and not blank, else the default. Trimmed,
  // trailing "/" removed.
  static QString configured(const ServerSetting& setting);

  static QString accountBaseUrl() { return configured(kAccountServer); }
  static QString updateBaseUrl() { return configured(kUpdateHost); }
  static QString extractionBaseUrl() { return configured(kExtractionServer); }
  static QString syncBaseUrl() { return configured(kSyncServer); }
  // The registration site as shown to the user: the setting, or the account
  // server's host name when neither the variable nor the preference is set.
  static QString registrationSite();
  // The privacy policy page's address.
  static QString privacyPageUrl();

  // A base address requests may be sent to: scheme and host (an optional port
  // and path), https, or http on a loopback host; no user info, query or
  // fragment. Answers the address without a trailing "/", or none.
  static std::optional<QString> checkedBase(const QString& base);
  static bool isLoopbackHost(const QString& host);
};

}  // namespace tw
