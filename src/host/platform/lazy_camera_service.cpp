#include "platform/lazy_camera_service.h"

#include "core/utils/log.h"

#include <QCoreApplication>
#include <QLibrary>

namespace tw {

LazyCameraService::LazyCameraService(QString modulePath) : modulePath_(std::move(modulePath)) {}

// The module stays loaded: controllers and their signals live in its code.
LazyCameraService::~LazyCameraService() = default;

CameraService* LazyCameraService::service() {
  if (tried_) return service_.get();
  tried_ = true;
  const QString path = modulePath_.isEmpty()
                           ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kModuleFileName)
                           : modulePath_;
  QLibrary module(path);
  using Entry = CameraService* (*)();
  const auto entry = reinterpret_cast<Entry>(module.resolve(kEntryName));
  if (!entry) {
    logLine(QStringLiteral("[Camera]"), QStringLiteral("camera support not loaded: %1").arg(module.errorString()));
    return nullptr;
  }
  service_.reset(entry());
  return service_.get();
}

QCoro::Task<CameraPermission> LazyCameraService::requestPermission() {
  // Linux asks no camera permission of its own, with or without the module.
  if (CameraService* real = service()) co_return co_await real->requestPermission();
  co_return CameraPermission::granted;
}

QCoro::Task<QList<CameraDescription>> LazyCameraService::availableCameras() {
  if (CameraService* real = service()) co_return co_await real->availableCameras();
  co_return QList<CameraDescription>{};
}

std::shared_ptr<CameraController> LazyCameraService::createController(CameraDescription camera,
                                                                      ResolutionPreset preset) {
  CameraService* real = service();
  return real ? real->createController(std::move(camera), preset) : nullptr;
}

bool LazyCameraService::canOpenSettings() const { return false; }

void LazyCameraService::openSettings() {}

}  // namespace tw
