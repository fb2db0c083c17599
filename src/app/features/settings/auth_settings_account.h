#pragma once
// The settings screen's account: the program's account service.

#include "features/settings/settings_controller.h"

namespace tw {

class AuthService;

class AuthSettingsAccount final : public SettingsAccount {
  Q_OBJECT
 public:
  explicit AuthSettingsAccount(AuthService& auth, QObject* parent = nullptr);

  // Signed in while an access token is held; the name and e-mail as stored.
  std::optional<SettingsIdentity> identity() const override;
  QCoro::Task<> refreshIdentity() override;
  QCoro::Task<> logout() override;
  // Asks the program's secure store.
  bool signInEndsWithThisSession() const override;

 private:
  AuthService& auth_;
};

}  // namespace tw
