// Opening the program's database: create, upgrade, newer files, the module
// tables' ensure step, failures, and the migration runner's rules.

#include "core/database/app_database.h"
#include "core/database/base_schema.h"
#include "core/database/migration_runner.h"
#include "database_legacy_files.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace tw;

namespace {

// A module with a marker and one more table that records every call into a
// shared log, and fails on request.
class RecordingModule final : public DatabaseModule {
 public:
  RecordingModule(QString prefix, QStringList* log) : prefix_(std::move(prefix)), log_(log) {}

  QString markerTable() const override { return prefix_ + QStringLiteral("_marker"); }
  void onCreate(SqliteDatabase& db) override {
    *log_ << prefix_ + QStringLiteral(".onCreate");
    // The other table first, so a failure afterwards leaves a half-created module.
    db.execute(QStringLiteral("CREATE TABLE %1_items (id INTEGER PRIMARY KEY, job_id INTEGER NOT NULL "
                              "REFERENCES jobs(id) ON DELETE CASCADE)")
                   .arg(prefix_));
    if (failCreate) throw std::runtime_error(prefix_.toStdString() + " create failed");
    db.execute(QStringLiteral("CREATE TABLE %1 (job_id INTEGER PRIMARY KEY)").arg(markerTable()));
  }
  void onUpgrade(SqliteDatabase& db, int oldVersion) override {
    *log_ << QStringLiteral("%1.onUpgrade(%2) cloud_hash=%3")
                 .arg(prefix_)
                 .arg(oldVersion)
                 .arg(db.tableColumns(QStringLiteral("jobs")).contains(QStringLiteral("cloud_hash"))
                          ? QStringLiteral("yes")
                          : QStringLiteral("no"));
  }

  bool failCreate = false;

 private:
  QString prefix_;
  QStringList* log_;
};

// The call log as one line, so a failure prints readably.
std::string calls(const QStringList& log) { return log.join(QStringLiteral("; ")).toStdString(); }

class AppDatabaseTest : public tw::test::TidewickTest {
 protected:
  QString dbPath() const { return env.scratchDir() + QStringLiteral("/app.db"); }

  // A fresh AppDatabase over dbPath() with modules "a" and "b".
  std::unique_ptr<AppDatabase> makeApp() {
    auto app = std::make_unique<AppDatabase>(dbPath());
    a = std::make_shared<RecordingModule>(QStringLiteral("a"), &log);
    b = std::make_shared<RecordingModule>(QStringLiteral("b"), &log);
    app->registerModule(a);
    app->registerModule(b);
    return app;
  }

  int storedVersion() { return SqliteDatabase::open(dbPath())->userVersion(); }

  QStringList log;
  std::shared_ptr<RecordingModule> a;
  std::shared_ptr<RecordingModule> b;
};

TEST_F(AppDatabaseTest, DatabaseBeforeInitializeIsAStateError) {
  AppDatabase app(dbPath());
  EXPECT_FALSE(app.isOpen());
  try {
    app.database();
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
  }
}

TEST_F(AppDatabaseTest, DefaultFileLivesInTheDocumentsFolder) {
  AppDatabase app;
  EXPECT_EQ(app.filePath(), env.path(QStringLiteral("tidewick_desktop.db")));
  app.initialize();
  EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("tidewick_desktop.db"))));
}

// Write-ahead logging keeps one synced write per commit (instead of a
// rollback journal's several) without giving up durability; a commit is in the
// file for any later connection, also while the writer is still open.
TEST_F(AppDatabaseTest, TheFileUsesWriteAheadLoggingAndCommitsReachOtherConnections) {
  auto app = makeApp();
  app->initialize();
  const auto mode = app->database().queryFirst(QStringLiteral("PRAGMA journal_mode"));
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->asText(QStringLiteral("journal_mode")), QStringLiteral("wal"));
  const auto synced = app->database().queryFirst(QStringLiteral("PRAGMA synchronous"));
  ASSERT_TRUE(synced);
  EXPECT_EQ(synced->asInt(QStringLiteral("synchronous")), 2) << "every commit stays synced (FULL)";

  app->database().execute(QStringLiteral("CREATE TABLE kept (v TEXT)"));
  app->database().execute(QStringLiteral("INSERT INTO kept VALUES ('one')"));
  {
    std::unique_ptr<SqliteDatabase> reader = SqliteDatabase::open(dbPath());
    EXPECT_EQ(reader->queryFirst(QStringLiteral("SELECT v FROM kept"))->asText(QStringLiteral("v")),
              QStringLiteral("one"));
  }
  app.reset();
  EXPECT_FALSE(QFile::exists(dbPath() + QStringLiteral("-wal"))) << "closing folds the log back into the file";
  std::unique_ptr<SqliteDatabase> reopened = SqliteDatabase::open(dbPath());
  EXPECT_EQ(reopened->queryFirst(QStringLiteral("SELECT count(*) AS n FROM kept"))->asInt(QStringLiteral("n")), 1);
}

TEST_F(AppDatabaseTest, FreshFileCreatesEverythingOnceAndSecondCallDoesNothing) {
  auto app = makeApp();
  app->initialize();
  EXPECT_EQ(calls(log), calls({QStringLiteral("a.onCreate"), QStringLiteral("b.onCreate")}));
  EXPECT_EQ(app->database().userVersion(), 41);
  SqliteDatabase* first = &app->database();
  app->initialize();
  EXPECT_EQ(&app->database(), first);
  EXPECT_EQ(log.size(), 2);

  // Reopening a current file runs no create, upgrade or ensure work.
  log.clear();
  auto again = makeApp();
  again->initialize();
  EXPECT_EQ(calls(log), "");
}

TEST_F(AppDatabaseTest, OlderFileRunsMigrationsThenEachModuleUpgradeThenTheEnsureStep) {
  tw::test::writeLegacyDatabase(dbPath(), 37, 3);
  auto app = makeApp();
  app->initialize();
  // Migrations come first (cloud_hash exists), then the modules in list order;
  // the seeded file had no module tables, so the ensure step creates them.
  EXPECT_EQ(calls(log),
            calls({QStringLiteral("a.onUpgrade(37) cloud_hash=yes"), QStringLiteral("b.onUpgrade(37) cloud_hash=yes"),
                   QStringLiteral("a.onCreate"), QStringLiteral("b.onCreate")}));
  EXPECT_EQ(storedVersion(), 41);
}

TEST_F(AppDatabaseTest, MissingMarkerTableRecreatesOnlyThatModule) {
  makeApp()->initialize();
  {
    auto raw = SqliteDatabase::open(dbPath());
    raw->execute(QStringLiteral("DROP TABLE b_marker"));
    raw->execute(QStringLiteral("DROP TABLE b_items"));
  }
  log.clear();
  auto app = makeApp();
  app->initialize();
  EXPECT_EQ(calls(log), calls({QStringLiteral("b.onCreate")}));
  EXPECT_TRUE(app->database().tableExists(QStringLiteral("b_marker")));
  EXPECT_TRUE(app->database().tableExists(QStringLiteral("b_items")));
  EXPECT_EQ(app->database().userVersion(), 41);
}

TEST_F(AppDatabaseTest, NewerFileIsLeftAsItIsAndMarkedCurrent) {
  makeApp()->initialize();
  QStringList before;
  {
    auto raw = SqliteDatabase::open(dbPath());
    raw->setUserVersion(42);
    for (const DbRow& r : raw->query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"))) {
      before << r.asText(QStringLiteral("name")).value_or(QString()) + QLatin1Char('|') +
                    r.asText(QStringLiteral("sql")).value_or(QString());
    }
  }
  log.clear();
  auto app = makeApp();
  app->initialize();
  EXPECT_EQ(calls(log), "");
  QStringList after;
  for (const DbRow& r :
       app->database().query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"))) {
    after << r.asText(QStringLiteral("name")).value_or(QString()) + QLatin1Char('|') +
                 r.asText(QStringLiteral("sql")).value_or(QString());
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(app->database().userVersion(), 41);
}

TEST_F(AppDatabaseTest, FailedCreateRollsBackAndHoldsNoDatabase) {
  auto app = makeApp();
  b->failCreate = true;
  EXPECT_THROW(app->initialize(), std::runtime_error);
  EXPECT_FALSE(app->isOpen());
  auto raw = SqliteDatabase::open(dbPath());
  EXPECT_EQ(raw->userVersion(), 0);
  EXPECT_FALSE(raw->tableExists(QStringLiteral("jobs")));
  EXPECT_FALSE(raw->tableExists(QStringLiteral("a_marker")));
}

TEST_F(AppDatabaseTest, FailedUpgradeLeavesTheFileAsItWas) {
  // A version-24 file that already has vessel_details: migration 25 fails.
  tw::test::writeLegacyDatabase(dbPath(), 24, 2);
  {
    auto raw = SqliteDatabase::open(dbPath());
    tw::test::createLegacyVesselDetails(*raw);
  }
  auto app = makeApp();
  EXPECT_THROW(app->initialize(), DatabaseError);
  EXPECT_FALSE(app->isOpen());
  auto raw = SqliteDatabase::open(dbPath());
  EXPECT_EQ(raw->userVersion(), 24);
  EXPECT_FALSE(raw->tableColumns(QStringLiteral("jobs")).contains(QStringLiteral("job_uuid")));
  EXPECT_FALSE(raw->tableExists(QStringLiteral("sync_dirty")));
}

TEST_F(AppDatabaseTest, HalfCreatedModuleInTheEnsureStepIsUndoneAndRetriedNextStart) {
  makeApp()->initialize();
  {
    auto raw = SqliteDatabase::open(dbPath());
    raw->execute(QStringLiteral("DROP TABLE a_marker"));
    raw->execute(QStringLiteral("DROP TABLE a_items"));
  }
  auto failing = makeApp();
  a->failCreate = true;
  EXPECT_THROW(failing->initialize(), std::runtime_error);
  // The database stays open; the modules after the failing one are not visited.
  EXPECT_TRUE(failing->isOpen());
  EXPECT_FALSE(failing->database().tableExists(QStringLiteral("a_items")));
  failing.reset();

  log.clear();
  auto next = makeApp();
  next->initialize();
  EXPECT_EQ(calls(log), calls({QStringLiteral("a.onCreate")}));
  EXPECT_TRUE(next->database().tableExists(QStringLiteral("a_marker")));
}

// ------------------------------------------------------------ migration runner

class MigrationRunnerTest : public tw::test::TidewickTest {
 protected:
  void SetUp() override { db = SqliteDatabase::open(env.scratchDir() + QStringLiteral("/m.db")); }

  std::vector<Migration> recording(std::initializer_list<int> versions) {
    std::vector<Migration> list;
    for (int v : versions) list.push_back({v, [this, v](SqliteDatabase&) { ran.push_back(v); }});
    return list;
  }

  std::unique_ptr<SqliteDatabase> db;
  std::vector<int> ran;
};

TEST_F(MigrationRunnerTest, RunsTheVersionsAboveOldUpToNewInOrder) {
  struct Case {
    int oldVersion;
    int newVersion;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {24, 39, {25, 33, 38, 39}},
      {39, 39, {}},
      {25, 38, {33, 38}},
      {0, 100, {24, 25, 33, 38, 39, 40}},
  };
  for (const Case& c : cases) {
    ran.clear();
    MigrationRunner::applyUpgrade(*db, c.oldVersion, c.newVersion, recording({39, 25, 40, 38, 24, 33}));
    EXPECT_EQ(ran, c.expected) << c.oldVersion << " -> " << c.newVersion;
  }
}

TEST_F(MigrationRunnerTest, TheBuiltInListIs25_33_38_39_40_41) {
  std::vector<int> versions;
  for (const Migration& m : BaseSchema::migrations()) versions.push_back(m.version);
  EXPECT_EQ(versions, (std::vector<int>{25, 33, 38, 39, 40, 41}));

  // On a version-24 file the real steps run in that order (33 needs 25's table).
  const QString path = env.scratchDir() + QStringLiteral("/v24.db");
  tw::test::writeLegacyDatabase(path, 24, 3);
  auto v24 = SqliteDatabase::open(path);
  MigrationRunner::applyUpgrade(*v24, 24, 41);
  EXPECT_EQ(v24->tableColumns(QStringLiteral("vessel_details")).size(), 21);
  EXPECT_EQ(v24->tableColumns(QStringLiteral("jobs")).size(), 22);
  EXPECT_EQ(v24->tableColumns(QStringLiteral("sync_pending_deletes")).size(), 4);
  EXPECT_TRUE(v24->tableExists(QStringLiteral("sync_upload_attempts")));
  EXPECT_TRUE(v24->tableExists(QStringLiteral("sync_sent_deletes")));
}

TEST_F(MigrationRunnerTest, RefusesDowngradesAndDuplicateVersions) {
  try {
    MigrationRunner::applyUpgrade(*db, 39, 24, recording({25}));
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "MigrationRunner.applyUpgrade does not handle downgrades (old=39, new=24).");
  }
  try {
    MigrationRunner::applyUpgrade(*db, 24, 39, recording({38, 25, 33, 25}));
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Duplicate migration version 25.");
  }
  EXPECT_TRUE(ran.empty());
}

}  // namespace
