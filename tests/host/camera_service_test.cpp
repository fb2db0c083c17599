// The Qt Multimedia camera service on this computer: Linux grants the
// permission itself and has no settings page; a camera that is not there
// fails to start with a camera error.

#include "platform/qt_camera_service.h"
#include "test_env.h"

#include <gtest/gtest.h>

using namespace tw;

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

  std::shared_ptr<CameraController> controller = service.createController(
      CameraDescription{"no-such-camera", "Gone", LensDirection::back}, ResolutionPreset::high);
  ASSERT_TRUE(controller);
  try {
    tw::test::awaitTask(controller->initialize());
    ADD_FAILURE() << "a missing camera started";
  } catch (const CameraError& e) {
    EXPECT_EQ(e.code(), "cameraNotFound");
  }
  EXPECT_FALSE(controller->isInitialized());
  EXPECT_THROW(tw::test::awaitTask(controller->takePicture()), CameraError);
  controller->dispose();
  controller->dispose();
}
