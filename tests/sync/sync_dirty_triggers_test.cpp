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
  // The lambda returns SQL text, not a value. It is handed the row's alias, so an update trigger
  // gets NEW.job_id and a delete trigger has to use OLD, as SQLite has no NEW there. The trigger
  // evaluates the text for each row written.
  statements << SyncDirtyTriggers::allEvents(QStringLiteral("fx_parent"),
                                             [](const QString& row) { return row + QStringLiteral(".job_id"); });
  // A child has no job column, so its job is looked up through the parent when the trigger fires.
  // With no such parent the lookup gives NULL and nothing is marked.
  statements << SyncDirtyTriggers::allEvents(QStringLiteral("fx_child"), [](const QString& row) {
    return QStringLiteral("SELECT job_id FROM fx_parent WHERE id = ") + row + QStringLiteral(".parent_id");
  });
  // Only updates of jobs are covered, so inserting a job marks nothing. The column list limits it
  // to name, and the last argument is a condition on the row as it is after the update.
  statements << SyncDirtyTriggers::trigger(
      QStringLiteral("jobs"), TriggerEvent::Update, [](const QString& row) { return row + QStringLiteral(".id"); },
      {QStringLiteral("name")}, QStringLiteral("NEW.cargo_type = 'fixture'"));
  return statements;
}

// Gives each test its own database file with the core tables and two fixture tables. Installing
// the triggers is left to the tests, because some first drop a table or compare the state before
// and after.
class SyncDirtyTriggersTest : public test::TidewickTest {
 protected:
  SyncDirtyTriggersTest() : app(env.scratchDir() + QStringLiteral("/triggers.db")) {
    app.initialize();
    // Neither table declares a foreign key, and job_id may be NULL. The tests rely on this for a
    // parent without a job and for a child whose parent_id points nowhere.
    db().execute(QStringLiteral("CREATE TABLE fx_parent (id INTEGER PRIMARY KEY, job_id INTEGER, label TEXT)"));
    db().execute(QStringLiteral("CREATE TABLE fx_child (id INTEGER PRIMARY KEY, parent_id INTEGER, note TEXT)"));
  }

  SqliteDatabase& db() { return app.database(); }

  // Adds a job named "Job" and returns its id. The cargo type decides whether a later rename marks
  // the job: "fixture" does, other types don't.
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

  // Job ids marked at the moment, in ascending order, so expected lists must be written in
  // ascending order too.
  QList<long long> dirtyJobs() {
    QList<long long> ids;
    for (const DbRow& row : db().query(QStringLiteral("SELECT job_id FROM sync_dirty ORDER BY job_id"))) {
      ids << *row.asInt(QStringLiteral("job_id"));
    }
    return ids;
  }

  // Trigger name -> SQL, for every trigger of the database.
  std::vector<std::pair<QString, QString>> triggers() {
    // Sorting by name makes two snapshots comparable with ==, and a difference in either the set
    // of triggers or the text of one shows up.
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
  // Added second, so its id is the higher one; the expectation {fixtureJob, otherJob} depends on
  // that order.
  const long long otherJob = addJob(QStringLiteral("other"));
  db().execute(QStringLiteral("INSERT INTO fx_parent (id, job_id, label) VALUES (10, ?, 'a'), (20, ?, 'b'), "
                              "(30, NULL, 'loose')"),
               {fixtureJob, otherJob});
  db().execute(
      QStringLiteral("INSERT INTO fx_child (id, parent_id, note) VALUES (1, 10, 'x'), (2, 20, 'y'), "
                     "(3, 99, 'orphan')"));

  struct Case {
    const char* name;
    // %1 stands for the fixture job's id and %2 for the other job's; a statement may use one, or
    // neither.
    QString sql;
    QList<long long> marked;
  };
  // The cases share one database and build on each other, so their order matters. ParentDelete
  // removes row 11 that ParentInsert added, and ChildDelete removes row 4 from ChildInsert.
  // ChildUpdate reaches the fixture job through parent 10, so it must run before the case that
  // moves parent 10 to the other job.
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
    // The setup rows and the previous case left marks behind; without this they would be counted
    // for the statement under test.
    db().execute(QStringLiteral("DELETE FROM sync_dirty"));
    // Markers are replaced by name because arg() fills the lowest-numbered one first: in a
    // statement holding only %2 it would put the fixture job's id there. The copy is needed since
    // replace() edits in place.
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
  // Backdating the mark left by the insert gives the update a stamp it must exceed. Two real
  // stamps could fall in the same millisecond and compare equal.
  db().execute(QStringLiteral("UPDATE sync_dirty SET touched_at = '2000-01-01T00:00:00.000Z'"));

  db().execute(QStringLiteral("UPDATE fx_parent SET label = 'b' WHERE id = 10"));

  const std::vector<DbRow> rows = db().query(QStringLiteral("SELECT job_id, touched_at FROM sync_dirty"));
  ASSERT_EQ(rows.size(), 1u);
  const QString touched = *rows[0].asText(QStringLiteral("touched_at"));
  // The fixed-width form matters beyond looks: with equal widths and a trailing Z, comparing
  // stamps as text orders them by time, which the next check uses.
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")).match(touched).hasMatch())
      << touched.toStdString();
  EXPECT_GT(touched, QStringLiteral("2000-01-01T00:00:00.000Z"));
}

// The firing statement's conflict clause overrides the "OR" clause of the
// statements inside a trigger; the mark must land under every one of them,
// also when the job already has a row in sync_dirty (which a second save of
// the same job always meets).
TEST_F(SyncDirtyTriggersTest, EveryConflictClauseOfTheFiringStatementMarksTheJob) {
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  // ON CONFLICT(job_id) needs a unique index to name. It also makes UpsertOnAnotherKey work: new
  // id 11 is free, but the job already has row 10, so row 10 stays and its label becomes "c".
  db().execute(QStringLiteral("CREATE UNIQUE INDEX fx_parent_job ON fx_parent (job_id)"));
  const long long job = addJob(QStringLiteral("fixture"));
  struct Case {
    const char* name;
    bool rowBefore;     // the job's parent row 10 exists before the statement
    const char* sql;    // %1: the job
    const char* label;  // the job's parent row's label afterwards; null: no row
  };
  // The insert forms that don't replace or update a row start without row 10. Were it there, they
  // would conflict and write nothing, and there would be no change to mark.
  const Case cases[] = {
      {"UpsertUpdatingTheRow", true,
       "INSERT INTO fx_parent (id, job_id, label) VALUES (10, %1, 'b') "
       "ON CONFLICT(id) DO UPDATE SET label = excluded.label",
       "b"},
      {"UpsertOnAnotherKey", true,
       "INSERT INTO fx_parent (id, job_id, label) VALUES (11, %1, 'c') "
       "ON CONFLICT(job_id) DO UPDATE SET label = excluded.label",
       "c"},
      {"UpsertInsertingANewRow", false,
       "INSERT INTO fx_parent (id, job_id, label) VALUES (10, %1, 'd') ON CONFLICT DO NOTHING", "d"},
      {"InsertOrReplace", true, "INSERT OR REPLACE INTO fx_parent (id, job_id, label) VALUES (10, %1, 'e')", "e"},
      {"Replace", true, "REPLACE INTO fx_parent (id, job_id, label) VALUES (10, %1, 'f')", "f"},
      {"InsertOrIgnore", false, "INSERT OR IGNORE INTO fx_parent (id, job_id, label) VALUES (10, %1, 'g')", "g"},
      {"InsertOrFail", false, "INSERT OR FAIL INTO fx_parent (id, job_id, label) VALUES (10, %1, 'h')", "h"},
      {"InsertOrAbort", false, "INSERT OR ABORT INTO fx_parent (id, job_id, label) VALUES (10, %1, 'i')", "i"},
      {"InsertOrRollback", false, "INSERT OR ROLLBACK INTO fx_parent (id, job_id, label) VALUES (10, %1, 'j')", "j"},
      {"PlainInsert", false, "INSERT INTO fx_parent (id, job_id, label) VALUES (10, %1, 'k')", "k"},
      {"PlainUpdate", true, "UPDATE fx_parent SET label = 'l' WHERE id = 10", "l"},
      {"UpdateOrReplace", true, "UPDATE OR REPLACE fx_parent SET label = 'm' WHERE id = 10", "m"},
      {"UpdateOrIgnore", true, "UPDATE OR IGNORE fx_parent SET label = 'n' WHERE id = 10", "n"},
      {"UpdateOrFail", true, "UPDATE OR FAIL fx_parent SET label = 'o' WHERE id = 10", "o"},
      {"UpdateOrAbort", true, "UPDATE OR ABORT fx_parent SET label = 'p' WHERE id = 10", "p"},
      {"UpdateOrRollback", true, "UPDATE OR ROLLBACK fx_parent SET label = 'q' WHERE id = 10", "q"},
      {"Delete", true, "DELETE FROM fx_parent WHERE id = 10", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This delete and the insert below fire the triggers themselves, so sync_dirty is emptied only
    // after both.
    db().execute(QStringLiteral("DELETE FROM fx_parent"));
    if (c.rowBefore) {
      db().execute(QStringLiteral("INSERT INTO fx_parent (id, job_id, label) VALUES (10, ?, 'a')"), {job});
    }
    db().execute(QStringLiteral("DELETE FROM sync_dirty"));
    // Planting an old mark makes the trigger meet an existing row in each case. If the mark is
    // lost to the statement's conflict clause, the stamp from 2000 is still there and the check on
    // touched_at fails.
    db().execute(QStringLiteral("INSERT INTO sync_dirty (job_id, touched_at) VALUES (?, '2000-01-01T00:00:00.000Z')"),
                 {job});

    // A mark that collides with the planted row can surface as a database error. Catching it here
    // records the failure under the case's name and lets the remaining cases run.
    try {
      db().execute(QString::fromLatin1(c.sql).replace(QStringLiteral("%1"), QString::number(job)));
    } catch (const DatabaseError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }

    const std::vector<DbRow> marks = db().query(QStringLiteral("SELECT job_id, touched_at FROM sync_dirty"));
    // Must be an ASSERT, as marks[0] is read next; one row also shows that the old mark was
    // updated and not joined by a second.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].asInt(QStringLiteral("job_id")), job);
    EXPECT_GT(*marks[0].asText(QStringLiteral("touched_at")), QStringLiteral("2000-01-01T00:00:00.000Z"));
    // Confirms that the firing statement itself took effect. The lookup goes by job, not by id,
    // and the unique index allows one match at most.
    const std::optional<DbRow> row =
        db().queryFirst(QStringLiteral("SELECT label FROM fx_parent WHERE job_id = ?"), {job});
    if (c.label) {
      ASSERT_TRUE(row);
      EXPECT_EQ(row->asText(QStringLiteral("label")), QString::fromLatin1(c.label));
    } else {
      EXPECT_FALSE(row);
    }
  }
}

TEST_F(SyncDirtyTriggersTest, ReplaceOutdatedRewritesOnlyTriggersWhoseTextDiffers) {
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  const auto current = triggers();
  // An earlier build's body on one trigger, another trigger missing.
  db().execute(QStringLiteral("DROP TRIGGER sync_dirty_fx_parent_update"));
  // Same name but a different body, so a check by name alone would take this trigger for current.
  db().execute(QStringLiteral(
      "CREATE TRIGGER sync_dirty_fx_parent_update AFTER UPDATE ON fx_parent FOR EACH ROW BEGIN "
      "INSERT OR REPLACE INTO sync_dirty (job_id, touched_at) SELECT j, strftime('%Y-%m-%dT%H:%M:%fZ', 'now') "
      "FROM (SELECT (NEW.job_id) AS j) WHERE j IS NOT NULL; END"));
  db().execute(QStringLiteral("DROP TRIGGER sync_dirty_fx_child_delete"));

  // The result lists the triggers that were rewritten; the dropped fx_child_delete is not among
  // them, since creating absent triggers is left to install().
  EXPECT_EQ(SyncDirtyTriggers::replaceOutdated(db(), fixtureTriggers()),
            QStringList{QStringLiteral("sync_dirty_fx_parent_update")});
  auto expected = current;
  std::erase_if(expected, [](const auto& t) { return t.first == QStringLiteral("sync_dirty_fx_child_delete"); });
  EXPECT_EQ(triggers(), expected) << "the outdated one is current again, the missing one stays missing";
  // A second run finds each remaining text equal to the wanted one, so it reports and changes
  // nothing.
  EXPECT_TRUE(SyncDirtyTriggers::replaceOutdated(db(), fixtureTriggers()).isEmpty());
  EXPECT_EQ(triggers(), expected);
}

TEST_F(SyncDirtyTriggersTest, InstallCreatesOnlyWhatIsAbsent) {
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  const auto first = triggers();
  QStringList names;
  for (const auto& [name, sql] : first) names << name;
  // Names follow sync_dirty_<table>_<event>. Two tables with three events each and the single
  // update trigger on jobs make seven.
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
  // install() goes by name: fx_child_update is absent and gets created, while jobs_update exists
  // and keeps its body although it differs. Bringing an outdated body up to date is the work of
  // replaceOutdated().
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  const auto again = triggers();
  // Equal size keeps first[i] in range below, and the sorting by name puts the same trigger at the
  // same index in both lists.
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
  // SQLite accepts a trigger whose body names a missing table and raises the error only when it
  // fires. Installing here would therefore make later writes to the fixture tables fail, such as
  // the insert that ends this test.
  SyncDirtyTriggers::install(db(), fixtureTriggers());
  EXPECT_TRUE(triggers().empty());
  // Writes go on as before.
  db().execute(QStringLiteral("INSERT INTO fx_parent (id, job_id, label) VALUES (1, 1, 'a')"));
}

}  // namespace
