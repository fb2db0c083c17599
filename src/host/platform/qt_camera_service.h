#pragma once
// Cameras through Qt Multimedia. Linux asks no camera permission of its own:
// the request answers granted and there is no settings page to open.

#include "platform/camera_service.h"

namespace tw {

class QtCameraService final : public CameraService {
 public:
  QCoro::Task<CameraPermission> requestPermission() override;
  QCoro::Task<QList<CameraDescription>> availableCameras() override;
  std::shared_ptr<CameraController> createController(CameraDescription camera, ResolutionPreset preset) override;
  bool canOpenSettings() const override { return false; }
  void openSettings() override {}
};

}  // namespace tw
