#pragma once
// The camera service of the host, loaded when a camera is first asked for.
//
// Qt Multimedia and the sound and codec libraries it brings take a good part
// of the program's loading time and are needed only on the camera pages, so
// the Qt Multimedia service (QtCameraService) lives in a module of its own,
// libtidewick_camera.so beside the executable. This service loads it on its
// first call and passes every call on. Where the module cannot be loaded,
// the computer has no camera: the list of cameras is empty, no controller is
// made, and the reason goes to the console once.

#include "platform/camera_service.h"
#include "platform/host_module.h"

#include <QString>

#include <memory>

namespace tw {

class LazyCameraService final : public CameraService {
 public:
  // The module's file name beside the executable.
  static constexpr const char* kModuleFileName = "libtidewick_camera.so";
  // The name of the module's entry: CameraService* (), the caller owns it.
  static constexpr const char* kEntryName = "tidewickCreateCameraService";

  // modulePath empty: kModuleFileName in the executable's folder.
  explicit LazyCameraService(QString modulePath = {});
  ~LazyCameraService() override;

  QCoro::Task<CameraPermission> requestPermission() override;
  QCoro::Task<QList<CameraDescription>> availableCameras() override;
  std::shared_ptr<CameraController> createController(CameraDescription camera, ResolutionPreset preset) override;
  bool canOpenSettings() const override;
  void openSettings() override;

  // Whether the module has been loaded (by a call so far).
  bool isLoaded() const { return module_.isLoaded(); }

 private:
  // The module's service, loading it on the first call; none when it
  // cannot be loaded.
  CameraService* service();

  HostModuleObject<CameraService> module_;
};

}  // namespace tw
