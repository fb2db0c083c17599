// The stowage tables as the module creates and upgrades them, the placeholder
// left by earlier builds, and the cascades and unique cell the data relies on.

#include "core/database/database_module.h"
#include "modules/stowage/models/stow_job_data.h"
#include "stow_test_support.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace tw;
using tw::test::StowDatabaseTest;

namespace {

// One line per column as PRAGMA table_info gives it: name, type, not null,
// default, primary key.
QStringList columnShapes(SqliteDatabase& db, const QString& table) {
  // An INTEGER PRIMARY KEY column declared without NOT NULL reports notnull 0, so it comes out as
  // "id INTEGER PK".
  QStringList out;
  for (const DbRow& row : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
    const DbValue dflt = row.value(QStringLiteral("dflt_value"));
    // The first arg call fills %1 and %2 together, and each later call fills the lowest marker
    // left. A missing part becomes an empty string, so a plain nullable column ends as "ref_no
    // TEXT" with no trailing blank.
    out << QStringLiteral("%1 %2%3%4%5")
               .arg(*row.asText(QStringLiteral("name")), *row.asText(QStringLiteral("type")))
               .arg(*row.asInt(QStringLiteral("notnull")) ? QStringLiteral(" NOT NULL") : QString())
               .arg(isNull(dflt) ? QString() : QStringLiteral(" DEFAULT ") + std::get<QString>(dflt))
               .arg(*row.asInt(QStringLiteral("pk")) ? QStringLiteral(" PK") : QString());
  }
  return out;
}

// The foreign keys in declaration order: "column>table.column action".
QStringList foreignKeys(SqliteDatabase& db, const QString& table) {
  QStringList out;
  // SQLite numbers them from the last declared one.
  for (const DbRow& row : db.query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table))) {
    // Prepending turns SQLite's order round again: stow_entries yields grade_id, hold_id, job_id
    // and the list ends as job_id, hold_id, grade_id.
    out.prepend(QStringLiteral("%1>%2.%3 %4")
                    .arg(*row.asText(QStringLiteral("from")), *row.asText(QStringLiteral("table")),
                         *row.asText(QStringLiteral("to")), *row.asText(QStringLiteral("on_delete"))));
  }
  return out;
}

// The stowage indexes in creation order, with their columns and uniqueness.
QStringList stowIndexes(SqliteDatabase& db) {
  QStringList out;
  // The name filter also keeps out the indexes SQLite makes itself for UNIQUE constraints. Those
  // are named sqlite_autoindex_... and have a NULL sql column, which the dereference below could
  // not take.
  for (const DbRow& row : db.query(QStringLiteral(
           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_stow%' ORDER BY rowid"))) {
    out << *row.asText(QStringLiteral("sql"));
  }
  return out;
}

// One line per entry, so that a failure prints readably.
std::string lines(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }

// addedLast: the four settings columns of version 35 were added by ALTER
// TABLE, so they stand after the others.
void expectFullSchema(SqliteDatabase& db, bool addedLast = false) {
  // These are listed in the order of a freshly created table. The order counts, because the
  // comparison is on the whole list and not column by column.
  QStringList settings{"job_id INTEGER PK",
                       "server_id TEXT NOT NULL",
                       "unit_system TEXT NOT NULL DEFAULT 'cuft'",
                       "contract_qty_mt REAL",
                       "tolerance_pct REAL",
                       "ref_no TEXT",
                       "loadport TEXT",
                       "discharge_port TEXT",
                       "cargo_description TEXT",
                       "transit_draft_fwd_m REAL",
                       "transit_draft_aft_m REAL",
                       "final_seeded_at TEXT",
                       "created_at TEXT NOT NULL",
                       "updated_at TEXT NOT NULL"};
  // The first seven entries run up to loadport, mid(11) is final_seeded_at, created_at and
  // updated_at, and mid(7, 4) is discharge_port to transit_draft_aft_m, which moves to the end.
  if (addedLast) settings = settings.mid(0, 7) + settings.mid(11) + settings.mid(7, 4);
  EXPECT_EQ(lines(columnShapes(db, QStringLiteral("stow_job_data"))), lines(settings));
  EXPECT_EQ(columnShapes(db, QStringLiteral("stow_holds")),
            QStringList({"id INTEGER PK", "job_id INTEGER NOT NULL", "server_id TEXT NOT NULL",
                         "hold_no INTEGER NOT NULL", "capacity_m3 REAL", "sort_order INTEGER NOT NULL DEFAULT 0",
                         "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}));
  EXPECT_EQ(
      columnShapes(db, QStringLiteral("stow_grades")),
      QStringList({"id INTEGER PK", "job_id INTEGER NOT NULL", "server_id TEXT NOT NULL", "name TEXT NOT NULL",
                   "colour INTEGER NOT NULL", "assumed_sf_m3_per_mt REAL", "sort_order INTEGER NOT NULL DEFAULT 0",
                   "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}));
  EXPECT_EQ(
      columnShapes(db, QStringLiteral("stow_entries")),
      QStringList({"id INTEGER PK", "job_id INTEGER NOT NULL", "hold_id INTEGER NOT NULL", "grade_id INTEGER NOT NULL",
                   "dataset TEXT NOT NULL", "tonnage_mt REAL", "layer_order INTEGER NOT NULL DEFAULT 0",
                   "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}));
  for (const char* table : {"stow_job_data", "stow_holds", "stow_grades"}) {
    EXPECT_EQ(foreignKeys(db, QString::fromLatin1(table)), QStringList({"job_id>jobs.id CASCADE"})) << table;
  }
  EXPECT_EQ(
      foreignKeys(db, QStringLiteral("stow_entries")),
      QStringList({"job_id>jobs.id CASCADE", "hold_id>stow_holds.id CASCADE", "grade_id>stow_grades.id CASCADE"}));
  // The index text is compared as stored, so a change of spacing, column order or creation order
  // in the module's SQL fails here, as does an extra index whose name matches the filter.
  EXPECT_EQ(stowIndexes(db),
            QStringList({"CREATE INDEX idx_stow_holds_job ON stow_holds(job_id)",
                         "CREATE INDEX idx_stow_grades_job ON stow_grades(job_id)",
                         "CREATE UNIQUE INDEX idx_stow_entries_cell ON stow_entries(hold_id, grade_id, dataset)",
                         "CREATE INDEX idx_stow_entries_job_dataset ON stow_entries(job_id, dataset)"}));
  // server_id is unique on the three tables that carry it.
  for (const char* table : {"stow_job_data", "stow_holds", "stow_grades"}) {
    // Origin 'u' picks indexes that come from a UNIQUE constraint in the table definition; one
    // made by CREATE UNIQUE INDEX has origin 'c'. The INTEGER PRIMARY KEY is the rowid itself and
    // adds no index, so the count stays at 1.
    const auto unique = db.queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM pragma_index_list('%1') "
                                                     "WHERE origin = 'u' AND \"unique\" = 1")
                                          .arg(QLatin1String(table)));
    EXPECT_EQ(unique->asInt(QStringLiteral("c")), 1) << table;
  }
  EXPECT_EQ(db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name LIKE "
                                    "'stow%'"))
                .size(),
            0u);
}

TEST_F(StowDatabaseTest, FreshDatabaseHasTheFourTablesTheirKeysAndIndexes) {
  AppDatabase& app = openApp();
  expectFullSchema(app.database());
  // The literal 41 is also in the upgrade test, and the list of versions in
  // UpgradeFromVersion35OnTouchesNothing ends with it. Raising the schema version means changing
  // all three.
  EXPECT_EQ(app.database().userVersion(), 41);
}

// One starting point for the upgrade test: the version the legacy file is written at, and whether
// its settings row should still be there afterwards.
struct UpgradeCase {
  int version;
  bool settingsRowKept;  // the seeded version-34 row survives
};

class StowUpgradeTest : public StowDatabaseTest, public ::testing::WithParamInterface<UpgradeCase> {};

// Writes a legacy file at the given version, lets openApp upgrade it, then checks the schema, the
// version number and the settings row. The file must be written before openApp, which opens the
// same path.
TEST_P(StowUpgradeTest, OlderFileEndsWithTheFullTables) {
  const UpgradeCase c = GetParam();
  tw::test::writeStowLegacyDatabase(dbPath(), c.version);
  AppDatabase& app = openApp();
  // Only a file from version 34 gains the four columns by ALTER TABLE and so has them last. The
  // other starting versions must show the order of a fresh table.
  expectFullSchema(app.database(), c.version == 34);
  EXPECT_EQ(app.database().userVersion(), 41);
  const auto rows = app.database().query(QStringLiteral("SELECT * FROM stow_job_data"));
  if (c.settingsRowKept) {
    // ASSERT stops the test here if the row is gone, since front() on an empty result would be
    // undefined behaviour.
    ASSERT_EQ(rows.size(), 1u);
    const DbRow& row = rows.front();
    EXPECT_EQ(row.asText(QStringLiteral("unit_system")), QString("m3"));
    EXPECT_EQ(row.asText(QStringLiteral("ref_no")), QString("REF-1"));
    // The added columns have no default, so the old row must hold NULL in them. The check with
    // has() comes first, to tell a column that exists and is NULL from one that is absent.
    for (const char* added : {"discharge_port", "cargo_description", "transit_draft_fwd_m", "transit_draft_aft_m"}) {
      EXPECT_TRUE(row.has(QString::fromLatin1(added))) << added;
      EXPECT_TRUE(isNull(row.value(QString::fromLatin1(added)))) << added;
    }
    // The same row goes through the model as well: the text m3 must become the enum value, and the
    // NULL columns must become absent values, not empty text or zero drafts.
    const StowJobData data = StowJobData::fromRow(row);
    EXPECT_EQ(data.unitSystem, StowUnitSystem::m3);
    EXPECT_FALSE(data.dischargePort);
    EXPECT_FALSE(data.cargoDescription);
    EXPECT_FALSE(data.transitDraftFwdM);
    EXPECT_FALSE(data.transitDraftAftM);
  } else {
    EXPECT_TRUE(rows.empty());
  }
}

// The generator names the cases Version33 to Version38. googletest accepts only letters, digits
// and underscores in these names and needs them to be distinct, so two cases with one version
// would clash.
INSTANTIATE_TEST_SUITE_P(Versions, StowUpgradeTest,
                         ::testing::Values(UpgradeCase{33, false}, UpgradeCase{34, true}, UpgradeCase{35, false},
                                           UpgradeCase{36, false}, UpgradeCase{37, false}, UpgradeCase{38, false}),
                         [](const auto& info) { return "Version" + std::to_string(info.param.version); });

TEST_F(StowDatabaseTest, UpgradeFromVersion35OnTouchesNothing) {
  // The full tables are there already: an upgrade that did anything would
  // fail on the existing tables and columns.
  tw::test::writeStowLegacyDatabase(dbPath(), 38);
  // The file is opened directly and not through openApp, so that the only upgrade steps run on it
  // are the ones called below.
  auto raw = SqliteDatabase::open(dbPath());
  const QStringList before = columnShapes(*raw, QStringLiteral("stow_job_data"));
  // The hook is called for each version in turn on the same file, each call in its own
  // transaction. A CREATE TABLE or ADD COLUMN that ran again would throw.
  for (int version : {35, 36, 37, 38, 39, 40, 41}) {
    EXPECT_NO_THROW(raw->transaction([&](SqliteDatabase& txn) { StowageDatabaseModule().onUpgrade(txn, version); }))
        << version;
  }
  EXPECT_EQ(columnShapes(*raw, QStringLiteral("stow_job_data")), before);
}

TEST_F(StowDatabaseTest, PlaceholderFromAnEarlierBuildIsReplacedByTheFullTables) {
  {
    // The inner scope destroys this AppDatabase before openApp opens the same file.
    AppDatabase earlier(dbPath());
    earlier.initialize();  // shared tables at the current version
    // The placeholder has the job_id column alone, and no rows.
    earlier.database().execute(
        QStringLiteral("CREATE TABLE stow_job_data (job_id INTEGER PRIMARY KEY, "
                       "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  }
  AppDatabase& app = openApp();
  // The default column order is expected here, which shows that the table was dropped and created
  // anew. Adding columns to the placeholder would have left the four late ones at the end.
  expectFullSchema(app.database());

  // The module's hook itself: nothing more to drop once the real table is there.
  StowageDatabaseModule module;
  EXPECT_FALSE(module.dropPlaceholderTables(app.database()));
}

// The counterpart of the test above: a single row is enough to keep the table, because dropping it
// would lose data.
TEST_F(StowDatabaseTest, PlaceholderShapedTableHoldingARowIsLeftAlone) {
  {
    AppDatabase earlier(dbPath());
    earlier.initialize();
    // Without the foreign key of the real placeholder, the row for job 5 can be inserted though no
    // such job exists.
    earlier.database().execute(QStringLiteral("CREATE TABLE stow_job_data (job_id INTEGER PRIMARY KEY)"));
    earlier.database().execute(QStringLiteral("INSERT INTO stow_job_data (job_id) VALUES (5)"));
  }
  openApp();
  EXPECT_EQ(db().tableColumns(QStringLiteral("stow_job_data")), QStringList({"job_id"}));
  EXPECT_EQ(db().query(QStringLiteral("SELECT * FROM stow_job_data")).size(), 1u);
  // The other stowage tables are not created beside the table that was kept, and openApp still
  // returns without throwing.
  EXPECT_FALSE(db().tableExists(QStringLiteral("stow_holds")));
}

TEST_F(StowDatabaseTest, RealSettingsTableIsLeftAloneAtTheNextOpen) {
  openApp();
  // The settings row below refers to job 1, so a job with that id must exist first.
  insertForeignJob(QStringLiteral("stowage"));
  db().execute(
      QStringLiteral("INSERT INTO stow_job_data (job_id, server_id, ref_no, created_at, updated_at) "
                     "VALUES (1, 's', 'KEEP', 't', 't')"));
  // The database has to be closed here, so that openApp in the loop is a real second opening.
  app.reset();
  // The first pass finds the KEEP row and deletes it at its end; the second pass opens the file
  // with the table empty. The schema must be intact both times.
  for (bool empty : {false, true}) {
    openApp();
    expectFullSchema(db());
    EXPECT_EQ(db().query(QStringLiteral("SELECT * FROM stow_job_data")).size(), empty ? 0u : 1u);
    EXPECT_FALSE(StowageDatabaseModule().dropPlaceholderTables(db()));
    // An empty real table is kept too.
    db().execute(QStringLiteral("DELETE FROM stow_job_data"));
    app.reset();
  }
}

// Gives each test one job with two holds, two grades and both datasets in every cell: 2 x 2 x 2 =
// 8 entries. The tests rely on these numbers.
class StowCascadeTest : public StowDatabaseTest {
 protected:
  // Parents go in before children because of the foreign keys: the job, then holds and grades,
  // then the entries that refer to all three.
  void SetUp() override {
    openApp();
    job = insertJob();
    holdA = insertHold(job, 1);
    holdB = insertHold(job, 2);
    gradeX = insertGrade(job, "X");
    gradeY = insertGrade(job, "Y");
    for (long long hold : {holdA, holdB}) {
      for (long long grade : {gradeX, gradeY}) {
        for (const char* dataset : {"plan", "final"}) insertEntry(hold, grade, dataset);
      }
    }
  }

  // Adds the jobs row and its settings row and returns the job's id. The settings server_id is the
  // fixed text 's', which is unique in its table, so this can run only once per database.
  long long insertJob() {
    const long long id =
        db().insert(QStringLiteral("jobs"), DbRow({{QStringLiteral("name"), QStringLiteral("J")},
                                                   {QStringLiteral("date"), QStringLiteral("2025-01-02")},
                                                   {QStringLiteral("cargo_type"), QStringLiteral("stowage")},
                                                   {QStringLiteral("mode"), QStringLiteral("n/a")},
                                                   {QStringLiteral("job_uuid"), QStringLiteral("u1")},
                                                   {QStringLiteral("created_at"), QStringLiteral("t")},
                                                   {QStringLiteral("updated_at"), QStringLiteral("t")}}));
    db().execute(QStringLiteral("INSERT INTO stow_job_data (job_id, server_id, created_at, updated_at) "
                                "VALUES (?, 's', 't', 't')"),
                 {id});
    return id;
  }
  // The server_id is built from the hold number (h1, h2) to satisfy its UNIQUE constraint, so a
  // number can't be used twice in one test.
  long long insertHold(long long jobId, long long no) {
    db().execute(QStringLiteral("INSERT INTO stow_holds (job_id, server_id, hold_no, created_at, updated_at) "
                                "VALUES (?, ?, ?, 't', 't')"),
                 {jobId, QStringLiteral("h%1").arg(no), no});
    // The id must be read straight after the insert, as the next insert on this connection
    // replaces it.
    return db().lastInsertRowId();
  }
  long long insertGrade(long long jobId, const char* name) {
    db().execute(QStringLiteral("INSERT INTO stow_grades (job_id, server_id, name, colour, created_at, updated_at) "
                                "VALUES (?, ?, ?, 1, 't', 't')"),
                 {jobId, QStringLiteral("g") + QLatin1String(name), QString::fromLatin1(name)});
    return db().lastInsertRowId();
  }
  // Takes the job from the fixture's field and not as a parameter, so job must be set before the
  // first call.
  void insertEntry(long long hold, long long grade, const char* dataset) {
    db().execute(QStringLiteral("INSERT INTO stow_entries (job_id, hold_id, grade_id, dataset, tonnage_mt, "
                                "created_at, updated_at) VALUES (?, ?, ?, ?, 100, 't', 't')"),
                 {job, hold, grade, QString::fromLatin1(dataset)});
  }
  // The text is placed right after FROM, so it may be a bare table name or a table with a WHERE
  // clause whose placeholders are filled from params.
  long long count(const QString& sql, const DbParams& params = {}) {
    return *db().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM ") + sql, params)->asInt(QStringLiteral("c"));
  }

  long long job = 0, holdA = 0, holdB = 0, gradeX = 0, gradeY = 0;
};

// Each step works on what the last one left, so the counts go 8, 4, 2, 0 and the order of the
// deletions matters.
TEST_F(StowCascadeTest, DeletingAGradeAHoldOrTheJobLeavesNoOrphanEntry) {
  ASSERT_EQ(count(QStringLiteral("stow_entries")), 8);
  db().execute(QStringLiteral("DELETE FROM stow_grades WHERE id = ?"), {gradeX});
  EXPECT_EQ(count(QStringLiteral("stow_entries WHERE grade_id = ?"), {gradeX}), 0);
  // What is left is gradeY in two holds with two datasets each.
  EXPECT_EQ(count(QStringLiteral("stow_entries")), 4);

  db().execute(QStringLiteral("DELETE FROM stow_holds WHERE id = ?"), {holdA});
  EXPECT_EQ(count(QStringLiteral("stow_entries WHERE hold_id = ?"), {holdA}), 0);
  // Only the plan and final entries of holdB with gradeY remain.
  EXPECT_EQ(count(QStringLiteral("stow_entries")), 2);

  // Every stowage table refers to jobs directly, so this one deletion must empty all four.
  db().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {job});
  for (const char* table : {"stow_job_data", "stow_holds", "stow_grades", "stow_entries"}) {
    EXPECT_EQ(count(QString::fromLatin1(table)), 0) << table;
  }
}

TEST_F(StowCascadeTest, OneCellHoldsOnePlanAndOneFinalEntryNeverTwoOfOneDataset) {
  for (const char* dataset : {"plan", "final"}) {
    // SetUp has already filled this cell for both datasets, so each insert repeats an existing
    // hold, grade and dataset and breaks the unique index.
    EXPECT_THROW(insertEntry(holdA, gradeX, dataset), DatabaseError) << dataset;
  }
  // Still two entries: the refused inserts added nothing and did not replace the existing ones.
  EXPECT_EQ(count(QStringLiteral("stow_entries WHERE hold_id = ? AND grade_id = ?"), {holdA, gradeX}), 2);
}

}  // namespace
