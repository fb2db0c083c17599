#include "features/auth/login_controller.h"

#include "core/auth/auth_service.h"
#include "core/auth/server_settings.h"

#include <QPointer>

namespace tw {

LoginController::LoginController(AuthService& auth, SocialDialogOpener openSocialDialog, QObject* parent)
    : QObject(parent), auth_(auth), openSocialDialog_(std::move(openSocialDialog)) {}

QString LoginController::registrationNote() {
  return QStringLiteral("Don't have an account? Visit ") + ServerSettings::registrationSite() +
         QStringLiteral(" to register.");
}

QCoro::Task<> LoginController::submit(QString username, QString password) {
  if (busy_) co_return;
  usernameError_.reset();
  passwordError_.reset();
  const QString trimmed = username.trimmed();
  if (trimmed.isEmpty()) usernameError_ = QStringLiteral("Enter your username or email");
  if (password.isEmpty()) passwordError_ = QStringLiteral("Enter your password");
  if (usernameError_ || passwordError_) {
    Q_EMIT changed();
    co_return;
  }
  busy_ = true;
  errorMessage_.reset();
  Q_EMIT changed();

  QPointer<LoginController> self(this);
  const std::optional<QString> message = co_await auth_.login(trimmed, password);
  if (!self) co_return;
  if (!message) {
    Q_EMIT signedIn();
    co_return;
  }
  busy_ = false;
  errorMessage_ = message;
  Q_EMIT changed();
}

void LoginController::fieldEdited() {
  if (!errorMessage_) return;
  errorMessage_.reset();
  Q_EMIT changed();
}

QCoro::Task<> LoginController::signInSocial(SocialProvider provider) {
  if (busy_ || !openSocialDialog_) co_return;
  QPointer<LoginController> self(this);
  const bool signedInThere = co_await openSocialDialog_(provider);
  if (!self) co_return;
  if (signedInThere) Q_EMIT signedIn();
}

}  // namespace tw
