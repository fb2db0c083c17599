#pragma once
// The settings screen's own state: the version text read once on opening and
// the signing-out flag; the account is read through SettingsAccount on every
// redraw.

#include "features/settings/settings_account.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tw {

enum class SignOutOutcome {
  SignedOut,  // the account is signed out; the screen goes to the hub
  Failed,     // logout raised; the screen stays and says so
};

class SettingsController : public QObject {
  Q_OBJECT
 public:
  explicit SettingsController(std::shared_ptr<SettingsAccount> account, QObject* parent = nullptr);

  SettingsAccount& account() const { return *account_; }
  std::optional<SettingsIdentity> identity() const { return account_->identity(); }
  bool isSignedIn() const { return identity().has_value(); }
  // "2.3.0 (41)"; none when the program's version could not be read.
  const std::optional<QString>& versionText() const { return versionText_; }
  bool isSigningOut() const { return signingOut_; }

  // Sets the signing-out flag and signs out. On a failure the flag is cleared
  // again so the screen never stays busy.
  QCoro::Task<SignOutOutcome> signOut();
  QCoro::Task<> refreshIdentity();

 Q_SIGNALS:
  void changed();

 private:
  std::shared_ptr<SettingsAccount> account_;
  std::optional<QString> versionText_;
  bool signingOut_ = false;
};

}  // namespace tw
