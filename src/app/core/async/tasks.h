#pragma once
// The asynchronous frame: QCoro tasks on the user-interface thread.
//
// runAndForget starts a task nobody awaits; an exception escaping it goes to
// the zone error sink instead of vanishing. invokeGuarded queues a call on the
// event loop; an exception escaping it goes to the platform error sink and the
// program goes on.

#include "core/async/error_hooks.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tw {

namespace detail {
QCoro::Task<> guard(QCoro::Task<> task);
template <typename T>
QCoro::Task<> guardValue(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    ErrorHooks::reportZoneError(std::current_exception(), captureStack());
  }
}
}  // namespace detail

// Detaches a running task. Tasks start eagerly, so the work has already begun.
inline void runAndForget(QCoro::Task<> task) { detail::guard(std::move(task)); }

template <typename T>
void runAndForget(QCoro::Task<T> task) {
  detail::guardValue<T>(std::move(task));
}

// Queues fn on context's thread (skipped when context is gone first).
void invokeGuarded(QObject* context, std::function<void()> fn);

// Suspends until the event loop has run once: lets queued work, repaints and
// deferred deletes happen before the coroutine goes on.
QCoro::Task<> yieldToEventLoop();

}  // namespace tw
