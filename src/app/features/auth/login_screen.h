#pragma once
// The sign-in screen, route "/login": user name and password, the error box,
// "Sign in", and the four browser sign-in providers. Closes with true once
// the surveyor is signed in; the back arrow closes it with nothing.

#include "core/auth/pkce.h"

#include <QHash>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class AuthService;
class LoginController;
class ProgressCircle;

class LoginScreen : public QWidget {
  Q_OBJECT
 public:
  // auth defaults to the program's account service.
  explicit LoginScreen(AuthService* auth = nullptr, QWidget* parent = nullptr);

  LoginController* controller() const { return controller_; }
  QLineEdit* usernameField() const { return username_; }
  QLineEdit* passwordField() const { return password_; }
  QAction* passwordVisibilityAction() const { return eye_; }
  QPushButton* signInButton() const { return signIn_; }
  QPushButton* providerButton(SocialProvider provider) const { return providers_.value(int(provider)); }
  bool passwordHidden() const { return hidePassword_; }

 private:
  void submit();
  void render();
  void togglePasswordVisibility();
  void finishSignedIn();

  AuthService& auth_;
  LoginController* controller_;
  QLineEdit* username_;
  QLabel* usernameError_;
  QLineEdit* password_;
  QLabel* passwordError_;
  QAction* eye_;
  QFrame* errorBox_;
  QLabel* errorText_;
  QPushButton* signIn_;
  ProgressCircle* signInProgress_;
  QHash<int, QPushButton*> providers_;
  bool hidePassword_ = true;
  // Set by a sign-in attempt: once it is answered with an error, the field
  // to correct takes the keyboard again.
  bool focusOnAnswer_ = false;
};

}  // namespace tw
