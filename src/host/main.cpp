// The Tidewick executable: creates the application and the main window,
// registers the native services, then runs the application library's entry
// routine.

#include "app_delegate.h"
#include "core/auth/single_instance_forwarder.h"
#include "core/database/exit_writes.h"
#include "core/utils/app_paths.h"
#include "core/utils/documents_folder_lock.h"
#include "core/utils/log.h"
#include "core/utils/startup_marker.h"
#include "main_desktop.h"
#include "main_window.h"
#include "platform/application_identity.h"
#include "platform/command_line.h"
#include "platform/font_config_warm_up.h"
#include "platform/register_services.h"
#include "platform/session_end_signals.h"
#include "platform/single_instance.h"
#include "shell/guarded_application.h"

#include <QPointer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  tw::startup::mark("main");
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

  // Qt's own dialogs only: a desktop file dialog in this process would read
  // the files it lists, the live database among them (see DesktopFileDialogs).
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QCoreApplication::setOrganizationName(QStringLiteral("Tidewick"));
  QCoreApplication::setApplicationName(QStringLiteral("Tidewick"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TIDEWICK_VERSION));
  tw::GuardedApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  tw::nameDesktopEntry();
  tw::startup::mark("application");
  // Fontconfig loads its configuration while start-up opens the crash log and
  // the database (started after the application, whose set-up it would slow
  // down); start-up awaits it before it shows the window.
  tw::FontConfigWarmUp fontConfig;

  // One Tidewick per documents folder, decided before anything opens the
  // database there. Static, so it is released after the database (made
  // later, at start-up) has closed.
  const QString documents = tw::AppPaths::documentsDir();
  static tw::DocumentsFolderLock folderLock(documents);
  switch (folderLock.tryLock()) {
    case tw::DocumentsFolderLock::State::HeldElsewhere:
      return tw::handToRunningProgram(QCoreApplication::arguments(), documents);
    case tw::DocumentsFolderLock::State::Failed:
      tw::logLine(QStringLiteral("[Instance]"),
                  QStringLiteral("cannot lock %1 (%2); a second Tidewick on this folder will not be stopped")
                      .arg(folderLock.filePath(), folderLock.errorText()));
      break;
    default: break;
  }

  tw::startup::mark("instance-lock");

  // The end of the desktop session closes the program as closing its window
  // does (quitting also when start-up has not shown the window yet). Made
  // before the window, so that it outlives the window's pages writing what
  // they hold as they go.
  QPointer<QMainWindow> mainWindow;
  // The display going away ends the process at once (Qt's X11 plugin calls
  // exit): what the screens hold is written first.
  tw::writeHeldWorkWhenTheDisplayBreaks();
  tw::SessionEndSignals sessionEnd([&mainWindow] {
    tw::endSession(mainWindow);
    QCoreApplication::quit();
  });

  tw::AppDelegate delegate;
  tw::MainWindow window;
  mainWindow = &window;
  // The window destroyed by another program ends the process as the display
  // going away does: what the screens hold is written, and it ends with
  // status 1 at once, so the next start opens a window of its own.
  QObject::connect(&window, &tw::MainWindow::destroyedFromOutside, [] {
    tw::logLine(QStringLiteral("[Session]"), QStringLiteral("the window was destroyed from outside; ending"));
    tw::writeHeldWork();
    std::exit(1);
  });
  tw::registerLinuxServices(&window);
  const auto laterStarts = tw::listenForLaterStarts(&window, documents);
  tw::startup::mark("services");
  // "--open-route <name>" opens a screen of the route table over the hub.
  tw::AppHost host{&window, tw::openRouteArgument(QCoreApplication::arguments())};
  host.fontsLoaded = fontConfig.loaded();
  // The windows take the program's icon once the first page after the
  // splash (or the start-up failure page) is on screen; they show without it
  // until then.
  host.afterStartUp = tw::applyApplicationIcon;
  tw::appMain(std::move(host));
  // A start that failed ends with a failure status, however its page closed.
  return tw::programExitStatus(app.exec());
}
