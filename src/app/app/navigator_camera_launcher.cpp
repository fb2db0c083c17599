#include "app/navigator_camera_launcher.h"

#include "core/photos/photo_notices.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/log.h"
#include "core/widgets/camera_capture_screen.h"
#include "core/widgets/camera_screen_base.h"
#include "core/widgets/multi_shot_camera_screen.h"
#include "core/widgets/overlay_camera_launcher.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"

#include <QPointer>

namespace tw {
namespace {

// Pushes the screen; its one `finished` emission closes the route with the
// screen's result.
template <typename Screen>
QCoro::Task<QVariant> pushCamera(Navigator* navigator, const QString& name, bool highResolution) {
  ScreenBuilder builder = [highResolution](const RouteContext&) -> QWidget* {
    auto* screen = new Screen(highResolution);
    QObject::connect(screen, &CameraScreenBase::finished, screen, [screen](const QVariant& result) {
      if (Route* route = Route::of(screen)) route->close(result);
    });
    return screen;
  };
  co_return co_await navigator->push(name, builder);
}

Navigator* navigatorOf(QObject* caller) {
  auto* widget = qobject_cast<QWidget*>(caller);
  return widget ? Navigator::of(widget) : nullptr;
}

}  // namespace

NavigatorCameraLauncher::NavigatorCameraLauncher() : fallback_(std::make_shared<OverlayCameraLauncher>()) {}

QCoro::Task<std::optional<QString>> NavigatorCameraLauncher::captureSingle(QObject* caller, bool highResolution) {
  Navigator* navigator = navigatorOf(caller);
  if (!navigator) co_return co_await fallback_->captureSingle(caller, highResolution);
  const QVariant value = co_await pushCamera<CameraCaptureScreen>(navigator, QStringLiteral("camera"), highResolution);
  if (!value.isValid() || value.toString().isEmpty()) co_return std::nullopt;
  co_return value.toString();
}

QCoro::Task<QStringList> NavigatorCameraLauncher::captureMultiple(QObject* caller, bool highResolution) {
  Navigator* navigator = navigatorOf(caller);
  if (!navigator) co_return co_await fallback_->captureMultiple(caller, highResolution);
  const QVariant value =
      co_await pushCamera<MultiShotCameraScreen>(navigator, QStringLiteral("camera-multi"), highResolution);
  co_return value.toStringList();
}

void installShellPhotoPresenters() {
  PhotoNotices::setPresenter([](QObject* screen, const QString& text) {
    if (auto* widget = qobject_cast<QWidget*>(screen)) {
      showNotice(widget, text);
    } else {
      logLine(QStringLiteral("[Photos]"), text);
    }
  });
  setDefaultCameraScreenLauncher(std::make_shared<OverlayCameraLauncher>());
  PhotoStorageService::instance().setCameraScreenLauncher(std::make_shared<NavigatorCameraLauncher>());
}

}  // namespace tw
