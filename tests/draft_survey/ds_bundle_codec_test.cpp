// Draft survey jobs through real job bundle files: the module tables as the
// writer packs them, round trips through the importer with new ids and kept
// server_ids, replacing a job, bundles from older or newer programs, and
// hostile rows that must fail the job's import and leave nothing behind.

#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/modules/module_registry.h"
#include "core/utils/json.h"
#include "ds_job_fixture.h"
#include "log_capture.h"
#include "modules/draft_survey/draft_survey_manifest.h"
#include "modules/draft_survey/export/ds_job_bundle_codec.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace tw;

namespace {

using Tamper = std::function<void(BundleTables&)>;

BundleRows& tableIn(BundleTables& tables, const char* name) {
  for (auto& [table, rows] : tables) {
    if (table == QLatin1String(name)) return rows;
  }
  throw std::logic_error(std::string("no table ") + name);
}

// Packs what the real codec exports after tamper changed it: how a bundle made
// by another program, or made up, reaches the importer.
class TamperingCodec final : public JobBundleCodec {
 public:
  explicit TamperingCodec(Tamper tamper) : tamper_(std::move(tamper)) {}
  QString cargoType() const override { return DsJobBundleCodec::shared()->cargoType(); }
  BundleTables exportTables(SqliteDatabase& db, long long jobId) const override {
    BundleTables tables = DsJobBundleCodec::shared()->exportTables(db, jobId);
    tamper_(tables);
    return tables;
  }
  void importTables(SqliteDatabase&, const BundleTables&, IdMap&) const override {}
  void deleteJobRows(SqliteDatabase&, long long) const override {}

 private:
  Tamper tamper_;
};

class DsBundleCodecTest : public test::DsJobFixture {
 protected:
  DsBundleCodecTest() {
    other.registerModule(std::make_shared<DraftSurveyDatabaseModule>());
    other.initialize();
    registry.registerManifest(draftSurveyManifest(app));
  }

  JobBundleCollaborators on(AppDatabase& database) {
    JobBundleCollaborators c;
    c.database = &database;
    c.documentsRoot = [this] { return env.documentsDir(); };
    c.codecFor = [this](const QString& cargo) { return registry.codecFor(cargo); };
    c.currentUserId = [] { return std::optional<long long>(42); };
    c.now = clock;
    return c;
  }

  QString exportJob(long long jobId, const Tamper& tamper = {}) {
    const QString path = env.scratchDir() + QStringLiteral("/job%1.twjob").arg(++files);
    JobBundleCollaborators c = on(app);
    if (tamper) {
      auto codec = std::make_shared<TamperingCodec>(tamper);
      c.codecFor = [codec](const QString&) { return codec; };
    }
    test::awaitTask(JobBundleWriter(c).exportJob(jobId, path));
    return path;
  }

  ImportResult importInto(AppDatabase& database, const QString& path) {
    ExistingJobCallback replace = [](ExistingJobSummary) -> QCoro::Task<ExistingJobDecision> {
      co_return ExistingJobDecision::replace;
    };
    return test::awaitTask(JobBundleImporter(on(database)).importFile(path, replace));
  }

  std::vector<long long> surveyIds(SqliteDatabase& database, long long jobId) {
    std::vector<long long> ids;
    for (const DbRow& row :
         database.query(QStringLiteral("SELECT id FROM ds_surveys WHERE job_id = ? ORDER BY id"), {jobId})) {
      ids.push_back(*row.asInt(QStringLiteral("id")));
    }
    return ids;
  }

  AppDatabase other{env.scratchDir() + QStringLiteral("/other.db")};  // a second computer
  ModuleRegistry registry;
  int files = 0;
};

TEST_F(DsBundleCodecTest, TheRegistryFindsTheCodecAndItPacksSixTablesInOrder) {
  ASSERT_EQ(registry.codecFor(QStringLiteral("draft_survey")), DsJobBundleCodec::shared());
  const long long full = addFullJob(QStringLiteral("a"));
  const long long bare = addBareJob(QStringLiteral("b"));
  db().execute(QStringLiteral("INSERT INTO ds_entry_log (job_id, field_key, changed_at) VALUES (?, 'Job created', "
                              "'2025-03-01T00:00:00.000Z')"),
               {bare});

  const Json document = test::awaitTask(JobBundleWriter(on(app)).buildJobJson(bare));
  const Json& module = document.at("module");
  std::vector<std::string> keys;
  for (const auto& [key, rows] : module.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"ds_job_data", "ds_surveys", "ds_deductibles", "ds_deductible_tanks",
                                            "ds_tank_density_settings", "ds_entry_log"}));
  for (const char* empty :
       {"ds_job_data", "ds_surveys", "ds_deductibles", "ds_deductible_tanks", "ds_tank_density_settings"}) {
    EXPECT_TRUE(module.at(empty).is_array() && module.at(empty).empty()) << empty;
  }
  ASSERT_EQ(module.at("ds_entry_log").size(), 1u);
  EXPECT_EQ(module.at("ds_entry_log")[0].at("field_key"), "Job created");

  // The full job: rows by ascending id, the log with the job's own row and its
  // surveys' rows, nothing of the other job.
  const BundleTables tables = DsJobBundleCodec::shared()->exportTables(db(), full);
  ASSERT_EQ(tables.size(), 6u);
  const std::vector<size_t> sizes = {1, 3, 6, 6, 3, 4};
  for (size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i].second.size(), sizes[i]) << tables[i].first.toStdString();
    long long previous = 0;
    for (const DbRow& row : tables[i].second) {
      if (!row.has(QStringLiteral("id"))) continue;
      EXPECT_GT(*row.asInt(QStringLiteral("id")), previous) << tables[i].first.toStdString();
      previous = *row.asInt(QStringLiteral("id"));
    }
  }
}

TEST_F(DsBundleCodecTest, ExportDeleteImportGivesTheSameRowsWithNewIds) {
  const long long job = addFullJob(QStringLiteral("a"));
  const long long neighbour = addFullJob(QStringLiteral("n"), QStringLiteral("Neighbour"));
  const QStringList before = moduleRows(job);
  const QStringList neighbourRows = moduleRows(neighbour);
  const std::vector<long long> oldSurveys = surveyIds(db(), job);
  const QString path = exportJob(job);

  db().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {job});
  const ImportResult result = importInto(app, path);
  ASSERT_EQ(result.jobs.size(), 1u);
  EXPECT_EQ(result.jobs[0].outcome, ImportOutcome::created);
  const long long copy = *result.jobs[0].localId;
  EXPECT_NE(copy, job);

  EXPECT_EQ(moduleRows(copy), before) << "same rows, same server_ids, references to the job's own surveys";
  EXPECT_EQ(moduleRows(neighbour), neighbourRows);
  const std::vector<long long> newSurveys = surveyIds(db(), copy);
  ASSERT_EQ(newSurveys.size(), 3u);
  for (const long long id : newSurveys) EXPECT_EQ(std::count(oldSurveys.begin(), oldSurveys.end(), id), 0);
  for (const char* table : {"ds_deductibles", "ds_deductible_tanks", "ds_tank_density_settings", "ds_entry_log"}) {
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM %1 WHERE survey_id IN (%2, %3, %4)")
                        .arg(QLatin1String(table))
                        .arg(oldSurveys[0])
                        .arg(oldSurveys[1])
                        .arg(oldSurveys[2])),
              0)
        << table;
  }
  // The log keeps its order: survey rows first, then the job's own.
  const std::vector<DbRow> log = db().query(
      QStringLiteral("SELECT job_id, survey_id FROM ds_entry_log WHERE job_id = ?1 OR survey_id IN (SELECT id FROM "
                     "ds_surveys WHERE job_id = ?1) ORDER BY id"),
      {copy});
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log.back().asInt(QStringLiteral("job_id")), copy);
  EXPECT_TRUE(isNull(log.back().value(QStringLiteral("survey_id"))));

  // The same bundle on a second computer reads the same.
  const ImportResult elsewhere = importInto(other, path);
  EXPECT_EQ(moduleRowsIn(other.database(), *elsewhere.jobs[0].localId), before);
}

TEST_F(DsBundleCodecTest, ReplacingAJobDeletesEveryModuleRowFirst) {
  const long long job = addFullJob(QStringLiteral("a"));
  const QStringList exported = moduleRows(job);
  const QList<long long> countsAtExport = tableCounts(db());
  const QString path = exportJob(job);

  // Changed here after the export: a fourth survey with its rows, another job
  // log row, a tank renamed.
  const long long extra = addSurvey(job, QStringLiteral("intermediate"), 2);
  insertTank(extra, DsDeductibleCategory::ballast, QStringLiteral("Aft Peak"), 12.5);
  db().execute(QStringLiteral("INSERT INTO ds_entry_log (survey_id, field_key, changed_at) VALUES (?, 'Aft P', 't')"),
               {extra});
  db().execute(QStringLiteral("INSERT INTO ds_entry_log (job_id, field_key, changed_at) VALUES (?, 'Breadth', 't')"),
               {job});
  db().execute(
      QStringLiteral("UPDATE ds_deductible_tanks SET tank_name = 'Renamed' WHERE server_id = 'a-final-tank1'"));

  const ImportResult result = importInto(app, path);
  ASSERT_EQ(result.jobs.size(), 1u);
  EXPECT_EQ(result.jobs[0].outcome, ImportOutcome::replaced);
  EXPECT_EQ(result.jobs[0].localId, job);
  EXPECT_EQ(moduleRows(job), exported);
  EXPECT_EQ(tableCounts(db()), countsAtExport) << "no row of the replaced job is left over";
}

TEST_F(DsBundleCodecTest, DeletingAJobsRowsDoesNotRelyOnCascades) {
  const long long job = addFullJob(QStringLiteral("a"));
  const long long neighbour = addFullJob(QStringLiteral("n"), QStringLiteral("Neighbour"));
  const QStringList neighbourRows = moduleRows(neighbour);
  db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  db().transaction([&](SqliteDatabase& txn) { DsJobBundleCodec::shared()->deleteJobRows(txn, job); });
  db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  EXPECT_EQ(tableCounts(db()), (QList<long long>{2, 2, 0, 1, 3, 6, 6, 3, 4}));
  EXPECT_EQ(moduleRows(neighbour), neighbourRows);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE id = ?"), {job}), 1);
}

TEST_F(DsBundleCodecTest, OlderAndNewerBundlesImport) {
  const long long job = addFullJob(QStringLiteral("a"));
  const QString hostile = QStringLiteral("x\"); DROP TABLE jobs; --");
  const QString path = exportJob(job, [&](BundleTables& tables) {
    // An older program: no density settings, no entry log.
    std::erase_if(tables, [](const auto& table) {
      return table.first == QLatin1String("ds_tank_density_settings") || table.first == QLatin1String("ds_entry_log");
    });
    // A newer one: columns this program does not know.
    for (DbRow& row : tableIn(tables, "ds_surveys")) {
      row.append(QStringLiteral("hull_colour"), QStringLiteral("red"));
      row.append(hostile, 1LL);
    }
  });
  test::LogCapture log;
  const ImportResult result = importInto(other, path);
  const long long copy = *result.jobs[0].localId;
  SqliteDatabase& b = other.database();
  EXPECT_EQ(moduleRowsIn(b, copy), moduleRows(job).filter(QRegularExpression(QStringLiteral(
                                       "^(ds_job_data|ds_surveys|ds_deductibles|ds_deductible_tanks)\\|"))));
  EXPECT_EQ(tableCounts(b), (QList<long long>{1, 1, 0, 1, 3, 6, 6, 0, 0}));
  EXPECT_TRUE(
      log.contains(QStringLiteral("ds_surveys: dropping unknown columns [hull_colour, x\"); DROP TABLE jobs; --]")))
      << log.all().toStdString();
}

struct HostileCase {
  const char* name;
  std::function<void(SqliteDatabase&)> prepare;  // on the exporting computer
  Tamper tamper;
  const char* error;  // the exact text, or the start of a format error's detail
  bool formatError;
};

TEST_F(DsBundleCodecTest, HostileRowsFailTheJobAndLeaveNothing) {
  const auto setFirst = [](const char* table, const char* column, DbValue value) {
    return [=](BundleTables& tables) {
      BundleRows& rows = tableIn(tables, table);
      rows.front() = withColumn(rows.front(), QLatin1String(column), value);
    };
  };
  const std::vector<HostileCase> cases = {
      {"tank of a survey outside the bundle",
       {},
       setFirst("ds_deductible_tanks", "survey_id", 999LL),
       "IdMap: no mapping for ds_surveys id 999",
       false},
      {"log row with a text id",
       {},
       setFirst("ds_entry_log", "id", QStringLiteral("x")),
       "ds bundle row: id \"x\" is not an integer",
       false},
      {"survey of a text job",
       {},
       setFirst("ds_surveys", "job_id", QStringLiteral("abc")),
       "ds bundle row: job_id \"abc\" is not an integer",
       false},
      {"job data of another job",
       {},
       setFirst("ds_job_data", "job_id", 4242LL),
       "IdMap: no mapping for jobs id 4242",
       false},
      {"total with a null survey",
       {},
       setFirst("ds_deductibles", "survey_id", DbNull{}),
       "ds bundle row: survey_id \"null\" is not an integer",
       false},
      {"log row naming a survey as a real number",
       {},
       setFirst("ds_entry_log", "survey_id", 1.0),
       "ds bundle row: survey_id \"1.0\" is not an integer",
       false},
      {"survey draught of the wrong type",
       {},
       setFirst("ds_surveys", "draft_fwd_p", QStringLiteral("deep")),
       "ds_surveys row: ",
       true},
      {"log row without a time",
       {},
       setFirst("ds_entry_log", "changed_at", QStringLiteral("yesterday")),
       "ds_entry_log row: ",
       true},
      {"job status outside the codes",
       [](SqliteDatabase& db) { db.execute(QStringLiteral("UPDATE jobs SET status = 'lost'")); },
       {},
       "jobs row: Unknown DsJobStatus: lost",
       true},
  };
  const long long job = addFullJob(QStringLiteral("a"));
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    db().execute(QStringLiteral("UPDATE jobs SET status = 'completed'"));
    if (c.prepare) c.prepare(db());
    const QString path = exportJob(
        job, c.tamper ? c.tamper : [](BundleTables&) {});
    try {
      importInto(other, path);
      ADD_FAILURE() << "imported";
    } catch (const BundleFormatError& e) {
      EXPECT_TRUE(c.formatError) << e.what();
      EXPECT_TRUE(e.detail().startsWith(QLatin1String(c.error))) << e.what();
    } catch (const std::logic_error& e) {
      EXPECT_FALSE(c.formatError) << e.what();
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(tableCounts(other.database()), QList<long long>(9, 0));
  }
}

}  // namespace
