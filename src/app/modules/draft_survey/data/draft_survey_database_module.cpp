/*
 * Builds and maintains the SQLite tables, indexes and sync triggers behind the draft survey data.
 * A new file gets the whole current schema from createTables, while an older one is brought level
 * step by step in onUpgrade, so a column added on one route must be added on the other too.
 * Triggers are installed after the tables they watch exist. Their SQL comes from one cached list,
 * used both for the first install and for the comparison made at every open. Rows hang off jobs,
 * directly or through ds_surveys, and the triggers follow the same links to find the job a changed
 * row belongs to.
 */
#include "modules/draft_survey/data/draft_survey_database_module.h"

#include "core/database/sqlite_database.h"
#include "core/sync/sync_dirty_triggers.h"

#include <utility>

namespace tw {
namespace {

// One column addition of the upgrade ladder.
struct ColumnAddition {
  const char* table;
  const char* definition;
};

// Steps of the ladder that add columns: each runs when the stored version is
// below its bound.
struct LadderStep {
  // Exclusive bound: a file stored at exactly this version already has the columns and skips the
  // step.
  int below;
  std::vector<ColumnAddition> columns;
};

// Steps stand in ascending order and a file runs each one above its version: one at 29 skips the
// bounds 27 to 29 and runs 30 and 31. The columns are nullable without a default, so existing rows
// read NULL in them; SQLite would refuse a NOT NULL column added without a default.
const std::vector<LadderStep>& columnLadder() {
  static const std::vector<LadderStep> steps = {
      {27, {{"ds_surveys", "parcel_label TEXT"}}},
      {28,
       {{"ds_surveys", "completed_at TEXT"},
        {"ds_surveys", "lf REAL"},
        {"ds_surveys", "la REAL"},
        {"ds_surveys", "lm REAL"}}},
      {29,
       {{"ds_job_data", "eosp_at TEXT"},
        {"ds_job_data", "pilot_on_board_at TEXT"},
        {"ds_job_data", "all_fast_at TEXT"}}},
      {30,
       {{"ds_job_data", "tank_correction_mode TEXT"},
        {"ds_job_data", "tank_table_division REAL"},
        {"ds_deductible_tanks", "volume_correction_m3 REAL"},
        {"ds_deductible_tanks", "table_division REAL"},
        {"ds_deductible_tanks", "table_trim_1 REAL"},
        {"ds_deductible_tanks", "table_trim_2 REAL"},
        {"ds_deductible_tanks", "vol_floor_t1 REAL"},
        {"ds_deductible_tanks", "vol_floor_t2 REAL"},
        {"ds_deductible_tanks", "vol_ceil_t1 REAL"},
        {"ds_deductible_tanks", "vol_ceil_t2 REAL"}}},
      {31,
       {{"ds_job_data", "tank_correction_unit TEXT"},
        {"ds_deductible_tanks", "corr_floor_t1 REAL"},
        {"ds_deductible_tanks", "corr_floor_t2 REAL"},
        {"ds_deductible_tanks", "corr_ceil_t1 REAL"},
        {"ds_deductible_tanks", "corr_ceil_t2 REAL"}}},
  };
  return steps;
}

// Table and column names cannot be bound as SQL parameters, so they are put into the text; pass
// literals only. SQLite has no "IF NOT EXISTS" for a column, so adding one that is already there
// fails.
void addColumn(SqliteDatabase& db, const ColumnAddition& addition) {
  db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                 .arg(QLatin1String(addition.table), QLatin1String(addition.definition)));
}

QString ownJobId(const QString& row) { return row + QStringLiteral(".job_id"); }

// Returns a bare SELECT without parentheses; code that uses it as a value inside an expression has
// to add them, as entryLogJobId does.
QString surveyJobId(const QString& row) {
  return QStringLiteral("SELECT job_id FROM ds_surveys WHERE id = ") + row + QStringLiteral(".survey_id");
}

// A log row names either a job or a survey. With job_id 7 the COALESCE gives 7 at once; with
// job_id NULL and survey_id 3 it falls through to the job_id of survey 3.
QString entryLogJobId(const QString& row) {
  return QStringLiteral("COALESCE(") + row + QStringLiteral(".job_id, (") + surveyJobId(row) + QStringLiteral("))");
}

// The jobs lookup acts as a filter: for a job of another cargo type it finds no row, so the value
// is NULL instead of the job's id. The tables it serves are not limited to draft surveys.
QString draftSurveyJobId(const QString& row) {
  return QStringLiteral("SELECT id FROM jobs WHERE id = ") + row +
         QStringLiteral(".job_id AND cargo_type = 'draft_survey'");
}

// Pairs each table with the expression that leads from its row to a job id. A new table of this
// module needs an entry here, or its changes fire no trigger from this list.
QStringList buildSyncTriggerSql() {
  QStringList statements;
  const std::pair<const char*, JobIdSelect> tables[] = {
      {"ds_job_data", ownJobId},
      {"ds_surveys", ownJobId},
      {"ds_deductibles", surveyJobId},
      {"ds_deductible_tanks", surveyJobId},
      {"ds_tank_density_settings", surveyJobId},
      {"ds_entry_log", entryLogJobId},
      {"vessel_details", draftSurveyJobId},
      {"job_photos", draftSurveyJobId},
  };
  for (const auto& [table, jobId] : tables) statements << SyncDirtyTriggers::allEvents(QLatin1String(table), jobId);
  // The jobs table is shared with other cargo types, so its trigger covers updates alone, is given
  // a fixed set of columns and carries a condition on cargo_type. A further jobs column that
  // should count as a change has to be added to this list.
  statements << SyncDirtyTriggers::trigger(
      QStringLiteral("jobs"), TriggerEvent::Update, [](const QString& row) { return row + QStringLiteral(".id"); },
      {QStringLiteral("name"), QStringLiteral("vessel"), QStringLiteral("port"), QStringLiteral("date"),
       QStringLiteral("status"), QStringLiteral("completed_at"), QStringLiteral("survey_type")},
      QStringLiteral("NEW.cargo_type = 'draft_survey'"));
  return statements;
}

}  // namespace

// Tables come first because SQLite refuses a trigger on a table that does not exist. For the same
// reason jobs, vessel_details and job_photos, which are not created here, must already be present.
void DraftSurveyDatabaseModule::onCreate(SqliteDatabase& db) {
  createTables(db);
  createSyncTriggers(db);
}

void DraftSurveyDatabaseModule::onUpgrade(SqliteDatabase& db, int oldVersion) {
  // createTables already writes the current columns, so the return is essential: going on to the
  // ladder would add them a second time and fail.
  if (oldVersion < 26) {
    createTables(db);
    createSyncTriggers(db);
    return;
  }
  // A file whose module tables were never created gets them from onCreate,
  // which the open runs next because the marker table is missing.
  if (!db.tableExists(QStringLiteral("ds_job_data"))) return;
  for (const LadderStep& step : columnLadder()) {
    if (oldVersion < step.below) {
      for (const ColumnAddition& addition : step.columns) addColumn(db, addition);
    }
  }
  // The table is created in its current form, device_label included. The steps up to the triggers
  // must stay ahead of them, since the triggers name this table and ds_tank_density_settings.
  if (oldVersion < 32) createEntryLog(db);
  if (oldVersion < 36) createTankDensitySettings(db);
  if (oldVersion < 37) addColumn(db, {"ds_job_data", "tank_trim_interval REAL"});
  if (oldVersion >= 39) return;
  // A version below 39 does not tell whether the column is there: a file from 31 has just received
  // it with the new table, while one from 32 to 38 may have the table without it. Hence the look
  // at the actual columns.
  if (!db.tableColumns(QStringLiteral("ds_entry_log")).contains(QStringLiteral("device_label"))) {
    addColumn(db, {"ds_entry_log", "device_label TEXT"});
  }
  createSyncTriggers(db);
}

// Drops ds_job_data only when job_id is its sole column and it holds no row, and returns true only
// then. While the stub stands, the plain CREATE TABLE in createTables would fail on the name.
bool DraftSurveyDatabaseModule::dropPlaceholderTables(SqliteDatabase& db) {
  if (db.tableColumns(QStringLiteral("ds_job_data")) != QStringList{QStringLiteral("job_id")}) return false;
  if (db.queryFirst(QStringLiteral("SELECT 1 FROM ds_job_data LIMIT 1"))) return false;  // never drop rows
  db.execute(QStringLiteral("DROP TABLE ds_job_data"));
  return true;
}

// Built on the first call and kept for the life of the program, so the reference stays valid and
// installing and comparing work from identical text.
const QStringList& DraftSurveyDatabaseModule::syncTriggerSql() {
  static const QStringList statements = buildSyncTriggerSql();
  return statements;
}

void DraftSurveyDatabaseModule::createSyncTriggers(SqliteDatabase& db) {
  SyncDirtyTriggers::install(db, syncTriggerSql());
}

QStringList DraftSurveyDatabaseModule::replaceOutdatedSyncTriggers(SqliteDatabase& db) {
  return SyncDirtyTriggers::replaceOutdated(db, syncTriggerSql());
}

void DraftSurveyDatabaseModule::onOpen(SqliteDatabase& db) {
  // Earlier builds wrote triggers whose "INSERT OR REPLACE" failed under an
  // upsert; the schema version did not change with them.
  replaceOutdatedSyncTriggers(db);
}

// No statement has "IF NOT EXISTS", so this must run once, on a file without these tables. job_id
// as primary key allows one ds_job_data row per job. The cascades take effect only on connections
// with SQLite's foreign key enforcement switched on; deleting a job then removes its surveys and,
// through them, their deductibles, tanks, settings and log rows.
void DraftSurveyDatabaseModule::createTables(SqliteDatabase& db) {
  db.execute(
      QStringLiteral("CREATE TABLE ds_job_data ("
                     "job_id INTEGER PRIMARY KEY, "
                     "server_id TEXT NOT NULL UNIQUE, "
                     "account TEXT, "
                     "our_ref TEXT, "
                     "cargo_description TEXT, "
                     "commenced_at TEXT, "
                     "completed_at TEXT, "
                     "eosp_at TEXT, "
                     "pilot_on_board_at TEXT, "
                     "all_fast_at TEXT, "
                     "tank_correction_mode TEXT, "
                     "tank_table_division REAL, "
                     "tank_correction_unit TEXT, "
                     "tank_trim_interval REAL, "
                     "lbp REAL, "
                     "breadth REAL, "
                     "table_density REAL, "
                     "lightship REAL, "
                     "declared_constant REAL, "
                     "bl_quantity REAL, "
                     "lf REAL, "
                     "la REAL, "
                     "lm REAL, "
                     "keel_plate_m REAL, "
                     "master TEXT, "
                     "chief_engineer TEXT, "
                     "chief_officer TEXT, "
                     "berthing TEXT, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  db.execute(
      QStringLiteral("CREATE TABLE ds_surveys ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL UNIQUE, "
                     "job_id INTEGER NOT NULL, "
                     "kind TEXT NOT NULL, "
                     "sequence INTEGER NOT NULL, "
                     "surveyed_at TEXT, "
                     "completed_at TEXT, "
                     "draft_fwd_p REAL, "
                     "draft_fwd_s REAL, "
                     "draft_mid_p REAL, "
                     "draft_mid_s REAL, "
                     "draft_aft_p REAL, "
                     "draft_aft_s REAL, "
                     "near_draft REAL, "
                     "near_displacement REAL, "
                     "tpc REAL, "
                     "lcf_mode TEXT, "
                     "lcf_value REAL, "
                     "trim_factor_fwd REAL, "
                     "trim_factor_aft REAL, "
                     "mtc_plus REAL, "
                     "mtc_minus REAL, "
                     "density_observed REAL, "
                     "hydrometer_no TEXT, "
                     "seastate INTEGER, "
                     "lf REAL, "
                     "la REAL, "
                     "lm REAL, "
                     "parcel_label TEXT, "
                     "notes TEXT, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  // One total per survey and category; a second insert for the same pair violates the UNIQUE
  // constraint.
  db.execute(
      QStringLiteral("CREATE TABLE ds_deductibles ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL UNIQUE, "
                     "survey_id INTEGER NOT NULL, "
                     "category TEXT NOT NULL, "
                     "total_mt REAL NOT NULL, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (survey_id) REFERENCES ds_surveys(id) ON DELETE CASCADE, "
                     "UNIQUE (survey_id, category))"));
  // Several tanks may share a category, so there is no such constraint here. Only weight_mt is
  // required among the figures: a tank can be stored with its weight alone, its sounding and table
  // values left NULL.
  db.execute(
      QStringLiteral("CREATE TABLE ds_deductible_tanks ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL UNIQUE, "
                     "survey_id INTEGER NOT NULL, "
                     "category TEXT NOT NULL, "
                     "tank_name TEXT NOT NULL, "
                     "sounding_m REAL, "
                     "sounding_correction_m REAL, "
                     "volume_m3 REAL, "
                     "density REAL, "
                     "volume_correction_m3 REAL, "
                     "table_division REAL, "
                     "table_trim_1 REAL, "
                     "table_trim_2 REAL, "
                     "vol_floor_t1 REAL, "
                     "vol_floor_t2 REAL, "
                     "vol_ceil_t1 REAL, "
                     "vol_ceil_t2 REAL, "
                     "corr_floor_t1 REAL, "
                     "corr_floor_t2 REAL, "
                     "corr_ceil_t1 REAL, "
                     "corr_ceil_t2 REAL, "
                     "weight_mt REAL NOT NULL, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (survey_id) REFERENCES ds_surveys(id) ON DELETE CASCADE)"));
  // SQLite does not index foreign key columns by itself; without these, each cascade would scan
  // the whole child table.
  db.execute(QStringLiteral("CREATE INDEX idx_ds_surveys_job_id ON ds_surveys(job_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_ds_deductibles_survey_id ON ds_deductibles(survey_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_ds_deductible_tanks_survey_id ON ds_deductible_tanks(survey_id)"));
  createEntryLog(db);
  createTankDensitySettings(db);
}

// The CHECK demands exactly one owner. Survey 5 with a NULL job compares 0 <> 1 and passes; both
// set (0 <> 0) or both NULL (1 <> 1) is rejected.
void DraftSurveyDatabaseModule::createEntryLog(SqliteDatabase& db) {
  db.execute(
      QStringLiteral("CREATE TABLE ds_entry_log ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "survey_id INTEGER, "
                     "job_id INTEGER, "
                     "field_key TEXT NOT NULL, "
                     "old_value TEXT, "
                     "new_value TEXT, "
                     "changed_at TEXT NOT NULL, "
                     "device_label TEXT, "
                     "FOREIGN KEY (survey_id) REFERENCES ds_surveys(id) ON DELETE CASCADE, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE, "
                     "CHECK ((survey_id IS NULL) <> (job_id IS NULL)))"));
  db.execute(QStringLiteral("CREATE INDEX idx_ds_entry_log_survey ON ds_entry_log(survey_id)"));
  db.execute(QStringLiteral("CREATE INDEX idx_ds_entry_log_job ON ds_entry_log(job_id)"));
}

// Shared by createTables and the upgrade from below 36. It needs no index of its own on survey_id,
// because the one SQLite makes for UNIQUE (survey_id, category) starts with that column.
void DraftSurveyDatabaseModule::createTankDensitySettings(SqliteDatabase& db) {
  db.execute(
      QStringLiteral("CREATE TABLE ds_tank_density_settings ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "server_id TEXT NOT NULL UNIQUE, "
                     "survey_id INTEGER NOT NULL, "
                     "category TEXT NOT NULL, "
                     "mode TEXT NOT NULL, "
                     "common_density REAL, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (survey_id) REFERENCES ds_surveys(id) ON DELETE CASCADE, "
                     "UNIQUE (survey_id, category))"));
}

}  // namespace tw
