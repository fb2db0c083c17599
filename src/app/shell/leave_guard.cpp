#include "shell/leave_guard.h"

#include "core/async/tasks.h"
#include "shell/route.h"
#include "shell/screen_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

namespace tw {

bool isBackKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (event.key() == Qt::Key_Escape) return modifiers == Qt::NoModifier;
  return event.key() == Qt::Key_Left && modifiers == Qt::AltModifier;
}

LeaveGuard::LeaveGuard(QWidget* screen, ScreenFrame* frame, std::function<bool()> hasUnsavedEdits,
                       ConfirmRequest question)
    : QObject(screen), screen_(screen), hasUnsavedEdits_(std::move(hasUnsavedEdits)), question_(std::move(question)) {
  // The frame's own back button would close the route at once.
  disconnect(frame->backButton(), &QToolButton::clicked, nullptr, nullptr);
  connect(frame->backButton(), &QToolButton::clicked, this, [this]() { runAndForget(requestLeave()); });
  screen->installEventFilter(this);
}

bool LeaveGuard::eventFilter(QObject* watched, QEvent* event) {
  // Keys and buttons reach the screen only when no field used them.
  const bool escape = event->type() == QEvent::KeyPress && isBackKey(*static_cast<QKeyEvent*>(event));
  const bool mouseBack =
      event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
  if (watched == screen_ && (escape || mouseBack)) {
    runAndForget(requestLeave());
    event->accept();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

QCoro::Task<> LeaveGuard::requestLeave() {
  if (asking_) co_return;
  if (!hasUnsavedEdits_ || !hasUnsavedEdits_()) {
    leave();
    co_return;
  }
  QPointer<LeaveGuard> self(this);
  asking_ = true;
  QCoro::Task<bool> asked = confirm(screen_, question_);
  const bool discard = co_await std::move(asked);
  if (!self) co_return;
  asking_ = false;
  if (!discard) co_return;
  if (onDiscard_) {
    QCoro::Task<> undone = onDiscard_();
    co_await std::move(undone);
    co_return;
  }
  leave();
}

void LeaveGuard::leave() {
  if (Route* route = Route::of(screen_); route && !route->isFirst()) route->close();
}

}  // namespace tw
