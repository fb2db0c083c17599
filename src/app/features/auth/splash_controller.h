#pragma once
// The splash screen's one job, without widgets: restore the stored sign-in,
// renew the access token once (its request is limited to 5 seconds), and
// then always hand over to the hub.

#include <qcoro/qcorotask.h>
#include <QObject>

namespace tw {

class AuthService;

class SplashController : public QObject {
  Q_OBJECT
 public:
  explicit SplashController(AuthService& auth, QObject* parent = nullptr);

  // Ends with done() unless the controller is gone first. A key store that
  // fails is logged and the program goes on to the hub signed out.
  QCoro::Task<> run();

 Q_SIGNALS:
  // Replace the splash screen with the hub "/".
  void done();

 private:
  AuthService& auth_;
};

}  // namespace tw
