#include "core/async/tasks.h"

#include <qcoro/qcorotimer.h>
#include <QTimer>

#include <chrono>

namespace tw {
namespace detail {

QCoro::Task<> guard(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    ErrorHooks::reportZoneError(std::current_exception(), captureStack());
  }
}

}  // namespace detail

void invokeGuarded(QObject* context, std::function<void()> fn) {
  QMetaObject::invokeMethod(
      context,
      [fn = std::move(fn)]() {
        try {
          fn();
        } catch (...) {
          ErrorHooks::reportPlatformError(std::current_exception(), captureStack());
        }
      },
      Qt::QueuedConnection);
}

QCoro::Task<> yieldToEventLoop() {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(0);
  co_await timer;
}

}  // namespace tw
