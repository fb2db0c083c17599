#include "main_desktop.h"

#include "app/navigator_camera_launcher.h"
#include "app/startup_failure_page.h"

#include "app/app_routes.h"
#include "core/async/after_start_up.h"
#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/app_database.h"
#include "core/database/exit_writes.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/logging/crash_logger.h"
#include "core/modules/module_registry.h"
#include "core/sync/sync_engine.h"
#include "core/updates/update_service.h"
#include "core/utils/app_paths.h"
#include "core/utils/crash_leftovers.h"
#include "core/utils/log.h"
#include "core/utils/startup_marker.h"
#include "features/auth/auth_navigation.h"
#include "features/auth/auth_routes.h"
#include "features/hub/hub_module.h"
#include "features/hub/hub_routes.h"
#include "features/hub/module_card.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/hold_condition/repository/hold_condition_database_module.h"
#include "modules/steel_coil/v2/repository/coil_database_module.h"
#include "modules/stowage/stowage_manifest.h"
#include "modules/tools/tools_manifest.h"
#include "platform/platform_registry.h"
#include "platform/screen_info.h"
#include "platform/window_control.h"
#include "shell/licence_registry.h"
#include "shell/notice_area.h"
#include "shell/window_placement.h"

#include <qcoro/qcorofuture.h>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace tw {
namespace {

// Finishes start-up with the first frame that shows a page other than the
// splash: the hub, or a page opened over it at start before it was drawn.
class StartupFinishWatcher final : public QObject {
 public:
  StartupFinishWatcher(TidewickApp* app, AfterStartUp* afterStart) : QObject(app), app_(app), afterStart_(afterStart) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    const Route* top = app_->navigator().currentRoute();
    QWidget* page = top && top->name() != routes::kSplash ? top->widget() : nullptr;
    auto* widget = static_cast<QWidget*>(watched);
    if (!page || (widget != page && !page->isAncestorOf(widget))) return false;
    qApp->removeEventFilter(this);
    // After the frame being drawn has gone to the screen.
    QTimer::singleShot(0, this, [this]() {
      afterStart_->finish();
      deleteLater();
    });
    return false;
  }

 private:
  TidewickApp* app_;
  AfterStartUp* afterStart_;
};

// With start-up markers on: marks "window-frame" when the window is first
// drawn and "hub-cards" when the hub's cards are, each on the event loop turn
// after the paint, when the drawing has gone to the screen.
class StartupPaintMarks final : public QObject {
 public:
  explicit StartupPaintMarks(QMainWindow* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!windowDrawn_ && widget->window() == window_) {
      windowDrawn_ = true;
      QTimer::singleShot(0, this, []() { startup::mark("window-frame"); });
    }
    if (qobject_cast<ModuleCard*>(widget)) {
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, this, [this]() {
        startup::mark("hub-cards");
        deleteLater();
      });
    }
    return false;
  }

 private:
  QMainWindow* window_;
  bool windowDrawn_ = false;
};

// Runs then on the next event loop turn, or once loaded has finished when it
// has not by then.
void onEventLoopOnceLoaded(const QFuture<void>& loaded, std::function<void()> then) {
  QTimer::singleShot(0, [loaded, then = std::move(then)]() {
    if (loaded.isFinished()) {
      then();
      return;
    }
    auto* watcher = new QFutureWatcher<void>();
    QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher, [watcher, then]() {
      watcher->deleteLater();
      then();
    });
    watcher->setFuture(loaded);
  });
}

// Whether a dialog or sheet is open over the window: one of the navigator's,
// or one of the system's (a file dialog).
bool dialogIsOpen(const TidewickApp* app) {
  const Route* top = app->navigator().currentRoute();
  return (top && !top->isPage()) || QApplication::activeModalWidget();
}

// Pushes name once no dialog is open: a page pushed under an open question
// would leave the question over a page it no longer belongs to. The question
// keeps answering meanwhile.
void openRouteOnceNoDialogIsOpen(TidewickApp* app, const QString& name) {
  if (!dialogIsOpen(app)) {
    openRouteByName(*app, name);
    return;
  }
  auto* watcher = new QObject(app);
  auto* poll = new QTimer(watcher);
  const auto tryOpen = [app, name, watcher]() {
    if (watcher->property("done").toBool() || dialogIsOpen(app)) return;
    watcher->setProperty("done", true);
    watcher->deleteLater();
    QTimer::singleShot(0, app, [app, name]() { openRouteByName(*app, name); });
  };
  QObject::connect(&app->navigator(), &Navigator::routeClosed, watcher, [tryOpen](Route*) { tryOpen(); });
  // The system's dialogs close outside the navigator.
  QObject::connect(poll, &QTimer::timeout, watcher, tryOpen);
  poll->start(250);
}

// Pushes name the first time the hub is the top route (the splash gives way
// to it after the first frame), once no dialog is open.
void openRouteOnceTheHubShows(TidewickApp* app, const QString& name) {
  auto* watcher = new QObject(app);
  auto done = std::make_shared<bool>(false);
  const auto tryOpen = [app, name, watcher, done]() {
    const Route* top = app->navigator().currentRoute();
    if (*done || !top || top->name() != routes::kHub) return;
    *done = true;
    watcher->deleteLater();
    QTimer::singleShot(0, app, [app, name]() { openRouteOnceNoDialogIsOpen(app, name); });
  };
  QObject::connect(&app->navigator(), &Navigator::routePushed, watcher, [tryOpen](Route*) { tryOpen(); });
  QObject::connect(&app->navigator(), &Navigator::routeClosed, watcher, [tryOpen](Route*) { tryOpen(); });
  tryOpen();
}

// Routes asked for before the shell was attached, kept on the window.
constexpr const char* kPendingRoutesProperty = "tidewickPendingRoutes";

QStringList takePendingRoutes(QMainWindow* window) {
  const QStringList names = window->property(kPendingRoutesProperty).toStringList();
  window->setProperty(kPendingRoutesProperty, QVariant());
  return names;
}

StartupServices withDefaults(StartupServices s) {
  if (!s.window) s.window = PlatformRegistry::instance().shared<WindowControl>();
  if (!s.screens) s.screens = PlatformRegistry::instance().shared<ScreenInfo>();
  if (!s.licences) s.licences = &LicenceRegistry::instance();
  if (!s.crashLogger) s.crashLogger = &CrashLogger::instance();
  if (!s.registry) s.registry = &ModuleRegistry::instance();
  if (!s.database) s.database = &AppDatabase::instance();
  if (!s.manifests) s.manifests = programManifests;
  if (!s.databaseModules) s.databaseModules = programDatabaseModules;
  if (!s.startSync) s.startSync = [] { return SyncEngine::instance().start(); };
  if (!s.checkForUpdates) s.checkForUpdates = [] { runAndForget(UpdateService::instance().checkOnStart()); };
  if (!s.afterStart) s.afterStart = &AfterStartUp::instance();
  return s;
}

}  // namespace

QList<ModuleManifest> programManifests(AppDatabase& database) {
  return QList<ModuleManifest>{draftSurveyManifest(database), stowageManifest(database), toolsManifest()};
}

std::vector<std::shared_ptr<DatabaseModule>> programDatabaseModules() {
  return std::vector<std::shared_ptr<DatabaseModule>>{
      std::make_shared<coil::CoilDatabaseModule>(),
      std::make_shared<HoldConditionDatabaseModule>(),
  };
}

void registerProgramDatabaseModules(AppDatabase& database) {
  for (const ModuleManifest& manifest : programManifests(database)) {
    if (manifest.databaseModule) database.registerModule(manifest.databaseModule);
  }
  for (std::shared_ptr<DatabaseModule>& module : programDatabaseModules()) database.registerModule(std::move(module));
}

QCoro::Task<> startUp(AppHost host, StartupServices services) {
  StartupServices s = withDefaults(std::move(services));
  if (!s.window) throw MissingPlatformService(QString::fromLatin1(WindowControl::kChannel));
  if (!s.screens) throw MissingPlatformService(QString::fromLatin1(ScreenInfo::kChannel));

  if (startup::markersEnabled() && host.window) new StartupPaintMarks(host.window);

  // The window: placed and titled, then shown and focused alongside.
  co_await prepareWindow(*s.window, *s.screens);
  startup::mark("window-prepared");
  // Shown once the host has loaded the fonts; the steps up to the shell draw
  // no text and go on meanwhile.
  std::shared_ptr<WindowControl> window = s.window;
  auto shown = std::make_shared<QPromise<void>>();
  shown->start();
  const QFuture<void> windowShown = shown->future();
  onEventLoopOnceLoaded(host.fontsLoaded, [window, shown]() {
    window->show();
    window->focus();
    shown->finish();
  });

  s.licences->addFile({QString::fromLatin1(kSeaRouteLicencePackage)}, QString::fromLatin1(kSeaRouteLicencePath));

  co_await s.crashLogger->init();
  s.crashLogger->installErrorHooks();
  startup::mark("crash-log");

  // A description whose id is taken is not kept, but its database module
  // still joins the database's list.
  for (const ModuleManifest& manifest : s.manifests(*s.database)) {
    registerModuleDescription(manifest, *s.registry, *s.database);
  }
  for (std::shared_ptr<DatabaseModule>& module : s.databaseModules()) s.database->registerModule(std::move(module));
  startup::mark("modules");

  try {
    s.database->initialize();
  } catch (const std::exception& e) {
    throw StartupDatabaseError(s.database->filePath(), e.what());
  }
  JobBundleImporter::recoverAtStart(s.database->database(), AppPaths::documentsDir());
  // Said from the start, not at the first save that fails.
  const bool readOnly = s.database->database().isReadOnly();
  if (readOnly) logLine(QStringLiteral("[Database]"), QStringLiteral("opened read-only: ") + s.database->filePath());
  startup::mark("database");
  co_await s.startSync();
  startup::mark("sync");

  QPointer<QMainWindow> mainWindow = host.window;
  if (!mainWindow) co_return;
  // The shell is attached to the shown window, so that the splash's first
  // frame comes before its sign-in restore.
  if (!windowShown.isFinished()) co_await windowShown;
  if (!mainWindow) co_return;
  TidewickAppOptions options;
  options.routes = appRouteTable(registeredHubModules(s.registry));
  installAuthNavigation();  // a refused token refresh returns to the hub
  TidewickApp* app = TidewickApp::attach(mainWindow, std::move(options));
  if (readOnly) app->setStatusBanner(readOnlyDatabaseBanner(s.database->filePath()));
  installShellPhotoPresenters();
  startup::mark("shell");
  if (startup::markersEnabled()) {
    QObject::connect(&app->navigator(), &Navigator::routePushed, app, [](Route* route) {
      if (route->name() == routes::kHub) startup::mark("hub-pushed");
    });
  }
  if (!host.openRoute.isEmpty()) openRouteOnceTheHubShows(app, host.openRoute);
  for (const QString& name : takePendingRoutes(mainWindow)) openRouteOnceTheHubShows(app, name);
  if (host.afterStartUp) s.afterStart->queue(app, host.afterStartUp);
  s.afterStart->queue(app, s.checkForUpdates);
  s.afterStart->queue(app, removeCrashLeftoversInBackground);
  new StartupFinishWatcher(app, s.afterStart);
}

QString readOnlyDatabaseBanner(const QString& path) {
  return QStringLiteral("The database is read-only — changes cannot be saved. Database file: %1")
      .arg(QDir::toNativeSeparators(path));
}

QString openRouteArgument(const QStringList& arguments) {
  static const QString kOption = QStringLiteral("--open-route");
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == kOption && i + 1 < arguments.size()) return arguments[i + 1];
    if (argument.startsWith(kOption + QLatin1Char('='))) return argument.mid(kOption.size() + 1);
  }
  return {};
}

bool openRouteByName(TidewickApp& app, const QString& name) {
  if (!app.navigator().routeTable().contains(name)) {
    qWarning().noquote() << QStringLiteral("Unknown route: ") + name;
    // Also in the window: a name handed over by a later start has no console
    // in front of the surveyor.
    showNotice(&app, unknownRouteText(name));
    return false;
  }
  const QString failure = app.navigator().tryPushNamed(name);
  if (failure.isEmpty()) return true;
  logLine(QStringLiteral("[Shell]"), QStringLiteral("cannot open %1: %2").arg(name, failure));
  showNotice(&app, cannotOpenRouteText(name));
  return false;
}

QString cannotOpenRouteText(const QString& name) {
  return QStringLiteral("Couldn't open %1 — it opens only from a screen of the program.").arg(name);
}

QString unknownRouteText(const QString& name) {
  return QStringLiteral("Couldn't open %1 — Tidewick has no screen of that name.").arg(name);
}

void openRequestedRoute(QMainWindow* window, const QString& name) {
  if (!window || name.isEmpty()) return;
  auto* app = qobject_cast<TidewickApp*>(window->centralWidget());
  if (!app) {
    if (window->centralWidget()) return;  // the start-up failure page
    QStringList pending = window->property(kPendingRoutesProperty).toStringList();
    pending << name;
    window->setProperty(kPendingRoutesProperty, pending);
    return;
  }
  if (app->navigator().routeNames().contains(routes::kHub)) {
    openRouteOnceNoDialogIsOpen(app, name);
  } else {
    openRouteOnceTheHubShows(app, name);
  }
}

namespace {

bool startUpFailed = false;

// The body, and on its failure the one zone error and the failure page.
QCoro::Task<> startUpOrShowFailure(AppHost host, StartupServices services, CrashLogger* logger) {
  QPointer<QMainWindow> window = host.window;
  std::exception_ptr failure;
  QString stack;
  try {
    QCoro::Task<> body = startUp(host, std::move(services));
    co_await std::move(body);
  } catch (...) {
    failure = std::current_exception();
    stack = captureStack();
  }
  if (!failure) co_return;
  startUpFailed = true;
  ErrorHooks::reportZoneError(failure, stack);
  // A database that cannot be opened is named in plain words; the database's
  // own words stay below them.
  QString reason;
  try {
    std::rethrow_exception(failure);
  } catch (const StartupDatabaseError& e) {
    reason = StartupFailurePage::databaseReason(e.path());
  } catch (...) {
  }
  const QString logPath = co_await logger->currentLogPath();
  if (!window) co_return;
  StartupFailurePage::show(window, describeException(failure), logPath, reason);
  if (host.afterStartUp) QTimer::singleShot(0, window, host.afterStartUp);
}

}  // namespace

void runStartUp(AppHost host, StartupServices services) {
  CrashLogger* logger = services.crashLogger ? services.crashLogger : &CrashLogger::instance();
  // Every uncaught error of a task of the program ends in the crash log (on
  // the console until the logger has opened its file).
  ErrorHooks::setZoneSink(
      [logger](std::exception_ptr error, const QString& stack) { logger->recordZoneError(error, stack); });
  runAndForget(startUpOrShowFailure(std::move(host), std::move(services), logger));
}

void appMain(AppHost host) { runStartUp(host, {}); }

void endSession(QMainWindow* window) {
  writeHeldWork();
  TidewickApp::closeWithoutAsking(window);
}

int programExitStatus(int loopStatus) { return startUpFailed ? kStartupFailedExitStatus : loopStatus; }

}  // namespace tw
