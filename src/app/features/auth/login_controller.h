#pragma once
// The sign-in screen's state and steps, without widgets: field checks on
// submit, one password sign-in at a time, the error box, and the browser
// sign-in through its own dialog.

#include "core/auth/pkce.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tw {

class AuthService;

class LoginController : public QObject {
  Q_OBJECT
 public:
  // Opens the browser sign-in dialog for a provider and answers whether it
  // closed with a sign-in.
  using SocialDialogOpener = std::function<QCoro::Task<bool>(SocialProvider)>;

  explicit LoginController(AuthService& auth, SocialDialogOpener openSocialDialog = {}, QObject* parent = nullptr);

  void setSocialDialogOpener(SocialDialogOpener opener) { openSocialDialog_ = std::move(opener); }

  bool busy() const { return busy_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  // The field checks' messages after the last submit, none when they passed.
  const std::optional<QString>& usernameError() const { return usernameError_; }
  const std::optional<QString>& passwordError() const { return passwordError_; }

  // "Don't have an account? Visit <registration site> to register."
  static QString registrationNote();

  // The user name is sent trimmed, the password exactly as typed.
  QCoro::Task<> submit(QString username, QString password);
  // Typing in either field removes a held error message.
  void fieldEdited();
  QCoro::Task<> signInSocial(SocialProvider provider);

 Q_SIGNALS:
  void changed();
  // Signed in: the screen closes with true (it stays busy until it is gone).
  void signedIn();

 private:
  AuthService& auth_;
  SocialDialogOpener openSocialDialog_;
  bool busy_ = false;
  std::optional<QString> errorMessage_;
  std::optional<QString> usernameError_;
  std::optional<QString> passwordError_;
};

}  // namespace tw
