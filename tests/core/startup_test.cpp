// Start-up as a whole: the window, the licence entry, the crash log, module
// registration, the database, sync, the shell on "/splash" and the update
// check once the first page after the splash is drawn; and a database that
// cannot open.

#include "app/startup_failure_page.h"
#include "core/async/after_start_up.h"
#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/database/write_failure.h"
#include "core/logging/crash_logger.h"
#include "core/modules/module_registry.h"
#include "crash_logger_fixture.h"
#include "features/hub/hub_controller.h"
#include "features/hub/hub_screen.h"
#include "features/hub/module_card.h"
#include "hub_test_modules.h"
#include "main_desktop.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/stowage/stowage_manifest.h"
#include "modules/tools/tools_manifest.h"
#include "mount_sandbox.h"
#include "platform/window_control.h"
#include "screen_shots.h"
#include "shell/licence_registry.h"
#include "shell/route_events.h"
#include "shell_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPromise>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

namespace tw::test {
namespace {

// Window control over a real main window, so that it is shown and painted.
class TestWindowControl final : public WindowControl {
 public:
  explicit TestWindowControl(QMainWindow* window) : window_(window) {}
  QCoro::Task<> ensureInitialized() override { co_return; }
  void setSize(QSize size) override { window_->resize(size); }
  void setMinimumSize(QSize size) override { window_->setMinimumSize(size); }
  void setGeometry(QRect frame) override { window_->setGeometry(frame); }
  void setTitle(const QString& title) override { window_->setWindowTitle(title); }
  void show() override { window_->show(); }
  void focus() override { window_->activateWindow(); }
  QRect geometry() const override { return window_->geometry(); }
  QString title() const override { return window_->windowTitle(); }
  bool isVisible() const override { return window_->isVisible(); }

 private:
  QMainWindow* window_;
};

// Records the screens the navigator places, in order.
class PlacedScreens final : public QObject {
 public:
  PlacedScreens() { qApp->installEventFilter(this); }
  ~PlacedScreens() override { qApp->removeEventFilter(this); }
  QStringList names;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == routeAttachedEventType()) names << watched->objectName();
    return false;
  }
};

// A database module counting its creations.
class CountingModule final : public DatabaseModule {
 public:
  explicit CountingModule(int* created) : created_(created) {}
  QString markerTable() const override { return QStringLiteral("counting_marker"); }
  void onCreate(SqliteDatabase& db) override {
    ++*created_;
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS counting_marker (id INTEGER PRIMARY KEY)"));
  }
  void onUpgrade(SqliteDatabase&, int) override {}

 private:
  int* created_;
};

class StartupTest : public TidewickTest {
 protected:
  StartupServices services() {
    StartupServices s;
    s.window = std::make_shared<TestWindowControl>(&window);
    s.screens = env.platform().screenInfo;
    s.licences = &licences;
    s.crashLogger = &logger;
    s.registry = &registry;
    s.database = &database;
    s.startSync = [this]() -> QCoro::Task<> {
      ++syncStarts;
      return [](bool open, bool* seenOpen) -> QCoro::Task<> {
        *seenOpen = open;
        co_return;
      }(database.isOpen(), &syncSawOpenDatabase);
    };
    s.checkForUpdates = [this] {
      ++updateChecks;
      auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
      const Route* top = app ? app->navigator().currentRoute() : nullptr;
      routeAtUpdateCheck = top ? top->name() : QString();
      cardsDrawnAtUpdateCheck = paints.count;
    };
    s.afterStart = &afterStart;
    return s;
  }

  QStringList crashLogs() const {
    return QDir(env.path(QStringLiteral("logs"))).entryList({QStringLiteral("crash_*.log")}, QDir::Files);
  }
  QString crashLogText() const {
    QString text;
    for (const QString& name : crashLogs()) {
      QFile f(env.path(QStringLiteral("logs/") + name));
      if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
    }
    return text;
  }

  // The program's database as start-up makes it, closed cleanly.
  QString createProgramDatabase() {
    const QString path = env.path(QStringLiteral("tidewick_desktop.db"));
    AppDatabase created(path);
    registerProgramDatabaseModules(created);
    created.initialize();
    return path;
  }

  // Starts up to the hub and finds the read-only line above it.
  void expectReadOnlyStart(const QString& shotName) {
    const QString path = env.path(QStringLiteral("tidewick_desktop.db"));
    runStartUp(AppHost{&window}, services());
    ASSERT_TRUE(waitUntil([&] {
      auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
      return app && app->navigator().currentRoute() && app->navigator().currentRoute()->name() == QStringLiteral("/");
    })) << "no hub";
    auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
    EXPECT_TRUE(database.database().isReadOnly());
    auto* banner = app->findChild<QLabel*>(QStringLiteral("statusBannerLabel"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), QStringLiteral("The database is read-only — changes cannot be saved. Database file: ") +
                                  QDir::toNativeSeparators(path));
    EXPECT_LT(banner->mapTo(&window, QPoint(0, 0)).y(),
              app->navigator().currentRoute()->widget()->mapTo(&window, QPoint(0, 0)).y())
        << "above the page";
    if (!shotName.isEmpty()) saveScreenShots(&window, shotName);
  }

  // Declared before the window: the shell reads them until it closes.
  ModuleRegistry registry;
  AppDatabase database;
  LicenceRegistry licences;
  CrashLogger logger;
  int syncStarts = 0;
  bool syncSawOpenDatabase = false;
  int updateChecks = 0;
  QString routeAtUpdateCheck;
  int cardsDrawnAtUpdateCheck = 0;
  ModuleCardPaints paints;
  AfterStartUp afterStart;
  QMainWindow window;
};

TEST_F(StartupTest, RunsEveryStepInOrderAndEndsOnTheHubBehindTheSplash) {
  auto& screens = *env.platform().screenInfo;
  screens.screens = {DisplayInfo{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true},
                     DisplayInfo{QRect(1920, 0, 1680, 1050), QRect(1920, 0, 1680, 1050), false}};
  screens.cursor = QPoint(2600, 400);

  int duplicateCreates = 0;
  StartupServices s = services();
  s.manifests = [&duplicateCreates](AppDatabase& db) {
    ModuleManifest duplicate = toolsManifest();
    duplicate.title = QStringLiteral("Second tools");
    duplicate.databaseModule = std::make_shared<CountingModule>(&duplicateCreates);
    return QList<ModuleManifest>{draftSurveyManifest(db), stowageManifest(db), toolsManifest(), duplicate};
  };
  // Only the descriptions' own database modules, so the count below is theirs.
  s.databaseModules = [] { return std::vector<std::shared_ptr<DatabaseModule>>{}; };
  PlacedScreens placed;
  // The host's own work for after start-up (the window icon) waits for the
  // hub's cards as the update check does, and comes before it.
  AppHost host{&window};
  int hostWorkRuns = 0;
  int cardsDrawnAtHostWork = 0;
  int updateChecksAtHostWork = -1;
  host.afterStartUp = [&] {
    ++hostWorkRuns;
    cardsDrawnAtHostWork = paints.count;
    updateChecksAtHostWork = updateChecks;
  };
  runStartUp(host, s);

  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
  auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
  ASSERT_TRUE(app);
  EXPECT_TRUE(app->statusBanner().isEmpty()) << "a database that can be written has no line across the window";

  // The window.
  EXPECT_EQ(window.geometry(), QRect(1920 + 200, 115, 1280, 820));
  EXPECT_EQ(window.minimumSize(), QSize(1000, 700));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Tidewick"));
  ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));

  // Registration, database, sync.
  ASSERT_EQ(registry.manifests().size(), 3u);
  EXPECT_EQ(registry.manifests()[2].title, QStringLiteral("Tools")) << "the first registration of an id wins";
  EXPECT_EQ(database.modules().size(), 3u) << "the skipped description's database module is still added";
  EXPECT_EQ(duplicateCreates, 1);
  EXPECT_TRUE(database.isOpen());
  EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("tidewick_desktop.db"))));
  EXPECT_EQ(syncStarts, 1);
  EXPECT_TRUE(syncSawOpenDatabase);
  EXPECT_TRUE(logger.isInitialised());

  // The licence entry, read only when the list is read.
  ASSERT_EQ(licences.count(), 1);
  EXPECT_EQ(licences.packagesAt(0), QStringList{QStringLiteral("searoute")});
  EXPECT_FALSE(licences.entries()[0].text.trimmed().isEmpty());

  // The splash gives way to the hub, which lists the three modules without
  // status lines (no jobs yet); the update check ran once, after the hub's
  // cards were drawn.
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_EQ(placed.names, (QStringList{QStringLiteral("splashScreen"), QStringLiteral("inspectionHubScreen")}));
  auto* hub = qobject_cast<InspectionHubScreen*>(app->navigator().currentRoute()->widget());
  ASSERT_TRUE(hub);
  ASSERT_TRUE(waitUntil([&] { return hub->controller()->completedLoads() >= 1; }));
  const QList<ModuleCard*> cards = hub->cards();
  ASSERT_EQ(cards.size(), 3);
  for (ModuleCard* card : cards) EXPECT_TRUE(card->badgeLabel()->isHidden()) << card->objectName().toStdString();
  ASSERT_TRUE(waitUntil([&] { return updateChecks == 1; }));
  processEvents(5);
  EXPECT_EQ(updateChecks, 1);
  EXPECT_TRUE(afterStart.isFinished());
  EXPECT_EQ(routeAtUpdateCheck, QStringLiteral("/"));
  EXPECT_GT(cardsDrawnAtUpdateCheck, 0) << "the update check waits until the hub has been drawn";
  EXPECT_EQ(hostWorkRuns, 1);
  EXPECT_GT(cardsDrawnAtHostWork, 0) << "the host's work waits until the hub has been drawn";
  EXPECT_EQ(updateChecksAtHostWork, 0);
  EXPECT_TRUE(crashLogs().isEmpty()) << crashLogText().toStdString();
}

TEST_F(StartupTest, TheDatabaseOpensWhileTheFontsLoadAndTheWindowShowsOnlyOnceTheyHave) {
  QPromise<void> fonts;
  fonts.start();
  AppHost host{&window};
  host.fontsLoaded = fonts.future();
  runStartUp(host, services());

  // The steps that draw no text go on: the crash log, the database, sync.
  ASSERT_TRUE(waitUntil([&] { return syncStarts == 1; }));
  processEvents(5);
  EXPECT_TRUE(database.isOpen());
  EXPECT_TRUE(logger.isInitialised());
  EXPECT_FALSE(window.isVisible()) << "shown before the fonts were loaded";
  EXPECT_EQ(window.centralWidget(), nullptr) << "the shell was built before the window was shown";

  // Then the window shows, and the shell opens in it on the splash and the hub.
  fonts.finish();
  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
  EXPECT_TRUE(window.isVisible());
  auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
  ASSERT_TRUE(app);
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_TRUE(crashLogs().isEmpty()) << crashLogText().toStdString();
}

TEST_F(StartupTest, BadgesCountTheActiveJobsOfEachModule) {
  runStartUp(AppHost{&window}, services());
  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr && database.isOpen(); }));
  auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames() == QStringList{QStringLiteral("/")}; }));
  auto* hub = qobject_cast<InspectionHubScreen*>(app->navigator().currentRoute()->widget());
  ASSERT_TRUE(hub);

  auto addJobs = [&](const QString& cargoType, const QString& status, int count) {
    for (int i = 0; i < count; ++i) {
      database.database().execute(
          QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)"),
          {QStringLiteral("Job"), QStringLiteral("2024-05-01"), cargoType, QStringLiteral("data"), status,
           QStringLiteral("2024-05-01T16:05:00.000Z"), QStringLiteral("2024-05-01T16:05:00.000Z")});
    }
  };
  auto badge = [&](const char* card) -> std::optional<QString> {
    auto* c = hub->findChild<ModuleCard*>(QString::fromLatin1(card));
    if (!c || c->badgeLabel()->isHidden()) return std::nullopt;
    return c->badgeLabel()->text();
  };
  auto returnToHub = [&] {
    const int loads = hub->controller()->completedLoads();
    app->navigator().pushNamed(QStringLiteral("/settings"));
    app->navigator().pop();
    ASSERT_TRUE(waitUntil([&] { return hub->controller()->completedLoads() > loads; }));
  };

  addJobs(QStringLiteral("draft_survey"), QStringLiteral("active"), 1);
  addJobs(QStringLiteral("stowage"), QStringLiteral("completed"), 2);
  returnToHub();
  EXPECT_EQ(badge("draftSurveyCard"), QStringLiteral("1 active job"));
  EXPECT_EQ(badge("stowagePlanCard"), std::nullopt) << "no line for 0 active jobs";
  EXPECT_EQ(badge("toolsCard"), std::nullopt);

  addJobs(QStringLiteral("draft_survey"), QStringLiteral("active"), 2);
  addJobs(QStringLiteral("stowage"), QStringLiteral("active"), 3);
  returnToHub();
  EXPECT_EQ(badge("draftSurveyCard"), QStringLiteral("3 active jobs"));
  EXPECT_EQ(badge("stowagePlanCard"), QStringLiteral("3 active jobs"));
  EXPECT_EQ(badge("toolsCard"), std::nullopt);

  // A card opens its module under its route; modules without screens yet
  // show a placeholder.
  QTest::mouseClick(hub->findChild<ModuleCard*>(QStringLiteral("toolsCard")), Qt::LeftButton);
  EXPECT_EQ(app->navigator().currentRoute()->name(), QStringLiteral("/tools"));
}

TEST_F(StartupTest, ADatabaseThatCannotOpenWritesOneZoneErrorAndShowsTheFailurePage) {
  ASSERT_TRUE(QDir(env.documentsDir()).mkdir(QStringLiteral("tidewick_desktop.db")));
  // The host's own work for after start-up (the window icon) runs once the
  // failure page shows.
  AppHost host{&window};
  QWidget* pageAtHostWork = nullptr;
  int hostWorkRuns = 0;
  host.afterStartUp = [&] {
    ++hostWorkRuns;
    pageAtHostWork = window.centralWidget();
  };
  runStartUp(host, services());
  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return hostWorkRuns > 0; }));
  processEvents(20);
  EXPECT_EQ(hostWorkRuns, 1);
  EXPECT_NE(qobject_cast<StartupFailurePage*>(pageAtHostWork), nullptr);

  const QString log = crashLogText();
  EXPECT_EQ(log.count(QStringLiteral("Type: ")), 1) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Type: ZoneError")), 1);
  ASSERT_EQ(crashLogs().size(), 1);
  EXPECT_FALSE(database.isOpen());
  EXPECT_EQ(syncStarts, 0);
  EXPECT_EQ(updateChecks, 0);
  EXPECT_FALSE(afterStart.isFinished()) << "nothing queued for after start-up runs";
  EXPECT_TRUE(window.isVisible()) << "the window itself was shown";
  EXPECT_EQ(registry.manifests().size(), 3u) << "registration ran before the database";

  // No shell: a page says what happened, why, and where the crash log is.
  auto* page = qobject_cast<StartupFailurePage*>(window.centralWidget());
  ASSERT_NE(page, nullptr) << "no shell, no hub";
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("failureTitleLabel"))->text(), "Tidewick could not start");
  // In plain words, naming the file; the database's own words below.
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("failureReasonLabel"))->text(),
            QStringLiteral("The database file at %1 could not be opened.")
                .arg(QDir::toNativeSeparators(env.path(QStringLiteral("tidewick_desktop.db")))));
  const QString detail = page->findChild<QLabel*>(QStringLiteral("failureErrorLabel"))->text();
  ASSERT_TRUE(detail.startsWith(QStringLiteral("Details: ")));
  const QString sentence = detail.mid(9);
  EXPECT_FALSE(sentence.isEmpty());
  EXPECT_TRUE(log.contains(sentence)) << sentence.toStdString();
  const QString logPath = env.path(QStringLiteral("logs/") + crashLogs().first());
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("failureLogPathLabel"))->text().contains(logPath));
  saveScreenShots(page, QStringLiteral("startup_failure"));
  auto* quit = page->findChild<QPushButton*>(QStringLiteral("quitButton"));
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->text(), "Quit");
  QTest::mouseClick(quit, Qt::LeftButton);
  EXPECT_FALSE(window.isVisible()) << "Quit closes the program's one window";
  EXPECT_EQ(programExitStatus(0), kStartupFailedExitStatus) << "and the program ends with a failure status";
}

// A database the program may read but not write (its file read-only, for
// root too): start-up says so across the window before any save can fail, and
// the hub shows as usual. A database that can be written shows no such line.
TEST_F(StartupTest, AReadOnlyDatabaseIsSaidAcrossTheWindowAtStartUp) {
  TW_IN_MOUNT_SANDBOX();
  const QString path = createProgramDatabase();
  MountSandbox::makeReadOnly(path);
  expectReadOnlyStart(QStringLiteral("startup_read_only_database"));
}

// The whole documents folder read-only (a mount), after a clean close: no
// -wal or -shm file beside the database, and none can be made. It opens
// read-only all the same, with the same line, and every edit is refused.
TEST_F(StartupTest, ADatabaseInAReadOnlyFolderWithoutItsLogFilesOpensReadOnly) {
  TW_IN_MOUNT_SANDBOX();
  const QString path = createProgramDatabase();
  ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
  ASSERT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
  MountSandbox::makeReadOnly(env.documentsDir());
  expectReadOnlyStart(QString());
  EXPECT_TRUE(database.database().tableExists(QStringLiteral("jobs"))) << "the file is read";
  try {
    database.database().execute(QStringLiteral("UPDATE jobs SET name = name"));
    ADD_FAILURE() << "an edit was taken";
  } catch (...) {
    EXPECT_EQ(writeFailureReason(std::current_exception()), QStringLiteral("the database is read-only."));
  }
  EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

// The same read-only folder after a crash: the write-ahead log beside the
// database holds changes the file alone lacks (here the table itself), and
// without a -shm file SQLite cannot read it there. The file is refused rather
// than shown as it stood before those changes.
TEST_F(StartupTest, ADatabaseWhoseCrashLogCannotBeReadInAReadOnlyFolderIsNotShownWithoutIt) {
  TW_IN_MOUNT_SANDBOX();
  const QString folder = env.documentsDir() + QStringLiteral("/crashed");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString live = env.documentsDir() + QStringLiteral("/live.db");
  std::unique_ptr<SqliteDatabase> writer = SqliteDatabase::open(live);
  writer->useWriteAheadLog();
  writer->query(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
  writer->execute(QStringLiteral("CREATE TABLE kept (x INTEGER)"));
  writer->execute(QStringLiteral("INSERT INTO kept VALUES (1)"));
  // Copied while the writer still holds them, as a crash leaves them.
  const QString path = folder + QStringLiteral("/tidewick_desktop.db");
  ASSERT_TRUE(QFile::copy(live, path));
  ASSERT_TRUE(QFile::copy(live + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
  ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
  MountSandbox::makeReadOnly(folder);
  EXPECT_THROW(SqliteDatabase::open(path), DatabaseError);
}

// A tool killed in the middle of a change to the database in rollback-journal
// mode (a child process, SIGKILL): the file holds part of the change and the
// hot "-journal" beside it what the file held before. On a read-only folder
// the journal cannot be played back, and the file alone would show the
// change as made; start-up refuses it in words. Writable again, the change is
// undone and the committed rows show.
TEST_F(StartupTest, ADatabaseWithAnUnfinishedChangeInItsJournalIsRefusedOnAReadOnlyFolder) {
  TW_IN_MOUNT_SANDBOX();
  const QString path = env.path(QStringLiteral("tidewick_desktop.db"));
  const QString ready = env.scratchDir() + QStringLiteral("/writer_ready");
  QProcess writer;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TIDEWICK_JOURNAL_CHILD_DB"), path);
  environment.insert(QStringLiteral("TIDEWICK_JOURNAL_CHILD_READY"), ready);
  writer.setProcessEnvironment(environment);
  writer.setProcessChannelMode(QProcess::MergedChannels);
  writer.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=StartupJournalChild.DISABLED_DiesMidChange"),
                QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(writer.waitForStarted(30000));
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(ready); }, std::chrono::seconds(60)))
      << writer.readAll().toStdString();
  writer.kill();  // SIGKILL in the middle of the change
  ASSERT_TRUE(writer.waitForFinished(30000));
  QFile journal(path + QStringLiteral("-journal"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  ASSERT_EQ(journal.read(8).toHex(), QByteArray("d9d505f920a163d7")) << "a hot journal";
  journal.close();

  MountSandbox::makeReadOnly(env.documentsDir());
  EXPECT_THROW(SqliteDatabase::open(path), DatabaseError);
  runStartUp(AppHost{&window}, services());
  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
  auto* page = qobject_cast<StartupFailurePage*>(window.centralWidget());
  ASSERT_NE(page, nullptr) << "the database was opened";
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("failureReasonLabel"))->text(),
            QStringLiteral("The database file at %1 could not be opened.").arg(QDir::toNativeSeparators(path)));
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("failureErrorLabel"))
                  ->text()
                  .contains(QStringLiteral("a change to it that was never completed is in its -journal file")));
  EXPECT_FALSE(database.isOpen());

  MountSandbox::makeWritableAgain(env.documentsDir());
  std::unique_ptr<SqliteDatabase> reopened = SqliteDatabase::open(path);
  QStringList names;
  for (const DbRow& row : reopened->query(QStringLiteral("SELECT name FROM kept ORDER BY rowid"))) {
    names << row.asText(QStringLiteral("name")).value_or(QString());
  }
  EXPECT_EQ(names, QStringList{QStringLiteral("Alpha Committed")});
}

// Routes handed over by later starts of the program: one that arrives before
// the shell is attached waits for the hub, one that arrives later opens over
// whatever shows.
TEST_F(StartupTest, RoutesAskedForByLaterStartsOpenOnceTheHubHasShown) {
  openRequestedRoute(&window, QStringLiteral("/debug/logs"));
  runStartUp(AppHost{&window}, services());
  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
  auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames().size() == 2; }));
  EXPECT_EQ(app->navigator().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/debug/logs")}));

  openRequestedRoute(&window, QStringLiteral("/settings"));
  EXPECT_EQ(app->navigator().routeNames(),
            (QStringList{QStringLiteral("/"), QStringLiteral("/debug/logs"), QStringLiteral("/settings")}));
}

// A route that cannot open by its name alone (it needs what only a screen of
// the program passes: "/guide" the guide to show, "/draft-survey/job" the
// job, "/hold-condition/area" the area), asked for at start or by a later
// start: a line on the console and a notice, no uncaught error, no page left
// waiting, and the page under it stays on top. A name that is no route,
// handed over by a later start, is said in the window too.
TEST_F(StartupTest, ARouteThatCannotOpenByNameIsALoggedLineAndANotice) {
  ConsoleCapture console;
  runStartUp(AppHost{&window, QStringLiteral("/draft-survey/job")}, services());
  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
  auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
  ASSERT_NE(app, nullptr);
  const auto noticeShown = [&](const QString& text) {
    return waitUntil([&] {
      const std::optional<Notice> shown = app->notices().currentNotice();
      return shown && shown->text == text;
    });
  };
  EXPECT_TRUE(
      noticeShown(QStringLiteral("Couldn't open /draft-survey/job — it opens only from a screen of the program.")));
  EXPECT_EQ(app->navigator().routeNames(), QStringList{QStringLiteral("/")});
  saveScreenShots(&window, QStringLiteral("startup_route_cannot_open"));
  EXPECT_TRUE(
      console.text().contains(QStringLiteral("[Shell] cannot open /draft-survey/job: The route "
                                             "\"/draft-survey/job\" needs arguments that only a screen of "
                                             "the program passes")))
      << console.text().toStdString();

  app->notices().hideCurrent();
  openRequestedRoute(&window, QStringLiteral("/settings"));
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames().size() == 2; }));
  const QStringList onTop{QStringLiteral("/"), QStringLiteral("/settings")};
  struct Handed {
    const char* name;
    const char* notice;
    const char* console;
  };
  const Handed handed[] = {
      {"/guide", "Couldn't open /guide — it opens only from a screen of the program.", "[Shell] cannot open /guide: "},
      {"/hold-condition/area", "Couldn't open /hold-condition/area — it opens only from a screen of the program.",
       "[Shell] cannot open /hold-condition/area: "},
      {"/stowage/setup", "Couldn't open /stowage/setup — it opens only from a screen of the program.",
       "[Shell] cannot open /stowage/setup: "},
      {"/nowhere", "Couldn't open /nowhere — Tidewick has no screen of that name.", "Unknown route: /nowhere"},
  };
  for (const Handed& h : handed) {
    app->notices().hideCurrent();
    openRequestedRoute(&window, QString::fromUtf8(h.name));
    EXPECT_TRUE(noticeShown(QString::fromUtf8(h.notice))) << h.name;
    EXPECT_EQ(app->navigator().routeNames(), onTop) << h.name;
    EXPECT_TRUE(console.text().contains(QString::fromUtf8(h.console))) << h.name << console.text().toStdString();
  }
}

TEST(OpenRouteArgument, ReadsTheNameAfterTheOption) {
  EXPECT_EQ(openRouteArgument({"tidewick", "--open-route", "/debug/logs"}), "/debug/logs");
  EXPECT_EQ(openRouteArgument({"tidewick", "--open-route=/settings"}), "/settings");
  EXPECT_EQ(openRouteArgument({"tidewick", "--open-route"}), "");
  EXPECT_EQ(openRouteArgument({"tidewick"}), "");
}

// "--open-route <name>" pushes a route of the table over the hub once the
// hub shows; an unknown name says so on the console and in a notice, and
// leaves the hub.
class OpenRouteTest : public StartupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OpenRouteTest, AKnownRouteOpensOverTheHubAndAnUnknownOneIsNamedOnTheConsole) {
  const bool known = GetParam();
  const QString name = known ? QStringLiteral("/debug/logs") : QStringLiteral("/no/such/screen");
  ConsoleCapture console;
  runStartUp(AppHost{&window, name}, services());
  ASSERT_TRUE(waitUntil([&] { return window.centralWidget() != nullptr; }));
  auto* app = qobject_cast<TidewickApp*>(window.centralWidget());
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    return app->navigator().routeNames().size() == (known ? 2 : 1) &&
           app->navigator().routeNames().first() == QStringLiteral("/") && updateChecks == 1;
  }));
  processEvents(20);
  EXPECT_EQ(app->navigator().routeNames(),
            known ? (QStringList{QStringLiteral("/"), name}) : QStringList{QStringLiteral("/")});
  EXPECT_EQ(console.text().contains(QStringLiteral("Unknown route: ") + name), !known) << console.text().toStdString();
  const std::optional<Notice> notice = app->notices().currentNotice();
  EXPECT_EQ(
      notice && notice->text == QStringLiteral("Couldn't open %1 — Tidewick has no screen of that name.").arg(name),
      !known);
  // Start-up finishes with the first page drawn after the splash, the opened
  // one when it covered the hub before the hub was drawn.
  EXPECT_TRUE(afterStart.isFinished());
  EXPECT_NE(routeAtUpdateCheck, QStringLiteral("/splash"));
}

INSTANTIATE_TEST_SUITE_P(KnownAndUnknown, OpenRouteTest, ::testing::Bool());

}  // namespace
}  // namespace tw::test

// The tool's side: commits one row, then dies in the middle of a change big
// enough that part of it has reached the file (a cache of a few pages).
TEST(StartupJournalChild, DISABLED_DiesMidChange) {
  const QString path = qEnvironmentVariable("TIDEWICK_JOURNAL_CHILD_DB");
  ASSERT_FALSE(path.isEmpty());
  std::unique_ptr<tw::SqliteDatabase> db = tw::SqliteDatabase::open(path);
  db->query(QStringLiteral("PRAGMA journal_mode = DELETE"));
  db->query(QStringLiteral("PRAGMA cache_size = 4"));
  db->execute(QStringLiteral("CREATE TABLE kept (name TEXT, filler BLOB)"));
  db->execute(QStringLiteral("INSERT INTO kept (name) VALUES ('Alpha Committed')"));
  db->execute(QStringLiteral("BEGIN"));
  db->execute(QStringLiteral("INSERT INTO kept (name) VALUES ('Beta UNCOMMITTED')"));
  for (int i = 0; i < 200; ++i) {
    db->execute(QStringLiteral("INSERT INTO kept (name, filler) VALUES ('Filler', zeroblob(4000))"));
  }
  QFile ready(qEnvironmentVariable("TIDEWICK_JOURNAL_CHILD_READY"));
  ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
  ready.close();
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
