// The change-trigger helper on a fixture module: which writes mark which job
// in sync_dirty, and how installing behaves on its own and without the table.

#include "core/sync/sync_dirty_triggers.h"
#include "core/database/app_database.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

using namespace tw;

namespace {

// fx_parent rows belong to a job; fx_child rows to a parent; jobs of cargo
// type "fixture" are marked on a change of their name only.
QStringList fixtureTriggers() {
  QStringList statements;
  statements << SyncDirtyTriggers::allEvents(QStringLiteral("fx_parent"),
                                             [](const QString& row) { return row + QStringLiteral(".job_id"); });
  statements << SyncDirtyTriggers::allEvents(QStringLiteral("fx_child"), [](const QString& row) {
    return QStringLiteral("SELECT job_id FROM fx_parent WHERE id = ") + row + QStringLiteral(".parent_id");
  });
  statements << SyncDirtyTriggers::trigger(
      QStringLiteral("jobs"), TriggerEvent::Update, [](const QString& row) { return row + QStringLiteral(".id"); },
      {QStringLiteral("name")}, QStringLiteral("NEW.cargo_type = 'fixture'"));
  return statements;
}

class SyncDirtyTriggersTest : public test::TidewickTest {
 protected:
  SyncDirtyTriggersTest() : app(env.scratchDir() + QStringLiteral("/triggers.db")) {
    app.initialize();
    db().execute(QStringLiteral("CREATE TABLE fx_parent (id INTEGER PRIMARY KEY, job_id INTEGER, label TEXT)"));
    db().execute(QStringLiteral("CREATE TABLE fx_child (id INTEGER PRIMARY KEY, parent_id INTEGER, note TEXT)"));
  }

  SqliteDatabase& db() { return app.database(); }

  long long addJob(const QString& cargoType) {
    DbRow row;
    row.append(QStringLiteral("name"), QStringLiteral("Job"));
    row.append(QStringLiteral("date"), QStringLiteral("2025-03-01"));
    row.append(QStringLiteral("cargo_type"), cargoType);
    row.append(QStringLiteral("mode"), QStringLiteral("standard"));
    row.append(QStringLiteral("created_at"), QStringLiteral("2025-03-01T08:00:00.000Z"));
    row.append(QStringLiteral("updated_at"), QStringLiteral("2025-03-01T08:00:00.000Z"));
    return db().insert(QStringLiteral("jobs"), row);
  }

  QList<long long> dirtyJobs() {
    QList<long long> ids;
    for (const DbRow& row : db().query(QStringLiteral("SELECT job_id FROM sync_dirty ORDER BY job_id"))) {
      ids << *row.asInt(QStringLiteral("job_id"));
    }
    return ids;
  }

  // Trigger name -> SQL, for every trigger of the database.
  std::vector<std::pair<QString, QString>> triggers() {
    std::vector<std::pair<QString, QString>> out;
    for (const DbRow& row :
         db().query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"))) {
      out.emplace_back(*row.asText(QStringLiteral("name")), *row.asText(QStringLiteral("sql")));
    }
    return out;
  }

  AppDatabase app;
};

TEST_F(SyncDirtyTriggersTest, EachWriteMarksTheJobItBelongsTo) {
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  const long long fixtureJob = addJob(QStringLiteral("fixture"));
  const long long otherJob = addJob(QStringLiteral("other"));
  db().execute(QStringLiteral("INSERT INTO fx_parent (id, job_id, label) VALUES (10, ?, 'a'), (20, ?, 'b'), "
                              "(30, NULL, 'loose')"),
               {fixtureJob, otherJob});
  db().execute(
      QStringLiteral("INSERT INTO fx_child (id, parent_id, note) VALUES (1, 10, 'x'), (2, 20, 'y'), "
                     "(3, 99, 'orphan')"));

  struct Case {
    const char* name;
    QString sql;
    QList<long long> marked;
  };
  const std::vector<Case> cases = {
      {"ParentInsert", QStringLiteral("INSERT INTO fx_parent (id, job_id, label) VALUES (11, %1, 'c')"), {fixtureJob}},
      {"ParentUpdate", QStringLiteral("UPDATE fx_parent SET label = 'b2' WHERE id = 20"), {otherJob}},
      {"ParentDelete", QStringLiteral("DELETE FROM fx_parent WHERE id = 11"), {fixtureJob}},
      {"ParentWithoutJob", QStringLiteral("UPDATE fx_parent SET label = 'still loose' WHERE id = 30"), {}},
      {"TwoRowsOfTwoJobs",
       QStringLiteral("UPDATE fx_parent SET label = label || '!' WHERE job_id IS NOT NULL"),
       {fixtureJob, otherJob}},
      {"ChildInsert", QStringLiteral("INSERT INTO fx_child (id, parent_id, note) VALUES (4, 20, 'z')"), {otherJob}},
      {"ChildUpdate", QStringLiteral("UPDATE fx_child SET note = 'x2' WHERE id = 1"), {fixtureJob}},
      {"ChildDelete", QStringLiteral("DELETE FROM fx_child WHERE id = 4"), {otherJob}},
      {"ChildWhoseParentIsGone", QStringLiteral("UPDATE fx_child SET note = 'o2' WHERE id = 3"), {}},
      {"ParentMovedBetweenJobsMarksTheNewOne",
       QStringLiteral("UPDATE fx_parent SET job_id = %2 WHERE id = 10"),
       {otherJob}},
      {"JobNameOfTrackedCargo", QStringLiteral("UPDATE jobs SET name = 'Renamed' WHERE id = %1"), {fixtureJob}},
      {"JobOtherColumn", QStringLiteral("UPDATE jobs SET hold_count = 4 WHERE id = %1"), {}},
      {"JobNameOfOtherCargo", QStringLiteral("UPDATE jobs SET name = 'Renamed' WHERE id = %2"), {}},
      {"JobInsert",
       QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, created_at, updated_at) VALUES "
                      "('New', '2025-03-02', 'fixture', 'standard', 'c', 'u')"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().execute(QStringLiteral("DELETE FROM sync_dirty"));
    db().execute(QString(c.sql)
                     .replace(QStringLiteral("%1"), QString::number(fixtureJob))
                     .replace(QStringLiteral("%2"), QString::number(otherJob)));
    EXPECT_EQ(dirtyJobs(), c.marked);
  }
}

TEST_F(SyncDirtyTriggersTest, ALaterChangeMovesTheStampForward) {
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  const long long job = addJob(QStringLiteral("fixture"));
  db().execute(QStringLiteral("INSERT INTO fx_parent (id, job_id, label) VALUES (10, ?, 'a')"), {job});
  db().execute(QStringLiteral("UPDATE sync_dirty SET touched_at = '2000-01-01T00:00:00.000Z'"));

  db().execute(QStringLiteral("UPDATE fx_parent SET label = 'b' WHERE id = 10"));

  const std::vector<DbRow> rows = db().query(QStringLiteral("SELECT job_id, touched_at FROM sync_dirty"));
  ASSERT_EQ(rows.size(), 1u);
  const QString touched = *rows[0].asText(QStringLiteral("touched_at"));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")).match(touched).hasMatch())
      << touched.toStdString();
  EXPECT_GT(touched, QStringLiteral("2000-01-01T00:00:00.000Z"));
}

TEST_F(SyncDirtyTriggersTest, InstallCreatesOnlyWhatIsAbsent) {
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  const auto first = triggers();
  QStringList names;
  for (const auto& [name, sql] : first) names << name;
  EXPECT_EQ(names,
            (QStringList{"sync_dirty_fx_child_delete", "sync_dirty_fx_child_insert", "sync_dirty_fx_child_update",
                         "sync_dirty_fx_parent_delete", "sync_dirty_fx_parent_insert", "sync_dirty_fx_parent_update",
                         "sync_dirty_jobs_update"}));

  SyncDirtyTriggers::install(db(), fixtureTriggers());
  EXPECT_EQ(triggers(), first);

  // A trigger that went missing is the only one created again.
  db().execute(QStringLiteral("DROP TRIGGER sync_dirty_fx_child_update"));
  db().execute(QStringLiteral("DROP TRIGGER sync_dirty_jobs_update"));
  db().execute(QStringLiteral(
      "CREATE TRIGGER sync_dirty_jobs_update AFTER UPDATE ON jobs BEGIN SELECT 1; END"));  // an older form stays
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  const auto again = triggers();
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < again.size(); ++i) {
    if (again[i].first == QStringLiteral("sync_dirty_jobs_update")) {
      EXPECT_EQ(again[i].second,
                QStringLiteral("CREATE TRIGGER sync_dirty_jobs_update AFTER UPDATE ON jobs BEGIN SELECT 1; END"));
    } else {
      EXPECT_EQ(again[i], first[i]);
    }
  }
}

TEST_F(SyncDirtyTriggersTest, NoSyncDirtyTableNoTriggers) {
  db().execute(QStringLiteral("DROP TABLE sync_dirty"));
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  EXPECT_TRUE(triggers().empty());
  // Writes go on as before.
  db().execute(QStringLiteral("INSERT INTO fx_parent (id, job_id, label) VALUES (1, 1, 'a')"));
}

}  // namespace
