#pragma once
// The first screen, route "/splash": a centred progress circle while the
// stored sign-in is restored and the access token renewed once; then it
// always replaces itself with the hub "/".

#include <QWidget>

namespace tw {

class AuthService;
class SplashController;

class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  // auth defaults to the program's account service.
  explicit SplashScreen(AuthService* auth = nullptr, QWidget* parent = nullptr);

  SplashController* controller() const { return controller_; }

 private:
  void goToHub();

  SplashController* controller_;
  bool started_ = false;
};

}  // namespace tw
