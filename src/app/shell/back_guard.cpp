#include "shell/back_guard.h"

#include "core/async/tasks.h"
#include "shell/route.h"
#include "shell/screen_frame.h"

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
}

BackGuard* BackGuard::of(const QWidget* page) {
  if (!page) return nullptr;
  if (auto* own = page->findChild<BackGuard*>(QString(), Qt::FindDirectChildrenOnly)) return own;
  return page->findChild<BackGuard*>();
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
