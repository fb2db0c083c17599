// The Tidewick executable: creates the application and the main window,
// registers the native services, then runs the application library's entry
// routine.

#include "app_delegate.h"
#include "core/auth/single_instance_forwarder.h"
#include "main_desktop.h"
#include "main_window.h"
#include "platform/command_line.h"
#include "platform/register_services.h"
#include "platform/sign_in_callback.h"
#include "shell/guarded_application.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  // "--help" and "--version" print and end, with or without a display.
  if (const std::optional<int> printed = tw::answerPrintingOptions(argc, argv)) return *printed;

  // Started by the browser's "tidewick:" redirect: hand the sign-in callback
  // to the running program and end.
  if (const int forwarded = tw::forwardSignInCallback(argc, argv); forwarded >= 0) return forwarded;

  const bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                          qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
  if (!hasDisplay) {
    std::fprintf(stderr,
                 "Tidewick needs a graphical display, and none was found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                 "Start it from a desktop session, or under a virtual display: xvfb-run -a ./tidewick\n");
    return 2;
  }

  QCoreApplication::setOrganizationName(QStringLiteral("Tidewick"));
  QCoreApplication::setApplicationName(QStringLiteral("Tidewick"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TIDEWICK_VERSION));
  tw::GuardedApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));

  tw::AppDelegate delegate;
  tw::MainWindow window;
  tw::registerLinuxServices(&window);
  const auto signInCallbacks = tw::listenForSignInCallbacks();
  // "--open-route <name>" opens a screen of the route table over the hub.
  tw::appMain(tw::AppHost{&window, tw::openRouteArgument(QCoreApplication::arguments())});
  return app.exec();
}
