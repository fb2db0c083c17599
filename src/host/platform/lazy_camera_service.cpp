#include "platform/lazy_camera_service.h"

namespace tw {

LazyCameraService::LazyCameraService(QString modulePath)
    : module_(std::move(modulePath), kModuleFileName, kEntryName, QStringLiteral("[Camera]")) {}

// The module stays loaded: controllers and their signals live in its code.
LazyCameraService::~LazyCameraService() = default;

CameraService* LazyCameraService::service() { return module_.get(); }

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
