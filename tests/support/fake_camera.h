#pragma once
// A camera for tests: takes generated JPEG pictures, plays scripted preview
// frames, and can refuse the permission, have no camera, fail to start,
// refuse flash modes (a camera without torch), fail a capture, or hold a
// capture until the test releases it.

#include "platform/camera_service.h"

#include <QColor>
#include <QFutureInterface>
#include <QSize>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tw::test {

class FakeCameraService;

class FakeCameraController final : public CameraController {
  Q_OBJECT
 public:
  FakeCameraController(FakeCameraService& service, CameraDescription camera, ResolutionPreset preset);

  QCoro::Task<> initialize() override;
  bool isInitialized() const override { return initialized_ && !disposed_; }
  QCoro::Task<> setFlashMode(FlashMode mode) override;
  QCoro::Task<QString> takePicture() override;
  void dispose() override;

  // Emits frame as the next preview frame while the camera runs.
  void showFrame(const QImage& frame);

  const CameraDescription& camera() const { return camera_; }
  ResolutionPreset preset() const { return preset_; }
  bool disposed() const { return disposed_; }
  QList<FlashMode> flashModes;  // every mode the screen set, in order

 private:
  FakeCameraService& service_;
  CameraDescription camera_;
  ResolutionPreset preset_;
  bool initialized_ = false;
  bool disposed_ = false;
  int nextScripted_ = 0;
};

class FakeCameraService final : public CameraService {
 public:
  FakeCameraService();

  QCoro::Task<CameraPermission> requestPermission() override;
  QCoro::Task<QList<CameraDescription>> availableCameras() override;
  std::shared_ptr<CameraController> createController(CameraDescription camera, ResolutionPreset preset) override;
  bool canOpenSettings() const override { return settingsPage; }
  void openSettings() override { ++openSettingsCalls; }

  // Pictures wait for releaseCaptures() while held.
  void holdCaptures();
  void releaseCaptures();

  // Settings a test may change.
  CameraPermission permission = CameraPermission::granted;
  bool failPermissionRequest = false;
  QList<CameraDescription> cameras;  // a back and a front camera at first
  std::optional<CameraError> initializeError;
  std::chrono::milliseconds initializeDelay{0};
  bool refuseFlash = false;
  std::optional<CameraError> captureError;
  QSize pictureSize{640, 480};
  // Preview frames each started camera plays after its first frame, one per
  // previewInterval.
  QList<QImage> previewFrames;
  std::chrono::milliseconds previewInterval{50};
  bool settingsPage = false;

  // What happened.
  int permissionRequests = 0;
  int pictures = 0;  // pictures taken
  int openSettingsCalls = 0;
  std::vector<std::shared_ptr<FakeCameraController>> controllers;

 private:
  friend class FakeCameraController;
  std::shared_ptr<QFutureInterface<void>> gate_;
};

}  // namespace tw::test
