#pragma once
// A page that finishes some work before it closes on a back action. The title
// bar's back button, Escape (that no field used), Alt+Left and the mouse's
// Back button all run the page's handler; the page closes when the handler
// answers true and the page is still open, and stays when it answers false.
// The keys and the mouse button are the window's: the shell (TidewickApp)
// hands them to the guard of the page on top, wherever the focus is.
//
//   // the controller writes its staged edits first; a failed write keeps the page
//   new BackGuard(this, frame_, [this]() { return controller_->leave(); });  // QCoro::Task<bool>
//
// A back action while the handler runs does nothing. Closing the route in any
// other way (popUntil, a replacement, the window closing) does not ask the
// handler: work that must not be lost is also done when the screen goes away.
// LeaveGuard is a BackGuard whose handler asks before unsaved edits are lost.

#include <qcoro/qcorotask.h>
#include <QObject>

#include <functional>

class QWidget;

namespace tw {

class ScreenFrame;

class BackGuard : public QObject {
  Q_OBJECT
 public:
  // Answers one back action: true closes the page.
  using Handler = std::function<QCoro::Task<bool>()>;

  // Guards screen (the page's widget, or a widget on it) and takes over
  // frame's back button; frame may be null for a page without one.
  BackGuard(QWidget* screen, ScreenFrame* frame, Handler handler);

  // The guard of a page: one made for the page's widget or for a widget on
  // it; null for an unguarded page.
  static BackGuard* of(const QWidget* page);

  // Runs the handler (unless it is running already) and closes the screen's
  // route on true. The first page of the navigator never closes.
  QCoro::Task<> requestBack();
  bool isRunning() const { return running_; }

 private:
  QWidget* screen_;
  Handler handler_;
  bool running_ = false;
};

}  // namespace tw
