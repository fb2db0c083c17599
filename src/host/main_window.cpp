#include "main_window.h"

#include "shell/kit_dialog.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tw {

// Watches the X server's events for the destruction of the program's windows
// by another client. Qt takes it for no close: the program would run on
// without a window (every later start would hand over to it), or behind a
// dialog it can no longer show or close.
class MainWindow::DestroyWatch final : public QAbstractNativeEventFilter {
 public:
  explicit DestroyWatch(MainWindow* window) : window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~DestroyWatch() override {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
#if QT_CONFIG(xcb)
    if (eventType != "xcb_generic_event_t" || !window_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    // A window's own id, not one of its children's (a native child reports
    // its destruction to its parent as well).
    if (destroyed->window != destroyed->event) return false;
    if (destroyed->window == window_->internalWinId()) {
      Q_EMIT window_->destroyedFromOutside();
      return true;
    }
    // A dialog of the program (a question, a sheet, a file dialog): it is
    // answered as its Escape would answer it, so the window under it takes
    // input again. One that Escape does not close (a progress) cannot be
    // answered: the program ends as when the window itself goes.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top == window_ || top->internalWinId() != destroyed->window) continue;
      auto* dialog = qobject_cast<QDialog*>(top);
      if (!dialog || !dialog->isVisible()) return false;
      QTimer::singleShot(0, dialog, [dialog, window = window_]() {
        if (auto* kit = qobject_cast<KitDialog*>(dialog); kit && !kit->isDismissible()) {
          if (window) Q_EMIT window->destroyedFromOutside();
          return;
        }
        dialog->reject();
      });
      return true;
    }
    return false;
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
  }

 private:
  QPointer<MainWindow> window_;
};

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), destroyWatch_(std::make_unique<DestroyWatch>(this)) {
  setObjectName(QStringLiteral("mainWindow"));
}

MainWindow::~MainWindow() = default;

}  // namespace tw
