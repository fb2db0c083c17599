#include "features/settings/auth_settings_account.h"

#include "core/auth/auth_service.h"
#include "platform/platform_registry.h"
#include "platform/secure_store.h"
#include "platform/session_only_secrets.h"

namespace tw {

AuthSettingsAccount::AuthSettingsAccount(AuthService& auth, QObject* parent) : SettingsAccount(parent), auth_(auth) {
  connect(&auth_, &AuthService::identityChanged, this, &SettingsAccount::identityChanged);
}

std::optional<SettingsIdentity> AuthSettingsAccount::identity() const {
  if (!auth_.isSignedIn()) return std::nullopt;
  return SettingsIdentity{auth_.userDisplayName(), auth_.userEmail()};
}

QCoro::Task<> AuthSettingsAccount::refreshIdentity() {
  AuthService& auth = auth_;
  co_await auth.refreshIdentity();
}

QCoro::Task<> AuthSettingsAccount::logout() {
  AuthService& auth = auth_;
  co_await auth.logout();
}

bool AuthSettingsAccount::signInEndsWithThisSession() const {
  const std::shared_ptr<SecureStore> store = PlatformRegistry::instance().shared<SecureStore>();
  return store && keepsSecretsForThisSessionOnly(*store);
}

}  // namespace tw
