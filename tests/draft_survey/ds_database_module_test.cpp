// The draft survey tables on real files: the shape of a new database, older
// files upgraded to it with their rows kept, the placeholder of earlier
// builds replaced, the table rules, and which writes mark which job for sync.

#include "core/database/app_database.h"
#include "core/database/base_schema.h"
#include "core/database_legacy_files.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "program_database.h"
#include "test_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QRegularExpression>

#include <map>
#include <memory>

using namespace tw;

namespace {

// The order here fixes the order of the groups in moduleShape's result. A table left out of this
// list escapes the comparison between upgraded and new files, so a new module table has to be
// added here too. vessel_details and job_photos are absent although they carry module triggers:
// their columns are not compared.
const QStringList kModuleTables = {"ds_job_data",         "ds_surveys",   "ds_deductibles",
                                   "ds_deductible_tanks", "ds_entry_log", "ds_tank_density_settings"};

// Trimming each piece lets the expected column lists below be written with a space after the comma
// and be broken over several string literals, yet still equal the bare names read from the
// database.
QStringList split(const char* commaList) {
  QStringList out;
  for (const QString& s : QString::fromLatin1(commaList).split(QLatin1Char(','))) out << s.trimmed();
  return out;
}

QString text(const DbValue& v) {
  if (const auto* s = std::get_if<QString>(&v)) return *s;
  if (const auto* i = std::get_if<long long>(&v)) return QString::number(*i);
  return QStringLiteral("NULL");
}

// What matters of the module's tables, whatever order their columns were
// added in: columns with type, constraints and default, foreign keys, indexes
// with their columns and uniqueness, and trigger names.
QStringList moduleShape(SqliteDatabase& db) {
  QStringList out;
  for (const QString& table : kModuleTables) {
    QStringList columns;
    for (const DbRow& c : db.query(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table})) {
      columns << QStringLiteral("%1 col %2 %3 notnull=%4 default=%5 pk=%6")
                     .arg(table, text(c.value(QStringLiteral("name"))), text(c.value(QStringLiteral("type"))),
                          text(c.value(QStringLiteral("notnull"))), text(c.value(QStringLiteral("dflt_value"))),
                          text(c.value(QStringLiteral("pk"))));
    }
    // Only the delete action of a key goes into the line; a difference in the update action would
    // not show.
    for (const DbRow& f : db.query(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {table})) {
      columns << QStringLiteral("%1 fk %2 -> %3(%4) on delete %5")
                     .arg(table, text(f.value(QStringLiteral("from"))), text(f.value(QStringLiteral("table"))),
                          text(f.value(QStringLiteral("to"))), text(f.value(QStringLiteral("on_delete"))));
    }
    for (const DbRow& i : db.query(QStringLiteral("SELECT * FROM pragma_index_list(?)"), {table})) {
      QStringList cols;
      const QString name = text(i.value(QStringLiteral("name")));
      // Column order is part of an index, so the names are read by seqno and stay unsorted: an
      // index on (survey_id, category) must not pass for one on (category, survey_id).
      for (const DbRow& ic : db.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {name})) {
        cols << text(ic.value(QStringLiteral("name")));
      }
      // Automatic index names carry a number that depends on creation order.
      const QString shown = name.startsWith(QStringLiteral("sqlite_autoindex")) ? QStringLiteral("auto") : name;
      // UNIQUE constraints show up here as well, through their automatic indexes. The one on
      // ds_deductibles gives "ds_deductibles index auto unique=1 (survey_id,category)", so an
      // upgraded table that lacks the constraint differs from a new one.
      columns << QStringLiteral("%1 index %2 unique=%3 (%4)")
                     .arg(table, shown, text(i.value(QStringLiteral("unique"))), cols.join(QLatin1Char(',')));
    }
    // ALTER TABLE appends a column at the end, while a new table may have it in the middle, as
    // completed_at in ds_surveys. Sorting the lines of one table removes that difference. The sort
    // is done per table, so the tables stay in the order of kModuleTables.
    columns.sort();
    out << columns;
  }
  // Triggers of the whole database are listed, not just those on the tables above, and by name
  // alone. A trigger with the right name and an old body passes this check; triggerTexts exists to
  // catch that.
  for (const DbRow& t :
       db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"))) {
    out << QStringLiteral("trigger ") + text(t.value(QStringLiteral("name")));
  }
  return out;
}

// Reading by rowid of sqlite_master gives the order of creation in a newly made file, which the
// comparison with expectedTriggerNames relies on. moduleShape sorts by name instead, because an
// upgraded file may have got its triggers in another order.
QStringList triggerNames(SqliteDatabase& db) {
  QStringList names;
  for (const DbRow& t :
       db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY rowid"))) {
    names << text(t.value(QStringLiteral("name")));
  }
  return names;
}

// Trigger name -> stored text, of every trigger of the database.
std::map<QString, QString> triggerTexts(SqliteDatabase& db) {
  // A map makes the comparison independent of creation order, and a failed comparison shows the
  // trigger name next to its text.
  std::map<QString, QString> out;
  for (const DbRow& t : db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"))) {
    out[text(t.value(QStringLiteral("name")))] = text(t.value(QStringLiteral("sql")));
  }
  return out;
}

// The module's trigger statements as SQLite stores them (without "IF NOT EXISTS").
std::map<QString, QString> currentTriggerTexts() {
  std::map<QString, QString> out;
  for (QString statement : DraftSurveyDatabaseModule::syncTriggerSql()) {
    // SQLite keeps the text of a trigger from its name onward and writes a plain "CREATE TRIGGER"
    // before it, so the module's statement has to lose its "IF NOT EXISTS" before the two can be
    // equal.
    statement.replace(QStringLiteral("CREATE TRIGGER IF NOT EXISTS "), QStringLiteral("CREATE TRIGGER "));
    // Words are counted from 0: in "CREATE TRIGGER sync_dirty_ds_surveys_update AFTER ..." word 2
    // is the name. This holds only after the replacement above; in the module's own text the name
    // is word 5.
    out[statement.section(QLatin1Char(' '), 2, 2)] = statement;
  }
  return out;
}

// The trigger names in the order the module creates them.
QStringList expectedTriggerNames() {
  QStringList names;
  // Eight tables with three events each give 24 names, and the single one for jobs added after the
  // loop makes 25. Both the order of the tables and that of the events must match syncTriggerSql.
  for (const char* table : {"ds_job_data", "ds_surveys", "ds_deductibles", "ds_deductible_tanks",
                            "ds_tank_density_settings", "ds_entry_log", "vessel_details", "job_photos"}) {
    for (const char* event : {"insert", "update", "delete"}) {
      names << QStringLiteral("sync_dirty_%1_%2").arg(QLatin1String(table), QLatin1String(event));
    }
  }
  names << QStringLiteral("sync_dirty_jobs_update");
  return names;
}

// Fixture for files in the scratch directory, opened with the draft survey module registered.
// Opening a name that already exists reopens that file, which is how the upgrade tests bring a
// prepared old file up to date.
class DsModuleTest : public test::TidewickTest {
 protected:
  std::unique_ptr<AppDatabase> open(const QString& name) {
    auto app = std::make_unique<AppDatabase>(path(name));
    // The module is registered before initialize(), since that is the call that creates or
    // upgrades the module's tables; the tests expect them to be there as soon as open() returns.
    app->registerModule(std::make_shared<DraftSurveyDatabaseModule>());
    app->initialize();
    return app;
  }
  QString path(const QString& name) const { return env.scratchDir() + QLatin1Char('/') + name; }

  // Builds a reference database with the same module and returns its shape, so the upgrade tests
  // compare against what a new file gets today and need no second copy of the schema. The result
  // is plain text and outlives the database, which closes on return.
  QStringList freshShape() {
    auto fresh = open(QStringLiteral("fresh.db"));
    return moduleShape(fresh->database());
  }
};

TEST_F(DsModuleTest, NewDatabaseHasTheTablesIndexesAndTriggers) {
  auto app = open(QStringLiteral("new.db"));
  SqliteDatabase& db = app->database();
  // Expected columns in their exact order. tableColumns is compared as a list, so unlike
  // moduleShape this test also notices a column that has moved within a new table.
  const std::vector<std::pair<QString, QStringList>> columns = {
      {"ds_job_data",
       split("job_id, server_id, account, our_ref, cargo_description, commenced_at, completed_at, eosp_at, "
             "pilot_on_board_at, all_fast_at, tank_correction_mode, tank_table_division, tank_correction_unit, "
             "tank_trim_interval, lbp, breadth, table_density, lightship, declared_constant, bl_quantity, lf, la, lm, "
             "keel_plate_m, master, chief_engineer, chief_officer, berthing, created_at, updated_at")},
      {"ds_surveys",
       split("id, server_id, job_id, kind, sequence, surveyed_at, completed_at, draft_fwd_p, draft_fwd_s, "
             "draft_mid_p, draft_mid_s, draft_aft_p, draft_aft_s, near_draft, near_displacement, tpc, lcf_mode, "
             "lcf_value, trim_factor_fwd, trim_factor_aft, mtc_plus, mtc_minus, density_observed, hydrometer_no, "
             "seastate, lf, la, lm, parcel_label, notes, created_at, updated_at")},
      {"ds_deductibles", split("id, server_id, survey_id, category, total_mt, created_at, updated_at")},
      {"ds_deductible_tanks",
       split("id, server_id, survey_id, category, tank_name, sounding_m, sounding_correction_m, volume_m3, density, "
             "volume_correction_m3, table_division, table_trim_1, table_trim_2, vol_floor_t1, vol_floor_t2, "
             "vol_ceil_t1, vol_ceil_t2, corr_floor_t1, corr_floor_t2, corr_ceil_t1, corr_ceil_t2, weight_mt, "
             "created_at, updated_at")},
      {"ds_entry_log", split("id, survey_id, job_id, field_key, old_value, new_value, changed_at, device_label")},
      {"ds_tank_density_settings",
       split("id, server_id, survey_id, category, mode, common_density, created_at, updated_at")},
  };
  for (const auto& [table, expected] : columns) EXPECT_EQ(db.tableColumns(table), expected) << table.toStdString();

  // The name pattern leaves out the automatic indexes behind UNIQUE constraints, which have no SQL
  // text of their own. Ordering by rowid makes the list below a check of the creation order too.
  QStringList indexes;
  for (const DbRow& row : db.query(QStringLiteral(
           "SELECT sql FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_ds_%' ORDER BY rowid"))) {
    indexes << text(row.value(QStringLiteral("sql")));
  }
  EXPECT_EQ(indexes, (QStringList{"CREATE INDEX idx_ds_surveys_job_id ON ds_surveys(job_id)",
                                  "CREATE INDEX idx_ds_deductibles_survey_id ON ds_deductibles(survey_id)",
                                  "CREATE INDEX idx_ds_deductible_tanks_survey_id ON ds_deductible_tanks(survey_id)",
                                  "CREATE INDEX idx_ds_entry_log_survey ON ds_entry_log(survey_id)",
                                  "CREATE INDEX idx_ds_entry_log_job ON ds_entry_log(job_id)"}));

  // Eight tables with insert, update and delete triggers, plus the update trigger on jobs: 8 * 3 +
  // 1 = 25.
  EXPECT_EQ(DraftSurveyDatabaseModule::syncTriggerSql().size(), 25);
  EXPECT_EQ(triggerNames(db), expectedTriggerNames());

  // A second run changes nothing.
  const QStringList before = moduleShape(db);
  // moduleShape holds just the names of the triggers, so their texts are collected separately
  // before and after the second run. Without this, a run that rewrote a trigger body would go
  // unnoticed.
  QStringList sqlBefore;
  for (const DbRow& r :
       db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"))) {
    sqlBefore << text(r.value(QStringLiteral("sql")));
  }
  // The first run took place while the file was opened, so the 25 triggers are already there and
  // this call meets an existing trigger for each of its statements.
  DraftSurveyDatabaseModule::createSyncTriggers(db);
  QStringList sqlAfter;
  for (const DbRow& r :
       db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"))) {
    sqlAfter << text(r.value(QStringLiteral("sql")));
  }
  EXPECT_EQ(moduleShape(db), before);
  EXPECT_EQ(sqlAfter, sqlBefore);
}

// The triggers write to sync_dirty, so a database without that table must get the module's tables
// but no triggers. The file is opened directly and onCreate is called by hand, because a file
// opened through AppDatabase has sync_dirty.
TEST_F(DsModuleTest, NoSyncDirtyTableNoTriggers) {
  auto db = SqliteDatabase::open(path(QStringLiteral("bare.db")));
  // jobs and vessel_details are set up first because the module builds on tables it doesn't create
  // itself: its foreign keys point to jobs.
  test::createLegacyJobs(*db, true, true);
  BaseSchema::createVesselDetailsTable(*db);
  DraftSurveyDatabaseModule().onCreate(*db);
  // Shows that onCreate did its work, so that the empty trigger list in the next check can't come
  // from a call that did nothing.
  EXPECT_TRUE(db->tableExists(QStringLiteral("ds_tank_density_settings")));
  EXPECT_TRUE(triggerNames(*db).isEmpty());
}

// ------------------------------------------------------------ older files

// The module's tables as a file of the given version (26 or later) holds them:
// created at 26, then grown column by column.
void createLegacyModuleTables(SqliteDatabase& db, int version) {
  // These statements are a frozen copy of the version 26 schema and must not follow later changes
  // to the module; otherwise the upgrade tests would start from tables that already have the new
  // columns. The parent tables come before those that refer to them.
  db.execute(QStringLiteral(
      "CREATE TABLE ds_job_data (job_id INTEGER PRIMARY KEY, server_id TEXT NOT NULL UNIQUE, account TEXT, "
      "our_ref TEXT, cargo_description TEXT, commenced_at TEXT, completed_at TEXT, lbp REAL, breadth REAL, "
      "table_density REAL, lightship REAL, declared_constant REAL, bl_quantity REAL, lf REAL, la REAL, lm REAL, "
      "keel_plate_m REAL, master TEXT, chief_engineer TEXT, chief_officer TEXT, berthing TEXT, "
      "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
      "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral(
      "CREATE TABLE ds_surveys (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id TEXT NOT NULL UNIQUE, "
      "job_id INTEGER NOT NULL, kind TEXT NOT NULL, sequence INTEGER NOT NULL, surveyed_at TEXT, "
      "draft_fwd_p REAL, draft_fwd_s REAL, draft_mid_p REAL, draft_mid_s REAL, draft_aft_p REAL, draft_aft_s REAL, "
      "near_draft REAL, near_displacement REAL, tpc REAL, lcf_mode TEXT, lcf_value REAL, trim_factor_fwd REAL, "
      "trim_factor_aft REAL, mtc_plus REAL, mtc_minus REAL, density_observed REAL, hydrometer_no TEXT, "
      "seastate INTEGER, notes TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
      "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral(
      "CREATE TABLE ds_deductibles (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id TEXT NOT NULL UNIQUE, "
      "survey_id INTEGER NOT NULL, category TEXT NOT NULL, total_mt REAL NOT NULL, created_at TEXT NOT NULL, "
      "updated_at TEXT NOT NULL, FOREIGN KEY (survey_id) REFERENCES ds_surveys(id) ON DELETE CASCADE, "
      "UNIQUE (survey_id, category))"));
  db.execute(QStringLiteral(
      "CREATE TABLE ds_deductible_tanks (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id TEXT NOT NULL UNIQUE, "
      "survey_id INTEGER NOT NULL, category TEXT NOT NULL, tank_name TEXT NOT NULL, sounding_m REAL, "
      "sounding_correction_m REAL, volume_m3 REAL, density REAL, weight_mt REAL NOT NULL, "
      "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
      "FOREIGN KEY (survey_id) REFERENCES ds_surveys(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral("CREATE INDEX idx_ds_surveys_job_id ON ds_surveys(job_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_ds_deductibles_survey_id ON ds_deductibles(survey_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_ds_deductible_tanks_survey_id ON ds_deductible_tanks(survey_id)"));
  // Each entry pairs the version that brought a column with the rest of its ALTER TABLE statement.
  // The entries run in list order, so the columns end up after the original ones, just as in a
  // file that grew through those versions.
  const std::vector<std::pair<int, const char*>> additions = {
      {27, "ds_surveys ADD COLUMN parcel_label TEXT"},
      {28, "ds_surveys ADD COLUMN completed_at TEXT"},
      {28, "ds_surveys ADD COLUMN lf REAL"},
      {28, "ds_surveys ADD COLUMN la REAL"},
      {28, "ds_surveys ADD COLUMN lm REAL"},
      {29, "ds_job_data ADD COLUMN eosp_at TEXT"},
      {29, "ds_job_data ADD COLUMN pilot_on_board_at TEXT"},
      {29, "ds_job_data ADD COLUMN all_fast_at TEXT"},
      {30, "ds_job_data ADD COLUMN tank_correction_mode TEXT"},
      {30, "ds_job_data ADD COLUMN tank_table_division REAL"},
      {30, "ds_deductible_tanks ADD COLUMN volume_correction_m3 REAL"},
      {30, "ds_deductible_tanks ADD COLUMN table_division REAL"},
      {30, "ds_deductible_tanks ADD COLUMN table_trim_1 REAL"},
      {30, "ds_deductible_tanks ADD COLUMN table_trim_2 REAL"},
      {30, "ds_deductible_tanks ADD COLUMN vol_floor_t1 REAL"},
      {30, "ds_deductible_tanks ADD COLUMN vol_floor_t2 REAL"},
      {30, "ds_deductible_tanks ADD COLUMN vol_ceil_t1 REAL"},
      {30, "ds_deductible_tanks ADD COLUMN vol_ceil_t2 REAL"},
      {31, "ds_job_data ADD COLUMN tank_correction_unit TEXT"},
      {31, "ds_deductible_tanks ADD COLUMN corr_floor_t1 REAL"},
      {31, "ds_deductible_tanks ADD COLUMN corr_floor_t2 REAL"},
      {31, "ds_deductible_tanks ADD COLUMN corr_ceil_t1 REAL"},
      {31, "ds_deductible_tanks ADD COLUMN corr_ceil_t2 REAL"},
  };
  // Version 26 takes none of the entries and version 31 takes all 23 of them. A file of version 29
  // would get those marked 27, 28 and 29, eight in all, and stop before the tank correction
  // columns.
  for (const auto& [since, change] : additions) {
    if (version >= since) db.execute(QStringLiteral("ALTER TABLE ") + QLatin1String(change));
  }
  // The log table starts without device_label, so a file of version 32 or later tests that the
  // upgrade adds this column to an existing table. The CHECK demands exactly one owner for a row,
  // a survey or a job.
  if (version >= 32) {
    db.execute(QStringLiteral(
        "CREATE TABLE ds_entry_log (id INTEGER PRIMARY KEY AUTOINCREMENT, survey_id INTEGER, job_id INTEGER, "
        "field_key TEXT NOT NULL, old_value TEXT, new_value TEXT, changed_at TEXT NOT NULL, "
        "FOREIGN KEY (survey_id) REFERENCES ds_surveys (id) ON DELETE CASCADE, "
        "FOREIGN KEY (job_id) REFERENCES jobs (id) ON DELETE CASCADE, "
        "CHECK ((survey_id IS NULL) <> (job_id IS NULL)))"));
    db.execute(QStringLiteral("CREATE INDEX idx_ds_entry_log_survey ON ds_entry_log(survey_id)"));
    db.execute(QStringLiteral("CREATE INDEX idx_ds_entry_log_job ON ds_entry_log(job_id)"));
  }
  if (version >= 36) {
    db.execute(QStringLiteral(
        "CREATE TABLE ds_tank_density_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "server_id TEXT NOT NULL UNIQUE, survey_id INTEGER NOT NULL, category TEXT NOT NULL, mode TEXT NOT NULL, "
        "common_density REAL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
        "FOREIGN KEY (survey_id) REFERENCES ds_surveys(id) ON DELETE CASCADE, UNIQUE (survey_id, category))"));
  }
  // This column sits outside the list above but follows the same rule: it is appended to the
  // existing ds_job_data table from its version on.
  if (version >= 37) db.execute(QStringLiteral("ALTER TABLE ds_job_data ADD COLUMN tank_trim_interval REAL"));
}

// A file as the build of that version left it, with a draft survey job (id 1)
// and its rows in every table the version had, and a stowage job (id 2).
void writeFixture(const QString& file, int version) {
  // Opened without AppDatabase, so no creation or upgrade code of the program runs here and the
  // file holds just what the statements below put into it. The connection closes when the function
  // returns, before the test opens the file again.
  auto db = SqliteDatabase::open(file);
  db->transaction([&](SqliteDatabase& txn) {
    // The base tables follow the version as well: two traits of jobs depend on 37 and 38, the hull
    // dimension columns come at 33 and the unique index on job_uuid at 38.
    test::createLegacyJobs(txn, version >= 37, version >= 38);
    BaseSchema::createVesselDetailsTable(txn);
    if (version >= 33) BaseSchema::addHullDimensionColumns(txn);
    if (version >= 38) txn.execute(QStringLiteral("CREATE UNIQUE INDEX idx_jobs_job_uuid ON jobs(job_uuid)"));
    if (version >= 26) createLegacyModuleTables(txn, version);
    // The stowage job is there for contrast. It must survive the upgrade, and a later change to it
    // must not be marked for sync.
    txn.execute(QStringLiteral(
        "INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at) VALUES "
        "(1, 'Dawn', '2024-05-01', 'draft_survey', 'n/a', 't', 't'), (2, 'Stow', '2024-05-01', 'stowage', 'n/a', "
        "'t', 't')"));
    if (version >= 26) {
      txn.execute(
          QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, account, table_density, created_at, "
                         "updated_at) VALUES (1, 'jd-1', 'Grain Co', 1.025, 't', 't')"));
      // The survey gets the fixed id 10, which the deductible, tank and density rows below use as
      // their survey_id. It therefore has to be inserted before them and after its job.
      txn.execute(
          QStringLiteral("INSERT INTO ds_surveys (id, server_id, job_id, kind, sequence, draft_fwd_p, "
                         "created_at, updated_at) VALUES (10, 's-1', 1, 'initial', 0, 5.5, 't', 't')"));
      txn.execute(
          QStringLiteral("INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, "
                         "updated_at) VALUES ('d-1', 10, 'ballast', 120.5, 't', 't')"));
      txn.execute(
          QStringLiteral("INSERT INTO ds_deductible_tanks (server_id, survey_id, category, tank_name, "
                         "weight_mt, created_at, updated_at) VALUES ('t-1', 10, 'ballast', 'WBT 1P', 50.0, "
                         "'t', 't')"));
    }
    // Only job_id is given; survey_id stays null, as the CHECK on this table requires exactly one
    // of the two.
    if (version >= 32) {
      txn.execute(
          QStringLiteral("INSERT INTO ds_entry_log (job_id, field_key, new_value, changed_at) VALUES "
                         "(1, 'Account', 'Grain Co', 't')"));
    }
    if (version >= 36) {
      txn.execute(
          QStringLiteral("INSERT INTO ds_tank_density_settings (server_id, survey_id, category, mode, "
                         "created_at, updated_at) VALUES ('ds-1', 10, 'ballast', 'common', 't', 't')"));
    }
    // The version is stamped in the same transaction as the tables and rows, so the file can't end
    // up with a version number that its contents don't match.
    txn.setUserVersion(version);
  });
}

// Runs the upgrade test once for each version given in the INSTANTIATE_TEST_SUITE_P below, with
// the helpers of DsModuleTest.
class DsUpgradeTest : public DsModuleTest, public ::testing::WithParamInterface<int> {};

// Opens a fixture of the given version with the current program and checks three things in turn:
// the shape equals that of a new file, the rows are still there, and the triggers work on the
// upgraded tables.
TEST_P(DsUpgradeTest, OlderFileGetsTheNewShapeAndKeepsItsRows) {
  const int version = GetParam();
  writeFixture(path(QStringLiteral("old.db")), version);
  auto app = open(QStringLiteral("old.db"));
  SqliteDatabase& db = app->database();

  EXPECT_EQ(db.userVersion(), 41);
  // The comparison covers columns, constraints, foreign keys, indexes and trigger names. It can
  // succeed although added columns stand at the end of the old tables, because moduleShape sorts
  // the lines of each table.
  EXPECT_EQ(moduleShape(db), freshShape());
  // The fixture has neither sync_dirty nor triggers, so all 25 were made while the file was
  // opened.
  EXPECT_EQ(triggerNames(db).size(), 25);

  // COUNT(*) without grouping returns one row even for an empty table, which is why the result is
  // dereferenced without a check.
  auto count = [&](const QString& table) {
    return *db.queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM ") + table)->asInt(QStringLiteral("c"));
  };
  if (version >= 26) {
    const DbRow data = *db.queryFirst(QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = 1"));
    EXPECT_EQ(data.asText(QStringLiteral("account")), QStringLiteral("Grain Co"));
    // The fixture never fills this column. It must read as null whether the upgrade added it, as
    // for version 26, or the file already had it, as for version 38.
    EXPECT_TRUE(isNull(data.value(QStringLiteral("tank_trim_interval"))));
    EXPECT_EQ(db.queryFirst(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE id = 10"))
                  ->asDouble(QStringLiteral("draft_fwd_p")),
              5.5);
    EXPECT_EQ(count(QStringLiteral("ds_deductibles")), 1);
    EXPECT_EQ(count(QStringLiteral("ds_deductible_tanks")), 1);
  } else {
    // A version 25 file has no draft survey tables at all. The upgrade creates them empty and must
    // not invent a data row for the draft survey job that is already in jobs.
    EXPECT_EQ(count(QStringLiteral("ds_job_data")), 0);
  }
  // The fixture writes one log row from version 32 on; for older files the table is new and must
  // be empty. The density settings below follow the same pattern from version 36.
  EXPECT_EQ(count(QStringLiteral("ds_entry_log")), version >= 32 ? 1 : 0);
  if (version >= 32) {
    const DbRow log = *db.queryFirst(QStringLiteral("SELECT * FROM ds_entry_log"));
    EXPECT_EQ(log.asText(QStringLiteral("field_key")), QStringLiteral("Account"));
    EXPECT_TRUE(isNull(log.value(QStringLiteral("device_label"))));
  }
  EXPECT_EQ(count(QStringLiteral("ds_tank_density_settings")), version >= 36 ? 1 : 0);
  EXPECT_EQ(count(QStringLiteral("jobs")), 2);

  // The upgraded file tracks changes like a new one.
  db.execute(QStringLiteral("DELETE FROM sync_dirty"));
  db.execute(QStringLiteral("UPDATE jobs SET name = 'Renamed' WHERE id IN (1, 2)"));
  // Two jobs were renamed but one row is expected: job 1 is a draft survey, while job 2 is a
  // stowage job, which the trigger on jobs passes over.
  EXPECT_EQ(db.query(QStringLiteral("SELECT job_id FROM sync_dirty")).size(), 1u);
}

// The versions stand for different starting points: 25 has no module tables, 26 has their first
// form, 31 has all the listed added columns but no log or density table, and 38 has every module
// table yet lacks device_label.
INSTANTIATE_TEST_SUITE_P(Versions, DsUpgradeTest, ::testing::Values(25, 26, 31, 38),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

// A version 38 file with a single trigger tests both paths at once: 24 triggers are missing and
// have to be created, and one exists under a current name with another body and has to be
// replaced.
TEST_F(DsModuleTest, UpgradeAddsTheMissingTriggersAndReplacesOlderForms) {
  writeFixture(path(QStringLiteral("v38.db")), 38);
  {
    // The inner block closes this connection before the program opens the same file.
    auto db = SqliteDatabase::open(path(QStringLiteral("v38.db")));
    db->execute(QStringLiteral("CREATE TABLE sync_dirty (job_id INTEGER PRIMARY KEY, touched_at TEXT NOT NULL)"));
    // The body does nothing, but the name is one the module uses. "CREATE TRIGGER IF NOT EXISTS"
    // alone would keep it, so the name count below would still be 25; the comparison of the texts
    // is what proves the replacement.
    db->execute(
        QStringLiteral("CREATE TRIGGER sync_dirty_ds_surveys_update AFTER UPDATE ON ds_surveys BEGIN "
                       "SELECT 1; END"));
  }
  auto app = open(QStringLiteral("v38.db"));
  EXPECT_EQ(triggerNames(app->database()).size(), 25);
  EXPECT_EQ(triggerTexts(app->database()), currentTriggerTexts());
}

// ------------------------------------------------------------ earlier trigger text

// A trigger statement as builds before this one wrote it: the job's row in
// sync_dirty through "INSERT OR REPLACE", which an upsert that fires the
// trigger turns into an abort.
QString earlierTriggerText(QString statement) {
  // Turns a current statement back into the earlier form with two edits: the insert becomes
  // "INSERT OR REPLACE" and the conflict clause at its end goes. A pattern that isn't found leaves
  // the text as it is, so the test below checks one result word for word.
  return statement
      .replace(QStringLiteral(" BEGIN INSERT INTO sync_dirty"),
               QStringLiteral(" BEGIN INSERT OR REPLACE INTO sync_dirty"))
      .replace(QStringLiteral(" ON CONFLICT(job_id) DO UPDATE SET touched_at = excluded.touched_at"), QString());
}

// First shows that the earlier triggers make a second save of the vessel details fail, then
// reopens the file and shows that the same save succeeds. The file has the current schema version
// from the start, so the replacement can't depend on a version step.
TEST_F(DsModuleTest, TriggersOfAnEarlierBuildAreReplacedWhenTheFileOpens) {
  const QString file = path(QStringLiteral("earlier.db"));
  long long job = 0;
  {
    // A current-version file of the program, its triggers as earlier builds wrote them.
    auto earlier = test::openProgramDatabase(file);
    SqliteDatabase& db = earlier->database();
    for (const QString& statement : DraftSurveyDatabaseModule::syncTriggerSql()) {
      // Word 5, counted from 0, is the name in "CREATE TRIGGER IF NOT EXISTS name".
      // currentTriggerTexts takes word 2 because it removes "IF NOT EXISTS" first.
      const QString name = statement.section(QLatin1Char(' '), 5, 5);
      // The drop must come first: the statement still says "IF NOT EXISTS", so with the current
      // trigger in place it would do nothing and the old text would not get in.
      db.execute(QStringLiteral("DROP TRIGGER ") + name);
      db.execute(earlierTriggerText(statement));
    }
    // Pins one rewritten trigger in full. If the module's wording changed so that
    // earlierTriggerText no longer matched it, the test would otherwise run on current triggers
    // without saying so.
    EXPECT_EQ(*db.queryFirst(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"),
                             {QStringLiteral("sync_dirty_vessel_details_update")})
                   ->asText(QStringLiteral("sql")),
              QStringLiteral("CREATE TRIGGER sync_dirty_vessel_details_update AFTER UPDATE ON vessel_details FOR EACH "
                             "ROW BEGIN INSERT OR REPLACE INTO sync_dirty (job_id, touched_at) SELECT j, "
                             "strftime('%Y-%m-%dT%H:%M:%fZ', 'now') FROM (SELECT (SELECT id FROM jobs WHERE id = "
                             "NEW.job_id AND cargo_type = 'draft_survey') AS j) WHERE j IS NOT NULL; END"));
    db.execute(
        QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, created_at, updated_at) VALUES "
                       "('Dawn', '2024-05-01', 'draft_survey', 'n/a', 't', 't')"));
    // Read straight after the insert, before the repository writes other rows. Inserting a job
    // leaves no mark, as jobs has just an update trigger, so sync_dirty has no row for this job
    // yet.
    job = db.lastInsertRowId();
    VesselDetailsRepository repository(*earlier);
    VesselParticulars p;
    p.flag = QStringLiteral("Malta");
    // The first save succeeds even with the earlier triggers: there is no vessel row to update and
    // no mark for this job to collide with. It leaves one row in both tables, which sets up the
    // conflict for the second save.
    repository.upsert(job, VesselDetails(job, p));
    p.flag = QStringLiteral("Panama");
    // Caught by hand instead of with EXPECT_THROW, because the message matters: it has to name
    // sync_dirty.job_id and so show that the trigger's insert failed, not the write to
    // vessel_details.
    try {
      repository.upsert(job, VesselDetails(job, p));
      ADD_FAILURE() << "the earlier triggers let a second save through";
    } catch (const DatabaseError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("UNIQUE constraint failed: sync_dirty.job_id"));
    }
    // The error in the trigger undoes the statement that fired it, so the flag is still the one
    // from the first save.
    EXPECT_EQ(repository.forJob(job)->flag(), QStringLiteral("Malta"));
  }

  // The first connection is closed by now. Nothing else is called between opening and the checks,
  // so the replacement has to happen as part of opening the file.
  auto app = test::openProgramDatabase(file);
  SqliteDatabase& db = app->database();
  EXPECT_EQ(db.userVersion(), AppDatabase::kSchemaVersion);
  EXPECT_EQ(triggerTexts(db), currentTriggerTexts());
  // The function returns a list that is empty when the stored texts already match. A second call
  // that still found something would mean that the triggers are rewritten on each opening.
  EXPECT_TRUE(DraftSurveyDatabaseModule::replaceOutdatedSyncTriggers(db).isEmpty()) << "a second look finds none";

  VesselDetailsRepository repository(*app);
  VesselParticulars p;
  // Panama is the save that failed above. Since the job has a vessel row and a mark from the start
  // of the loop, all three saves take the update path and meet an existing row in sync_dirty.
  for (const char* flag : {"Panama", "Liberia", "Bahamas"}) {
    SCOPED_TRACE(flag);
    // Sets the mark far back so that the comparison below can tell a renewed stamp from the old
    // one, however quickly the saves follow each other.
    db.execute(QStringLiteral("UPDATE sync_dirty SET touched_at = '2000-01-01T00:00:00.000Z'"));
    p.flag = QString::fromLatin1(flag);
    repository.upsert(job, VesselDetails(job, p));
    EXPECT_EQ(repository.forJob(job)->flag(), QString::fromLatin1(flag));
    // Stamps have a fixed width and run from year to milliseconds, so comparing them as text is
    // the same as comparing them as times.
    EXPECT_GT(*db.queryFirst(QStringLiteral("SELECT touched_at FROM sync_dirty WHERE job_id = ?"), {job})
                   ->asText(QStringLiteral("touched_at")),
              QStringLiteral("2000-01-01T00:00:00.000Z"));
  }
}

// The placeholder is a ds_job_data table with job_id as its one column. Empty, it gives way to the
// full table; with a row in it, the table stays as it is, since replacing it would lose data.
TEST_F(DsModuleTest, PlaceholderOfEarlierBuildsIsReplacedWhenEmpty) {
  struct Case {
    const char* name;
    bool withRow;
  };
  for (const Case& c : {Case{"Empty", false}, Case{"Written", true}}) {
    SCOPED_TRACE(c.name);
    const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".db"));
    {
      // No module is registered for this first opening, so the file gets the base tables and
      // leaves the name ds_job_data free for the placeholder.
      AppDatabase earlier(file);
      earlier.initialize();
      SqliteDatabase& db = earlier.database();
      db.execute(
          QStringLiteral("CREATE TABLE ds_job_data (job_id INTEGER PRIMARY KEY, "
                         "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
      if (c.withRow) {
        // The job has to exist before the placeholder row, whose job_id refers to it.
        db.execute(
            QStringLiteral("INSERT INTO jobs (id, name, date, mode, created_at, updated_at) VALUES "
                           "(1, 'j', '2024-05-01', 'n/a', 't', 't')"));
        db.execute(QStringLiteral("INSERT INTO ds_job_data (job_id) VALUES (1)"));
      }
    }
    auto app = std::make_unique<AppDatabase>(file);
    app->registerModule(std::make_shared<DraftSurveyDatabaseModule>());
    app->initialize();
    SqliteDatabase& db = app->database();
    if (c.withRow) {
      // Rows are never dropped.
      EXPECT_EQ(db.tableColumns(QStringLiteral("ds_job_data")), QStringList{QStringLiteral("job_id")});
      EXPECT_EQ(db.query(QStringLiteral("SELECT * FROM ds_job_data")).size(), 1u);
    } else {
      EXPECT_EQ(moduleShape(db), freshShape());
    }
  }
}

// ------------------------------------------------------------ table rules

TEST_F(DsModuleTest, EntryLogAndUniqueRulesRejectBadRows) {
  auto app = open(QStringLiteral("rules.db"));
  SqliteDatabase& db = app->database();
  db.execute(
      QStringLiteral("INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at) VALUES "
                     "(1, 'j', '2024-05-01', 'draft_survey', 'n/a', 't', 't')"));
  // Survey 10 gets the rows that later inserts collide with. Survey 11 starts without such rows,
  // so the same category can be accepted there.
  db.execute(
      QStringLiteral("INSERT INTO ds_surveys (id, server_id, job_id, kind, sequence, created_at, updated_at) "
                     "VALUES (10, 's', 1, 'initial', 0, 't', 't'), (11, 's2', 1, 'final', 1000000, 't', 't')"));
  db.execute(
      QStringLiteral("INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, "
                     "updated_at) VALUES ('d1', 10, 'ballast', 1.0, 't', 't')"));
  db.execute(
      QStringLiteral("INSERT INTO ds_tank_density_settings (server_id, survey_id, category, mode, created_at, "
                     "updated_at) VALUES ('m1', 10, 'ballast', 'common', 't', 't')"));

  // The CHECK of the log compares two null tests: both ids set gives 0 <> 0 and neither set gives
  // 1 <> 1, so both fail, while one id gives 0 <> 1 or 1 <> 0. The rejected inserts into the other
  // tables use new server_ids, so the clash can come just from survey and category. Two tanks of
  // one name in the same survey are allowed.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"INSERT INTO ds_entry_log (survey_id, job_id, field_key, changed_at) VALUES (10, 1, 'k', 't')", false},
      {"INSERT INTO ds_entry_log (survey_id, job_id, field_key, changed_at) VALUES (NULL, NULL, 'k', 't')", false},
      {"INSERT INTO ds_entry_log (survey_id, job_id, field_key, changed_at) VALUES (10, NULL, 'k', 't')", true},
      {"INSERT INTO ds_entry_log (survey_id, job_id, field_key, changed_at) VALUES (NULL, 1, 'k', 't')", true},
      {"INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, updated_at) "
       "VALUES ('d2', 10, 'ballast', 2.0, 't', 't')",
       false},
      {"INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, updated_at) "
       "VALUES ('d3', 11, 'ballast', 2.0, 't', 't')",
       true},
      {"INSERT INTO ds_tank_density_settings (server_id, survey_id, category, mode, created_at, updated_at) "
       "VALUES ('m2', 10, 'ballast', 'per_tank', 't', 't')",
       false},
      {"INSERT INTO ds_tank_density_settings (server_id, survey_id, category, mode, created_at, updated_at) "
       "VALUES ('m3', 10, 'fresh_water', 'common', 't', 't')",
       true},
      {"INSERT INTO ds_deductible_tanks (server_id, survey_id, category, tank_name, weight_mt, created_at, "
       "updated_at) VALUES ('t1', 10, 'ballast', 'WBT 1', 1.0, 't', 't'), ('t2', 10, 'ballast', 'WBT 1', 1.0, "
       "'t', 't')",
       true},
  };
  // The cases share one database and accepted rows stay in it, so a new case must use a server_id
  // that no earlier one has taken.
  for (const auto& [sql, accepted] : cases) {
    SCOPED_TRACE(sql);
    if (accepted) {
      EXPECT_NO_THROW(db.execute(QString::fromLatin1(sql)));
    } else {
      EXPECT_THROW(db.execute(QString::fromLatin1(sql)), DatabaseError);
    }
  }
}

// ------------------------------------------------------------ change triggers

class DsTriggerTest : public DsModuleTest {
 protected:
  // Opens the database and adds the parents that the trigger tests refer to by id. The jobs go in
  // before their surveys because of the foreign key. The survey inserts already leave marks, so
  // the tests clear sync_dirty before they measure.
  void SetUp() override {
    app = open(QStringLiteral("triggers.db"));
    // Draft survey jobs 1 and 2, a stowage job 3; surveys 10 (job 1) and 20 (job 2).
    run("INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at) VALUES "
        "(1, 'A', '2024-05-01', 'draft_survey', 'n/a', 't', 't'), (2, 'B', '2024-05-01', 'draft_survey', 'n/a', "
        "'t', 't'), (3, 'S', '2024-05-01', 'stowage', 'n/a', 't', 't')");
    run("INSERT INTO ds_surveys (id, server_id, job_id, kind, sequence, created_at, updated_at) VALUES "
        "(10, 's10', 1, 'initial', 0, 't', 't'), (20, 's20', 2, 'initial', 0, 't', 't'), "
        "(21, 's21', 2, 'final', 1000000, 't', 't')");
  }

  SqliteDatabase& db() { return app->database(); }
  void run(const char* sql) { db().execute(QString::fromLatin1(sql)); }
  // Sorted by id so that a case can state its result as a plain list, such as {1, 2}, whatever
  // order the triggers ran in.
  QList<long long> marked() {
    QList<long long> ids;
    for (const DbRow& row : db().query(QStringLiteral("SELECT job_id FROM sync_dirty ORDER BY job_id"))) {
      ids << *row.asInt(QStringLiteral("job_id"));
    }
    return ids;
  }

  std::unique_ptr<AppDatabase> app;
};

// Runs one statement at a time against an empty sync_dirty and compares the jobs that got marked.
// It covers the way from a row to its job: directly by job_id, or through the survey for
// deductibles, tanks, density settings and some log rows.
TEST_F(DsTriggerTest, EachWriteMarksTheJobItBelongsTo) {
  struct Case {
    const char* sql;
    QList<long long> marked;
  };
  // The cases build on each other and must stay in order: tank row 200 is inserted, then updated,
  // then deleted. Log row 401 has just a survey, 20, and so marks job 2, while row 400 names job 1
  // itself. An empty list means no mark: for the stowage job, for a new job, and for an update of
  // hold_count and updated_at alone.
  const std::vector<Case> cases = {
      {"INSERT INTO ds_job_data (job_id, server_id, created_at, updated_at) VALUES (1, 'jd1', 't', 't')", {1}},
      {"UPDATE ds_job_data SET account = 'x' WHERE job_id = 1", {1}},
      {"INSERT INTO ds_surveys (id, server_id, job_id, kind, sequence, created_at, updated_at) "
       "VALUES (11, 's11', 1, 'intermediate', 1, 't', 't')",
       {1}},
      {"UPDATE ds_surveys SET draft_fwd_p = 5.25 WHERE id = 20", {2}},
      {"DELETE FROM ds_surveys WHERE id = 11", {1}},
      {"INSERT INTO ds_deductibles (id, server_id, survey_id, category, total_mt, created_at, updated_at) "
       "VALUES (100, 'd100', 20, 'ballast', 1.0, 't', 't')",
       {2}},
      {"UPDATE ds_deductibles SET total_mt = 2.0 WHERE id = 100", {2}},
      {"DELETE FROM ds_deductibles WHERE id = 100", {2}},
      {"INSERT INTO ds_deductible_tanks (id, server_id, survey_id, category, tank_name, weight_mt, created_at, "
       "updated_at) VALUES (200, 't200', 10, 'ballast', 'WBT 1P', 1.0, 't', 't')",
       {1}},
      {"UPDATE ds_deductible_tanks SET sounding_m = 1.5 WHERE id = 200", {1}},
      {"DELETE FROM ds_deductible_tanks WHERE id = 200", {1}},
      {"INSERT INTO ds_tank_density_settings (id, server_id, survey_id, category, mode, created_at, updated_at) "
       "VALUES (300, 'm300', 21, 'ballast', 'common', 't', 't')",
       {2}},
      {"UPDATE ds_tank_density_settings SET common_density = 1.02 WHERE id = 300", {2}},
      {"DELETE FROM ds_tank_density_settings WHERE id = 300", {2}},
      {"INSERT INTO ds_entry_log (id, job_id, field_key, changed_at) VALUES (400, 1, 'Account', 't')", {1}},
      {"INSERT INTO ds_entry_log (id, survey_id, field_key, changed_at) VALUES (401, 20, 'Draft', 't')", {2}},
      {"UPDATE ds_entry_log SET new_value = 'v' WHERE id IN (400, 401)", {1, 2}},
      {"DELETE FROM ds_entry_log WHERE id = 401", {2}},
      {"INSERT INTO vessel_details (job_id, server_id, created_at, updated_at) VALUES (1, 'v1', 't', 't'), "
       "(3, 'v3', 't', 't')",
       {1}},
      {"UPDATE vessel_details SET dwt = 1.0", {1}},
      {"DELETE FROM vessel_details", {1}},
      {"INSERT INTO job_photos (id, job_id, category, filepath, created_at) VALUES (500, 2, 'general', 'p', 't'), "
       "(501, 3, 'general', 'q', 't')",
       {2}},
      {"UPDATE job_photos SET caption = 'c'", {2}},
      {"DELETE FROM job_photos", {2}},
      {"UPDATE jobs SET name = 'A2' WHERE id = 1", {1}},
      {"UPDATE jobs SET vessel = 'MV A' WHERE id = 1", {1}},
      {"UPDATE jobs SET port = 'Rotterdam' WHERE id = 1", {1}},
      {"UPDATE jobs SET date = '2024-05-02' WHERE id = 1", {1}},
      {"UPDATE jobs SET status = 'completed', completed_at = 'c' WHERE id = 1", {1}},
      {"UPDATE jobs SET survey_type = 'discharge' WHERE id = 1", {1}},
      {"UPDATE jobs SET hold_count = 4, updated_at = 'u' WHERE id = 1", {}},
      {"UPDATE jobs SET name = 'S2' WHERE id = 3", {}},
      {"INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at) VALUES "
       "(4, 'D', '2024-05-01', 'draft_survey', 'n/a', 't', 't')",
       {}},
      // Children deleted with their survey find no survey: only the survey's own trigger marks.
      {"INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, updated_at) "
       "VALUES ('d9', 21, 'fresh_water', 1.0, 't', 't')",
       {2}},
      {"DELETE FROM ds_surveys WHERE id = 21", {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // Marks stay until they are deleted, so without this a case would also show the jobs of those
    // before it.
    run("DELETE FROM sync_dirty");
    run(c.sql);
    EXPECT_EQ(marked(), c.marked);
  }

  // The form is that of strftime('%Y-%m-%dT%H:%M:%fZ'), where %f gives the seconds with three
  // decimals, for example 2024-05-01T08:30:05.120Z. The fixed width is what lets stamps be
  // compared as text.
  const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
  // The last case deletes survey 21 and leaves the mark of job 2, so the loop has a row to look
  // at. A case added at the end that marks nothing would leave it without one.
  for (const DbRow& row : db().query(QStringLiteral("SELECT touched_at FROM sync_dirty"))) {
    EXPECT_TRUE(stamp.match(text(row.value(QStringLiteral("touched_at")))).hasMatch());
  }
}

// A job that is already marked must get a newer stamp when it changes again, not keep the first
// one. This takes the trigger through its conflict path, as job_id is unique in sync_dirty.
TEST_F(DsTriggerTest, ALaterTankChangeMovesTheJobsStampForward) {
  run("DELETE FROM sync_dirty");
  // Tank 200 belongs to survey 10, so this insert creates the mark of job 1 that the update below
  // has to renew.
  run("INSERT INTO ds_deductible_tanks (id, server_id, survey_id, category, tank_name, weight_mt, created_at, "
      "updated_at) VALUES (200, 't200', 10, 'ballast', 'WBT 1P', 1.0, 't', 't')");
  // Moved back to a fixed time, because the insert and the update may fall within the same
  // millisecond and would then leave equal stamps.
  run("UPDATE sync_dirty SET touched_at = '2000-01-01T00:00:00.000Z'");
  run("UPDATE ds_deductible_tanks SET weight_mt = 2.0 WHERE id = 200");
  const std::vector<DbRow> rows = db().query(QStringLiteral("SELECT job_id, touched_at FROM sync_dirty"));
  // One row shows that the second mark updated the first instead of adding another. The check is
  // an ASSERT because the lines after it read rows[0].
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].asInt(QStringLiteral("job_id")), 1);
  EXPECT_GT(text(rows[0].value(QStringLiteral("touched_at"))), QStringLiteral("2000-01-01T00:00:00.000Z"));
}

}  // namespace
