#pragma once
// Awaiting a one-time answer from a QObject (a screen's result, a dialog's
// button) as a future: it finishes with the first value the signal carries,
// or with fallback when the object is destroyed first. The awaiting coroutine
// resumes from the event loop, never inside the emitting object's code.

#include <QFuture>
#include <QFutureInterface>
#include <QObject>
#include <QPointer>

#include <memory>

namespace tw {

template <typename T, typename Object, typename Signal>
QFuture<T> firstEmission(Object* object, Signal signal, T fallback) {
  auto promise = std::make_shared<QFutureInterface<T>>();
  promise->reportStarted();
  auto finish = [promise](const T& value) {
    if (promise->isFinished()) return;
    promise->reportResult(value);
    promise->reportFinished();
  };
  if (!object) {
    finish(fallback);
    return promise->future();
  }
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(object, signal, [finish, connection](const T& value) {
    QObject::disconnect(*connection);
    finish(value);
  });
  QObject::connect(object, &QObject::destroyed, [finish, fallback]() { finish(fallback); });
  return promise->future();
}

}  // namespace tw
