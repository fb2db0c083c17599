// The Qt Multimedia camera service on this computer: Linux grants the
// permission itself and has no settings page; a camera that is not there
// fails to start with a camera error. The host reaches it through its own
// module, loaded at the first call; without the module the computer has no
// camera.

#include "core/crash_logger_fixture.h"
#include "platform/lazy_camera_service.h"
#include "platform/qt_camera_service.h"
#include "test_env.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// A controller of the service for a camera that is not there, after its start
// failed as a missing camera's does; null if the service made none.
std::shared_ptr<CameraController> missingCameraController(CameraService& service) {
  std::shared_ptr<CameraController> controller = service.createController(
      CameraDescription{"no-such-camera", "Gone", LensDirection::back}, ResolutionPreset::high);
  if (!controller) return nullptr;
  try {
    tw::test::awaitTask(controller->initialize());
    ADD_FAILURE() << "a missing camera started";
  } catch (const CameraError& e) {
    EXPECT_EQ(e.code(), "cameraNotFound");
  }
  return controller;
}

}  // namespace

TEST(QtCameraService, PermissionIsGrantedWithoutASettingsPage) {
  QtCameraService service;
  EXPECT_EQ(tw::test::awaitTask(service.requestPermission()), CameraPermission::granted);
  EXPECT_FALSE(service.canOpenSettings());
  service.openSettings();  // nothing to open; must not fail
}

TEST(QtCameraService, AMissingCameraFailsToStartWithACameraError) {
  QtCameraService service;
  const QList<CameraDescription> cameras = tw::test::awaitTask(service.availableCameras());
  for (const CameraDescription& camera : cameras) EXPECT_FALSE(camera.id.isEmpty());

  const std::shared_ptr<CameraController> controller = missingCameraController(service);
  ASSERT_TRUE(controller);
  EXPECT_FALSE(controller->isInitialized());
  EXPECT_THROW(tw::test::awaitTask(controller->takePicture()), CameraError);
  controller->dispose();
  controller->dispose();
}

TEST(LazyCameraService, LoadsTheModuleAtTheFirstCallAndPassesCallsOn) {
  tw::test::ConsoleCapture console;
  LazyCameraService service(QStringLiteral(TW_CAMERA_MODULE));
  EXPECT_FALSE(service.isLoaded()) << "nothing is loaded before a camera is asked for";
  EXPECT_FALSE(service.canOpenSettings());

  EXPECT_EQ(tw::test::awaitTask(service.requestPermission()), CameraPermission::granted);
  EXPECT_TRUE(service.isLoaded());
  tw::test::awaitTask(service.availableCameras());
  // The module's controller: a camera that is not there fails as the Qt
  // Multimedia service fails it.
  const std::shared_ptr<CameraController> controller = missingCameraController(service);
  ASSERT_TRUE(controller);
  controller->dispose();
  EXPECT_FALSE(console.text().contains(QStringLiteral("[Camera]"))) << console.text().toStdString();
}

TEST(LazyCameraService, WithoutItsModuleTheComputerHasNoCamera) {
  tw::test::ConsoleCapture console;
  LazyCameraService service(QStringLiteral("/nonexistent/libtidewick_camera.so"));
  EXPECT_EQ(tw::test::awaitTask(service.requestPermission()), CameraPermission::granted);
  EXPECT_TRUE(tw::test::awaitTask(service.availableCameras()).isEmpty());
  EXPECT_EQ(service.createController(CameraDescription{"any", "Any", LensDirection::back}, ResolutionPreset::high),
            nullptr);
  EXPECT_FALSE(service.isLoaded());
  EXPECT_EQ(console.text().count(QStringLiteral("[Camera] libtidewick_camera.so not loaded")), 1)
      << "said once: " << console.text().toStdString();
}
