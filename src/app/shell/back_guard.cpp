#include "shell/back_guard.h"

#include "core/async/tasks.h"
#include "shell/leave_guard.h"
#include "shell/route.h"
#include "shell/screen_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

namespace tw {

BackGuard::BackGuard(QWidget* screen, ScreenFrame* frame, Handler handler)
    : QObject(screen), screen_(screen), handler_(std::move(handler)) {
  if (frame) {
    // The frame's own back button would close the route at once.
    disconnect(frame->backButton(), &QToolButton::clicked, nullptr, nullptr);
    connect(frame->backButton(), &QToolButton::clicked, this, [this]() { runAndForget(requestBack()); });
  }
  screen->installEventFilter(this);
}

bool BackGuard::eventFilter(QObject* watched, QEvent* event) {
  // Keys and buttons reach the screen only when no field used them.
  const bool backKey = event->type() == QEvent::KeyPress && isBackKey(*static_cast<QKeyEvent*>(event));
  const bool mouseBack =
      event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
  if (watched == screen_ && (backKey || mouseBack)) {
    runAndForget(requestBack());
    event->accept();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

QCoro::Task<> BackGuard::requestBack() {
  if (running_) co_return;
  QPointer<BackGuard> self(this);
  running_ = true;
  bool leave = false;
  std::exception_ptr error;
  try {
    if (handler_) {
      QCoro::Task<bool> answer = handler_();
      leave = co_await std::move(answer);
    } else {
      leave = true;
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (self) running_ = false;
  if (error) std::rethrow_exception(error);
  if (!self || !leave) co_return;
  if (Route* route = Route::of(screen_); route && route->isActive() && !route->isFirst()) route->close();
}

}  // namespace tw
