#pragma once
// Where browser sign-in callbacks ("tidewick://auth?code=…&state=…") arrive
// in this process, whoever received them (the single-instance forwarder).
// A callback nobody waits for is dropped.

#include <QObject>
#include <QUrl>

namespace tw {

class AuthCallbackInbox : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The program's one inbox, never freed.
  static AuthCallbackInbox& shared();

  void deliver(const QUrl& callback) { Q_EMIT callbackArrived(callback); }

 Q_SIGNALS:
  void callbackArrived(QUrl callback);
};

}  // namespace tw
