#pragma once
// The program's entry routine, run once by the host after it has created the
// application, the main window and the platform services.
//
// Start-up, in order: the window is prepared (size, centred on the display
// under the pointer, minimum size, title) and shown alongside, once the host
// has loaded the fonts (`AppHost::fontsLoaded`), before the shell; the sea route
// data's licence joins the licence list; the crash logger opens this run's
// log and takes over the error hooks; the module descriptions are registered
// (their database modules joining the database's list); the database opens
// (one that opened read-only is said in a banner across the window, before
// any save fails); cloud sync starts; the shell opens on "/splash". Start-up has finished when
// the window has drawn the first page after the splash: then the update check
// and the rest of the work queued on AfterStartUp run, so that none of it
// holds up the hub. An error in any step ends start-up there and goes to the
// crash log as a zone error; the window then shows a page saying that
// Tidewick could not start, why, and where the crash log is, and the program
// ends with kStartupFailedExitStatus (programExitStatus).

#include "app/tidewick_app.h"
#include "core/modules/module_manifest.h"

#include <qcoro/qcorotask.h>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QMainWindow;

namespace tw {

class AfterStartUp;
class AppDatabase;
class DatabaseModule;
class CrashLogger;
class LicenceRegistry;
class ModuleRegistry;
class ScreenInfo;
class WindowControl;

struct AppHost {
  AppHost(QMainWindow* hostWindow = nullptr, QString route = {}) : window(hostWindow), openRoute(std::move(route)) {}

  QMainWindow* window = nullptr;  // owned by the host
  // A route of the table pushed over the hub once the shell has first been
  // drawn ("--open-route"); empty: none. A name not in the table prints
  // "Unknown route: <name>" and leaves the hub.
  QString openRoute;
  // Finishes when the host has loaded the system's font configuration on a
  // worker thread; the window is shown, and the shell built, only then (the
  // first steps that lay out text). Empty: nothing to wait for.
  QFuture<void> fontsLoaded;
  // The host's own work that waits until start-up has ended: queued on the
  // start's AfterStartUp once the shell is attached (it runs once the first
  // page after the splash has been drawn), or, when start-up fails, run on
  // the event loop turn after the failure page was shown. Empty: none.
  std::function<void()> afterStartUp;
};

// The line across the top of the window when the database opened read-only:
// "The database is read-only — changes cannot be saved. Database file: <path>".
QString readOnlyDatabaseBanner(const QString& path);

// The route named by "--open-route <name>" (or "--open-route=<name>") among
// the program's arguments; empty when there is none.
QString openRouteArgument(const QStringList& arguments);

// Pushes name on the shell's navigator when its table holds it, else prints
// "Unknown route: <name>" to the console and says so in a notice
// (unknownRouteText). A route that cannot open so (one that needs arguments
// that only a screen of the program passes: "/guide", "/draft-survey/job")
// logs why and says so in a notice (cannotOpenRouteText). False when nothing
// was pushed.
bool openRouteByName(TidewickApp& app, const QString& name);
QString cannotOpenRouteText(const QString& name);
QString unknownRouteText(const QString& name);

// A route asked for by a later start of the program ("--open-route" handed
// over to this one): pushed over whatever shows once the hub has shown, as
// "--open-route" at start, and once no dialog is open (an open question
// keeps answering until it is answered). Before start-up has attached the
// shell it waits for it; a window showing the start-up failure page opens
// nothing.
void openRequestedRoute(QMainWindow* window, const QString& name);

// What start-up works with. Every member left empty means the program's own
// (the platform services, the instances, the three module descriptions).
struct StartupServices {
  std::shared_ptr<WindowControl> window;
  std::shared_ptr<ScreenInfo> screens;
  LicenceRegistry* licences = nullptr;
  CrashLogger* crashLogger = nullptr;
  ModuleRegistry* registry = nullptr;
  AppDatabase* database = nullptr;
  // The module descriptions in registration order.
  std::function<QList<ModuleManifest>(AppDatabase&)> manifests;
  // Database modules of modules without a hub card (no description), registered
  // with the database after the descriptions' own, in this order.
  std::function<std::vector<std::shared_ptr<DatabaseModule>>()> databaseModules;
  std::function<QCoro::Task<>()> startSync;
  // Run once, not awaited, when start-up has finished (below).
  std::function<void()> checkForUpdates;
  // Finished once the window has drawn the first page after the splash.
  AfterStartUp* afterStart = nullptr;
};

// The program's module descriptions in registration order: draft survey,
// stowage plan, tools.
QList<ModuleManifest> programManifests(AppDatabase& database);
// The database modules of the modules without a description (steel coil,
// hold condition), registered after the descriptions' own, in this order.
std::vector<std::shared_ptr<DatabaseModule>> programDatabaseModules();

// Registers on database (not opened yet) the database module of every
// description of programManifests, then programDatabaseModules: every
// module's tables and change triggers, in the order start-up registers them.
// For the tools that write a program database outside start-up.
void registerProgramDatabaseModules(AppDatabase& database);

// The database step of start-up failed: the file at path could not be opened
// (or created, or brought to the current schema). Its text is the database's
// own, so the crash log reads as it would without it.
class StartupDatabaseError : public std::runtime_error {
 public:
  StartupDatabaseError(QString path, const std::string& detail) : std::runtime_error(detail), path_(std::move(path)) {}
  const QString& path() const { return path_; }

 private:
  QString path_;
};

// The start-up body. Errors propagate to the caller; one from opening the
// database comes as a StartupDatabaseError.
QCoro::Task<> startUp(AppHost host, StartupServices services);

// Points the zone's error sink at the crash logger and starts the body in
// the zone; returns at once. When the body fails, its one zone error is
// recorded and the window shows the start-up failure page.
void runStartUp(AppHost host, StartupServices services);

// The entry routine: runStartUp with the program's own services.
void appMain(AppHost host);

// The exit status of a start that failed (the window showed the start-up
// failure page), however its window was then closed.
inline constexpr int kStartupFailedExitStatus = 1;

// The end of the desktop session, with nobody to answer a question: the
// screens write what they keep (staged values, the stowage settings typed;
// core/database/exit_writes.h) and the window closes without asking about
// the forms that do not keep theirs.
void endSession(QMainWindow* window);

// The status the program ends with, given its event loop's: the loop's, or
// kStartupFailedExitStatus once start-up has failed.
int programExitStatus(int loopStatus);

}  // namespace tw
