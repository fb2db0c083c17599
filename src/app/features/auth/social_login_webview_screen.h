#pragma once
// The browser sign-in for one provider, opened full-screen over the sign-in
// screen: progress and "Opening <provider>…" while the browser is open, the
// failure with "Try again" and "Cancel" otherwise. Closes with true once the
// tokens are stored, with nothing when closed.

#include "core/auth/pkce.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tw {

class AuthService;
class SocialLoginController;
class WebAuthSession;

class SocialLoginWebviewScreen : public QWidget {
  Q_OBJECT
 public:
  SocialLoginWebviewScreen(SocialProvider provider, AuthService* auth = nullptr,
                           std::function<WebAuthSession&()> session = {}, QWidget* parent = nullptr);

  SocialLoginController* controller() const { return controller_; }

 private:
  void render();
  void finish(bool signedIn);

  SocialLoginController* controller_;
  QStackedWidget* pages_;
  QLabel* errorText_;
  QLabel* progress_;
  QPushButton* tryAgain_;
  QPushButton* cancel_;
  bool started_ = false;
};

// Pushes the browser sign-in for provider over context's window and answers
// whether it ended signed in. False when there is no navigator.
QCoro::Task<bool> openSocialLoginDialog(QWidget* context, SocialProvider provider, AuthService* auth = nullptr);

}  // namespace tw
