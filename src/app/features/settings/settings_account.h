#pragma once
// What the settings screen needs of the account service: who is signed in,
// the identity refresh run by pulling the list down, and sign-out. The
// program wires it to the account service (settings_wiring.h); tests give
// their own.

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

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

}  // namespace tw
