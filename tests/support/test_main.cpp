// The main of every test binary: an offscreen application (unless a display
// platform was chosen) with the desktop's input rules, the camera screens
// shown over the calling window as the program's start-up installs them, and
// GoogleTest.

#include "core/storage/camera_screen_launcher.h"
#include "core/widgets/overlay_camera_launcher.h"
#include "shell/desktop_input.h"
#include "shell/guarded_application.h"

#include <gtest/gtest.h>
#include <QLocale>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  tw::GuardedApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  // The input rules the shell installs when the program starts.
  tw::installDesktopInput(app);
  tw::setDefaultCameraScreenLauncher(std::make_shared<tw::OverlayCameraLauncher>());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
