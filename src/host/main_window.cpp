#include "main_window.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tw {

// Watches the X server's events for the window's own destruction. Qt takes
// it for no close: the program would run on without a window, and every later
// start would hand over to it.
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
    // The window's own id, not one of its children's (a native child
    // reports its destruction to its parent as well).
    if (destroyed->window != destroyed->event || destroyed->window != window_->internalWinId()) return false;
    Q_EMIT window_->destroyedFromOutside();
    return true;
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
