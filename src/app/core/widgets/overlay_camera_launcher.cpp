#include "core/widgets/overlay_camera_launcher.h"

#include "core/photos/first_emission.h"
#include "core/widgets/camera_capture_screen.h"
#include "core/widgets/multi_shot_camera_screen.h"

#include <qcoro/qcorofuture.h>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace tw {
namespace {

// Keeps the page the size of its window.
class FollowWindowSize final : public QObject {
 public:
  FollowWindowSize(QWidget* page, QWidget* window) : QObject(page), page_(page) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && page_) page_->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QPointer<QWidget> page_;
};

// The window the page covers: the calling widget's own window.
QWidget* hostWindow(QObject* caller) {
  auto* widget = qobject_cast<QWidget*>(caller);
  return widget ? widget->window() : nullptr;
}

void present(QWidget* page, QWidget* window) {
  if (window) {
    page->setGeometry(window->rect());
    new FollowWindowSize(page, window);
    page->raise();
  } else {
    page->setWindowTitle(QStringLiteral("Camera"));
    page->resize(1280, 820);
  }
  page->show();
  page->setFocus();
}

template <typename Screen>
QCoro::Task<QVariant> showAndAwait(QObject* caller, bool highResolution) {
  QWidget* window = hostWindow(caller);
  QPointer<Screen> screen(new Screen(highResolution, window));
  QFuture<QVariant> result = firstEmission(screen.data(), &CameraScreenBase::finished, QVariant());
  present(screen, window);
  const QVariant value = co_await result;
  if (screen) {
    screen->hide();
    screen->deleteLater();
  }
  co_return value;
}

}  // namespace

QCoro::Task<std::optional<QString>> OverlayCameraLauncher::captureSingle(QObject* caller, bool highResolution) {
  const QVariant value = co_await showAndAwait<CameraCaptureScreen>(caller, highResolution);
  if (!value.isValid() || value.toString().isEmpty()) co_return std::nullopt;
  co_return value.toString();
}

QCoro::Task<QStringList> OverlayCameraLauncher::captureMultiple(QObject* caller, bool highResolution) {
  const QVariant value = co_await showAndAwait<MultiShotCameraScreen>(caller, highResolution);
  co_return value.toStringList();
}

}  // namespace tw
