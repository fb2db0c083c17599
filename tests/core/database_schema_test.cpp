// The shared tables on real files: the shape of a new database, the same
// shape after upgrading older files, and what deleting a job takes with it.

#include "core/database/app_database.h"
#include "core/utils/uuid.h"
#include "database_legacy_files.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "modules/stowage/data/stowage_database_module.h"
#include "test_env.h"
#include "uuid_pattern.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QSet>

using namespace tw;

namespace {

QStringList columnsOf(SqliteDatabase& db, const QString& table) { return db.tableColumns(table); }

// Everything about the schema that matters to the program, independent of how
// the CREATE texts read: columns with their types, constraints and defaults,
// foreign keys, and indexes with their columns and uniqueness.
QStringList schemaFingerprint(SqliteDatabase& db) {
  QStringList out;
  const auto tables = db.query(
      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
  auto text = [](const DbValue& v) -> QString {
    if (const auto* s = std::get_if<QString>(&v)) return *s;
    if (const auto* i = std::get_if<long long>(&v)) return QString::number(*i);
    return QStringLiteral("NULL");
  };
  for (const DbRow& t : tables) {
    const QString table = *t.asText(QStringLiteral("name"));
    for (const DbRow& c : db.query(QStringLiteral("SELECT * FROM pragma_table_info(?) ORDER BY cid"), {table})) {
      out << QStringLiteral("%1 col %2 %3 %4 notnull=%5 default=%6 pk=%7")
                 .arg(table, text(c.value(QStringLiteral("cid"))), text(c.value(QStringLiteral("name"))),
                      text(c.value(QStringLiteral("type"))), text(c.value(QStringLiteral("notnull"))),
                      text(c.value(QStringLiteral("dflt_value"))), text(c.value(QStringLiteral("pk"))));
    }
    for (const DbRow& f : db.query(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {table})) {
      out << QStringLiteral("%1 fk %2 -> %3(%4) on delete %5")
                 .arg(table, text(f.value(QStringLiteral("from"))), text(f.value(QStringLiteral("table"))),
                      text(f.value(QStringLiteral("to"))), text(f.value(QStringLiteral("on_delete"))));
    }
    QStringList indexes;
    for (const DbRow& i : db.query(QStringLiteral("SELECT * FROM pragma_index_list(?)"), {table})) {
      const QString name = text(i.value(QStringLiteral("name")));
      QStringList cols;
      for (const DbRow& ic : db.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {name})) {
        cols << text(ic.value(QStringLiteral("name")));
      }
      indexes << QStringLiteral("%1 index %2 unique=%3 (%4)")
                     .arg(table, name, text(i.value(QStringLiteral("unique"))), cols.join(QLatin1Char(',')));
    }
    indexes.sort();
    out << indexes;
  }
  return out;
}

QStringList split(const char* commaList) {
  QStringList out;
  for (const QString& s : QString::fromLatin1(commaList).split(QLatin1Char(','))) out << s.trimmed();
  return out;
}

class SchemaTest : public tw::test::TidewickTest {
 protected:
  // An AppDatabase over a file of the test's folder with this build's modules.
  std::unique_ptr<AppDatabase> openApp(const QString& name) {
    auto app = std::make_unique<AppDatabase>(env.scratchDir() + QLatin1Char('/') + name);
    app->registerModule(std::make_shared<DraftSurveyDatabaseModule>());
    app->registerModule(std::make_shared<StowageDatabaseModule>());
    app->initialize();
    return app;
  }

  QStringList freshFingerprint() {
    auto fresh = openApp(QStringLiteral("fresh.db"));
    return schemaFingerprint(fresh->database());
  }
};

TEST_F(SchemaTest, NewDatabaseHasTheSharedTablesInOrder) {
  auto app = openApp(QStringLiteral("new.db"));
  SqliteDatabase& db = app->database();
  EXPECT_EQ(db.userVersion(), 41);
  EXPECT_EQ(columnsOf(db, QStringLiteral("jobs")),
            split("id, name, vessel, port, date, cargo_type, mode, status, hold_count, offline_mode, survey_type, "
                  "default_product_type, default_product_type_other, created_at, updated_at, completed_at, "
                  "job_uuid, owner_user_id, cloud_version, cloud_synced_at, cloud_hash, cloud_error"));
  EXPECT_EQ(columnsOf(db, QStringLiteral("vessel_details")),
            split("job_id, server_id, imo_number, vessel_type, flag, year_built, gross_tonnage, dwt, owner, "
                  "call_sign, classification, net_tonnage, summer_draft, lightship, delivery_date, created_at, "
                  "updated_at, loa, lbp, beam, depth_moulded"));
  EXPECT_EQ(columnsOf(db, QStringLiteral("job_photos")), split("id, job_id, category, filepath, caption, created_at"));
  EXPECT_EQ(columnsOf(db, QStringLiteral("report_generations")),
            split("id, server_id, job_id, module_type, generated_at, file_path, file_bytes_size, survey_type"));
  EXPECT_EQ(columnsOf(db, QStringLiteral("sync_pending_deletes")),
            split("job_uuid, requested_at, known_version, fingerprint"));
  EXPECT_EQ(columnsOf(db, QStringLiteral("sync_upload_attempts")), split("job_uuid, content_hash, attempted_at"));
  EXPECT_EQ(columnsOf(db, QStringLiteral("sync_sent_deletes")), split("job_uuid, known_version, sent_at"));
  EXPECT_EQ(columnsOf(db, QStringLiteral("sync_dirty")), split("job_id, touched_at"));
  EXPECT_TRUE(db.tableExists(QStringLiteral("ds_job_data")));
  EXPECT_TRUE(db.tableExists(QStringLiteral("stow_job_data")));

  // The shared tables' indexes (each module checks its own).
  const auto indexes = db.query(
      QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name IN "
                     "('jobs', 'job_photos', 'report_generations') ORDER BY rowid"));
  ASSERT_EQ(indexes.size(), 4u);
  EXPECT_EQ(indexes[0].asText(QStringLiteral("sql")),
            QStringLiteral("CREATE INDEX idx_job_photos_job_id ON job_photos(job_id)"));
  EXPECT_EQ(indexes[1].asText(QStringLiteral("sql")), QStringLiteral("CREATE INDEX idx_jobs_status ON jobs(status)"));
  EXPECT_EQ(indexes[2].asText(QStringLiteral("sql")),
            QStringLiteral("CREATE UNIQUE INDEX idx_jobs_job_uuid ON jobs(job_uuid)"));
  EXPECT_EQ(
      indexes[3].asText(QStringLiteral("sql")),
      QStringLiteral("CREATE INDEX idx_report_generations_job_module ON report_generations(job_id, module_type)"));

  // Defaults a job row relies on, and UUID uniqueness (NULLs allowed).
  db.execute(
      QStringLiteral("INSERT INTO jobs (name, date, mode, created_at, updated_at, job_uuid) "
                     "VALUES ('a', '2024-05-01', 'n/a', 't', 't', NULL), ('b', '2024-05-01', 'n/a', 't', 't', NULL)"));
  const auto job = db.queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = 1"));
  EXPECT_EQ(job->asText(QStringLiteral("cargo_type")), QStringLiteral("coil"));
  EXPECT_EQ(job->asText(QStringLiteral("status")), QStringLiteral("active"));
  EXPECT_EQ(job->asInt(QStringLiteral("hold_count")), 1);
  EXPECT_EQ(job->asInt(QStringLiteral("offline_mode")), 0);
  EXPECT_EQ(job->asText(QStringLiteral("survey_type")), QStringLiteral("discharging"));
  EXPECT_EQ(job->asInt(QStringLiteral("cloud_version")), 0);
  db.execute(QStringLiteral("UPDATE jobs SET job_uuid = 'u' WHERE id = 1"));
  EXPECT_THROW(db.execute(QStringLiteral("UPDATE jobs SET job_uuid = 'u' WHERE id = 2")), DatabaseError);
}

struct UpgradeCase {
  int version;
  int jobs;
  // Which seeded jobs carry a UUID already (only files with the column).
  bool (*hasUuid)(int index);
};

class UpgradeTest : public SchemaTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTest, OlderFileEndsInTheNewShapeKeepingUuids) {
  const UpgradeCase c = GetParam();
  const QString path = env.scratchDir() + QStringLiteral("/old.db");
  auto seeded = [&](int i) -> std::optional<QString> {
    if (!c.hasUuid(i)) return std::nullopt;
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
  };
  tw::test::writeLegacyDatabase(path, c.version, c.jobs, seeded);

  AppDatabase app(path);
  app.registerModule(std::make_shared<DraftSurveyDatabaseModule>());
  app.registerModule(std::make_shared<StowageDatabaseModule>());
  app.initialize();
  SqliteDatabase& db = app.database();

  EXPECT_EQ(db.userVersion(), 41);
  EXPECT_EQ(schemaFingerprint(db), freshFingerprint());

  const auto rows =
      db.query(QStringLiteral("SELECT id, name, job_uuid, owner_user_id, cloud_version, cloud_synced_at, "
                              "cloud_hash, cloud_error FROM jobs ORDER BY id"));
  ASSERT_EQ(rows.size(), static_cast<size_t>(c.jobs));
  QSet<QString> seen;
  for (int i = 0; i < c.jobs; ++i) {
    const DbRow& row = rows[static_cast<size_t>(i)];
    EXPECT_EQ(row.asText(QStringLiteral("name")), QStringLiteral("Job %1").arg(i));
    const std::optional<QString> uuid = row.asText(QStringLiteral("job_uuid"));
    ASSERT_TRUE(uuid) << "job " << i;
    if (const auto kept = seeded(i)) {
      EXPECT_EQ(*uuid, *kept);
    } else {
      EXPECT_TRUE(tw::test::isLowercaseUuidV4(*uuid)) << uuid->toStdString();
    }
    seen.insert(*uuid);
    EXPECT_TRUE(isNull(row.value(QStringLiteral("owner_user_id"))));
    EXPECT_EQ(row.asInt(QStringLiteral("cloud_version")), 0);
    EXPECT_TRUE(isNull(row.value(QStringLiteral("cloud_synced_at"))));
    EXPECT_TRUE(isNull(row.value(QStringLiteral("cloud_hash"))));
    EXPECT_TRUE(isNull(row.value(QStringLiteral("cloud_error"))));
  }
  EXPECT_EQ(seen.size(), c.jobs);
}

INSTANTIATE_TEST_SUITE_P(Versions, UpgradeTest,
                         ::testing::Values(UpgradeCase{24, 40, [](int) { return false; }},
                                           UpgradeCase{37, 40, [](int i) { return i % 3 == 0; }},
                                           UpgradeCase{38, 12, [](int) { return true; }}),
                         [](const ::testing::TestParamInfo<UpgradeCase>& info) {
                           return "Version" + std::to_string(info.param.version);
                         });

TEST_F(SchemaTest, DeletingAJobCascadesToItsRowsButNotToTheSyncTables) {
  auto app = openApp(QStringLiteral("cascade.db"));
  SqliteDatabase& db = app->database();
  for (const char* uuid : {"u-1", "u-2"}) {
    db.execute(QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, created_at, updated_at, job_uuid) "
                              "VALUES ('j', '2024-05-01', 'draft_survey', 'n/a', 't', 't', ?)"),
               {QString::fromLatin1(uuid)});
  }
  for (long long job : {1LL, 2LL}) {
    db.execute(QStringLiteral(
                   "INSERT INTO job_photos (job_id, category, filepath, created_at) VALUES (?, 'general', 'p', 't')"),
               {job});
    db.execute(
        QStringLiteral("INSERT INTO report_generations (server_id, job_id, module_type, generated_at, file_path, "
                       "file_bytes_size, survey_type) VALUES (?, ?, 'draft_survey', 't', 'f', 1, 'loading')"),
        {QStringLiteral("r-%1").arg(job), job});
    db.execute(QStringLiteral(
                   "INSERT INTO vessel_details (job_id, server_id, created_at, updated_at) VALUES (?, ?, 't', 't')"),
               {job, QStringLiteral("v-%1").arg(job)});
    db.execute(QStringLiteral("INSERT OR REPLACE INTO sync_dirty (job_id, touched_at) VALUES (?, 't')"), {job});
    db.execute(QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, created_at, updated_at) "
                              "VALUES (?, ?, 't', 't')"),
               {job, QStringLiteral("d-%1").arg(job)});
  }
  db.execute(QStringLiteral("INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES ('u-1', 't')"));

  db.execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {1LL});

  auto countFor = [&](const char* table, long long job) {
    return *db.queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE job_id = ?").arg(QLatin1String(table)),
                          {job})
                ->asInt(QStringLiteral("c"));
  };
  for (const char* table : {"job_photos", "report_generations", "vessel_details", "ds_job_data"}) {
    EXPECT_EQ(countFor(table, 1), 0) << table;
    EXPECT_EQ(countFor(table, 2), 1) << table;
  }
  EXPECT_EQ(countFor("sync_dirty", 1), 1);
  EXPECT_TRUE(db.queryFirst(QStringLiteral("SELECT 1 FROM sync_pending_deletes WHERE job_uuid = 'u-1'")));
}

}  // namespace
