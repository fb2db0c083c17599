#pragma once
// The settings screen's own state: the version text read once on opening and
// the signing-out flag; the account is read through SettingsAccount on every
// redraw.
//
// SettingsAccount is what the screen needs of the account service: who is
// signed in, the identity refresh run by pulling the list down, and sign-out.
// The program wires it to the account service (settings_wiring.h); tests give
// their own.

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tw {

// The signed-in account as the account card shows it.
struct SettingsIdentity {
  std::optional<QString> displayName;
  std::optional<QString> email;

  bool operator==(const SettingsIdentity&) const = default;
};

class SettingsAccount : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // None while nobody is signed in (no access token held). Read on every
  // redraw.
  virtual std::optional<SettingsIdentity> identity() const = 0;
  // Fetches the signed-in account's identity again; completes with nothing.
  virtual QCoro::Task<> refreshIdentity() = 0;
  // Forgets the stored tokens, name and e-mail. Contract: the sign-in held in
  // memory is cleared even when removing the stored keys fails; that failure
  // is then passed on.
  virtual QCoro::Task<> logout() = 0;
  // True when no keyring answered: the sign-in is held in memory and ends
  // when the program closes.
  virtual bool signInEndsWithThisSession() const { return false; }

 Q_SIGNALS:
  // The identity changed (sign-in, sign-out, refreshed name or e-mail).
  void identityChanged();
};

// Nobody signed in and no way to sign in from here: the account until the
// program's account service is wired in.
class SignedOutAccount final : public SettingsAccount {
  Q_OBJECT
 public:
  using SettingsAccount::SettingsAccount;
  std::optional<SettingsIdentity> identity() const override { return std::nullopt; }
  QCoro::Task<> refreshIdentity() override { co_return; }
  QCoro::Task<> logout() override { co_return; }
};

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
