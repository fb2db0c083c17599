// Stowage jobs through real job bundle files: the four tables as the writer
// packs them, round trips through the importer with the cells pointing at the
// new holds and grades, replacing a job, bundles from other schemas, and
// crafted rows that must fail the job's import and leave nothing behind.

#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/core_job_codec.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/modules/module_registry.h"
#include "core/utils/json.h"
#include "log_capture.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_bundle_codec.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/screens/stow_home_controller.h"
#include "modules/stowage/stowage_manifest.h"
#include "stow_screen_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace tw::test {
namespace {

using Tamper = std::function<void(BundleTables&)>;

// Hands back a reference into the tables, so a tamper function edits the rows that will be packed.
// A misspelt name throws instead of giving an empty table, and since that text matches no expected
// error, the crafted cases cannot pass because of a typo.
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
  // The function may be empty. exportTables tests it before the call, because calling an empty
  // std::function throws std::bad_function_call.
  explicit TamperingCodec(Tamper tamper) : tamper_(std::move(tamper)) {}
  QString cargoType() const override { return StowJobBundleCodec::shared()->cargoType(); }
  // The change is made to the exported rows in memory, after the real codec has read them, so the
  // exporting database keeps its good rows and can be compared with later.
  BundleTables exportTables(SqliteDatabase& db, long long jobId) const override {
    BundleTables tables = StowJobBundleCodec::shared()->exportTables(db, jobId);
    if (tamper_) tamper_(tables);
    return tables;
  }
  // Importing and deleting do nothing here because exportJob gives this codec to the writer alone.
  // importInto builds its own collaborators, whose codec comes from the registry.
  void importTables(SqliteDatabase&, const BundleTables&, IdMap&) const override {}
  void deleteJobRows(SqliteDatabase&, long long) const override {}

 private:
  Tamper tamper_;
};

// Holds two databases: app, where the jobs are made and exported, and other, which takes most of
// the imports. One registry serves both, as the codec is handed the database on each call.
class StowBundleCodecTest : public StowScreenTest {
 protected:
  // The base set-up runs first because env and app are used right after it. The stowage module is
  // registered before initialize, and the tests then expect its tables in the new database.
  void SetUp() override {
    StowScreenTest::SetUp();
    other = std::make_unique<AppDatabase>(env.scratchDir() + QStringLiteral("/other.db"));
    other->registerModule(std::make_shared<StowageDatabaseModule>());
    other->initialize();
    registry.registerManifest(stowageManifest(*app));
  }

  // The lambdas capture this and the struct keeps a bare pointer to the database, so the result
  // must not outlive the fixture. Export and import share every setting except the database.
  JobBundleCollaborators on(AppDatabase& database) {
    JobBundleCollaborators c;
    c.database = &database;
    c.documentsRoot = [this] { return env.documentsDir(); };
    c.codecFor = [this](const QString& cargo) { return registry.codecFor(cargo); };
    c.currentUserId = [] { return std::optional<long long>(42); };
    c.now = clock;
    return c;
  }

  // Writes the job to a new file and returns its path. The counter gives job1.twjob, job2.twjob
  // and so on, so a test that exports several times does not write over an earlier bundle.
  QString exportJob(long long jobId, const Tamper& tamper = {}) {
    const QString path = env.scratchDir() + QStringLiteral("/job%1.twjob").arg(++files);
    JobBundleCollaborators c = on(*app);
    if (tamper) {
      // The lambda copies the shared pointer, which keeps the codec alive for as long as the
      // collaborators can ask for it. It ignores the cargo name, so whatever the writer asks for
      // gets the tampering codec.
      auto codec = std::make_shared<TamperingCodec>(tamper);
      c.codecFor = [codec](const QString&) { return codec; };
    }
    awaitTask(JobBundleWriter(c).exportJob(jobId, path));
    return path;
  }

  // Answers any question about a job that already exists with replace, so the same helper serves
  // first imports and repeated ones. An error in the import comes out of awaitTask, which the
  // crafted cases rely on.
  ImportResult importInto(AppDatabase& database, const QString& path) {
    ExistingJobCallback replace = [](ExistingJobSummary) -> QCoro::Task<ExistingJobDecision> {
      co_return ExistingJobDecision::replace;
    };
    return awaitTask(JobBundleImporter(on(database)).importFile(path, replace));
  }

  // A job of 5 holds, 3 grades and 12 entries (8 plan, 4 final).
  long long addFullJob() {
    const StowJob job =
        createJob(QStringLiteral("Scrap"), QStringLiteral("MV Ocean"), QStringLiteral("Rouen"), QDate(2025, 3, 7), 5);
    StowJobDataRepository(*app).updateFields(job.id, DbRow({{QStringLiteral("discharge_port"), QStringLiteral("Izmir")},
                                                            {QStringLiteral("contract_qty_mt"), 30000.0}}));
    // The hold ids are read back from the database because the cells below need them. Just the
    // first hold is given a capacity here.
    const auto holds = StowHoldRepository(*app).holdsForJob(job.id);
    StowHoldRepository(*app).updateHold(holds[0].id, 4500.0);
    StowGradeRepository grades(*app);
    const long long hms = grades.insertGrade(job.id, QStringLiteral("HMS 1"), 0xFF1565C0, 0.9, 0);
    const long long shredded = grades.insertGrade(job.id, QStringLiteral("SHREDDED"), 0xFFE65100, std::nullopt, 1);
    const long long busheling = grades.insertGrade(job.id, QStringLiteral("BUSHELING"), 0xFF2E7D32, 1.1, 2);
    StowEntryRepository entries(*app);
    const long long gradeIds[] = {hms, shredded, busheling};
    int n = 0;
    // Two layers in each of the first four holds make the 8 plan cells, and the fifth hold stays
    // empty. The grade index (h + g) % 3 differs between the layers of a hold: hold index 2 gets
    // grade 2, then grade 0. Tonnages run from 1001 to 1008, so swapped cells show up in a
    // comparison.
    for (int h = 0; h < 4; ++h) {
      for (int g = 0; g < 2; ++g) {
        entries.upsertCell(job.id, holds[static_cast<size_t>(h)].id, gradeIds[(h + g) % 3], StowDataset::plan, g,
                           1000.0 + ++n);
      }
    }
    // One final cell for each of the same four holds, with 2000.5, 2001.5 and 2002.5 tonnes. The
    // fourth has no tonnage but still counts as a row, which brings the total to 12 and takes a
    // NULL through the bundle.
    for (int h = 0; h < 4; ++h) {
      entries.upsertCell(job.id, holds[static_cast<size_t>(h)].id, gradeIds[h % 3], StowDataset::finalData, 0,
                         h == 3 ? std::optional<double>() : 2000.5 + h);
    }
    return job.id;
  }

  // The job's cells as "dataset|hold no|grade name|tonnage|layer", in id order.
  static QStringList cells(SqliteDatabase& database, long long jobId) {
    QStringList out;
    // Both joins also compare job_id, so a cell pointing at a hold or grade of another job gives
    // no row at all. The output has no ids in it, which lets lists from two databases be compared
    // directly.
    for (const DbRow& row : database.query(
             QStringLiteral("SELECT e.dataset, h.hold_no, g.name, e.tonnage_mt, e.layer_order FROM stow_entries e "
                            "JOIN stow_holds h ON h.id = e.hold_id AND h.job_id = e.job_id "
                            "JOIN stow_grades g ON g.id = e.grade_id AND g.job_id = e.job_id "
                            "WHERE e.job_id = ? ORDER BY e.id"),
             {jobId})) {
      QStringList parts;
      for (const auto& [column, value] : row.columns()) parts << dbValueText(value);
      out << parts.join(QLatin1Char('|'));
    }
    return out;
  }

  // Counts whole tables, not one job's rows, in the order jobs, settings, holds, grades, entries.
  // The expected lists in the tests depend on that order. The -1 stands for a count that could not
  // be read, so it cannot pass for an empty table.
  static QList<long long> tableCounts(SqliteDatabase& database) {
    QList<long long> counts;
    for (const char* table : {"jobs", "stow_job_data", "stow_holds", "stow_grades", "stow_entries"}) {
      counts << database.queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM %1").arg(QLatin1String(table)))
                    ->asInt(QStringLiteral("c"))
                    .value_or(-1);
    }
    return counts;
  }

  std::unique_ptr<AppDatabase> other;  // a second computer
  ModuleRegistry registry;
  int files = 0;
};

TEST_F(StowBundleCodecTest, AJobTravelsAsFourTablesAndItsCellsFollowTheNewHoldsAndGrades) {
  ASSERT_EQ(registry.codecFor(QStringLiteral("stowage")), StowJobBundleCodec::shared());
  const long long job = addFullJob();
  const Json document = awaitTask(JobBundleWriter(on(*app)).buildJobJson(job));
  std::vector<std::string> keys;
  std::vector<size_t> sizes;
  // The expected order is not alphabetical, so this also checks that the document keeps the order
  // in which the codec gave the tables. The entries come last, after the holds and grades they
  // point at.
  for (const auto& [key, rows] : document.at("module").items()) {
    keys.push_back(key);
    sizes.push_back(rows.size());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"stow_job_data", "stow_holds", "stow_grades", "stow_entries"}));
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 5, 3, 12}));
  const BundleTables tables = StowJobBundleCodec::shared()->exportTables(db(), job);
  EXPECT_TRUE(StowJobBundleCodec::shared()->photoPaths(tables).isEmpty());

  // A second computer that already has rows, so the new ids differ.
  createJob(QStringLiteral("Neighbour"), {}, {}, QDate(2025, 1, 1), 7);
  const QList<long long> before = tableCounts(other->database());
  const ImportResult result = importInto(*other, exportJob(job));
  ASSERT_EQ(result.jobs.size(), 1u);
  EXPECT_EQ(result.jobs[0].outcome, ImportOutcome::created);
  const long long copy = *result.jobs[0].localId;
  SqliteDatabase& b = other->database();
  // One job, one settings row and five holds come on top of what was there. Grades and entries are
  // given as plain totals, so other must have had none before.
  EXPECT_EQ(tableCounts(b), (QList<long long>{before[0] + 1, before[1] + 1, before[2] + 5, 3, 12}));
  // Checked before the comparison below, because two empty lists would also be equal. A cell with
  // a wrong hold or grade drops out of the joins and makes the list shorter than 12.
  ASSERT_EQ(cells(b, copy).size(), 12) << "every cell points at a hold and a grade of the imported job";
  EXPECT_EQ(cells(b, copy), cells(db(), job));
  const DbRow data = *b.queryFirst(QStringLiteral("SELECT * FROM stow_job_data WHERE job_id = ?"), {copy});
  EXPECT_EQ(data.asText(QStringLiteral("discharge_port")), QStringLiteral("Izmir"));
  EXPECT_EQ(data.asDouble(QStringLiteral("contract_qty_mt")), 30000.0);
  const DbRow original = *db().queryFirst(QStringLiteral("SELECT * FROM stow_job_data WHERE job_id = ?"), {job});
  // The server_id must arrive as it was, unlike the local ids, which are mapped to new ones.
  EXPECT_EQ(data.asText(QStringLiteral("server_id")), original.asText(QStringLiteral("server_id")));
}

TEST_F(StowBundleCodecTest, ReplacingAJobLeavesExactlyTheBundlesRows) {
  const long long job = addFullJob();
  const QStringList exported = cells(db(), job);
  const QList<long long> countsAtExport = tableCounts(db());
  const QString path = exportJob(job);

  // These rows are added after the export, so the bundle does not know them. The replacement has
  // to remove the hold, the grade and the cell, not just write the bundle's rows over the old
  // ones.
  const long long extraHold = StowHoldRepository(*app).insertHold(job, 6, 5);
  const long long extraGrade = StowGradeRepository(*app).insertGrade(job, QStringLiteral("NEW"), 0xFF6A1B9A, {}, 3);
  StowEntryRepository(*app).upsertCell(job, extraHold, extraGrade, StowDataset::plan, 0, 5.0);

  const ImportResult result = importInto(*app, path);
  ASSERT_EQ(result.jobs.size(), 1u);
  EXPECT_EQ(result.jobs[0].outcome, ImportOutcome::replaced);
  // A replaced job keeps its local id, so the same id can be used to read the cells afterwards.
  EXPECT_EQ(result.jobs[0].localId, job);
  EXPECT_EQ(cells(db(), job), exported);
  EXPECT_EQ(tableCounts(db()), countsAtExport);
}

TEST_F(StowBundleCodecTest, DeletingAJobsRowsDoesNotRelyOnCascades) {
  const long long job = addFullJob();
  const StowJob neighbour = createJob(QStringLiteral("Neighbour"), {}, {}, QDate(2025, 1, 1), 2);
  db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  db().transaction([&](SqliteDatabase& txn) { StowJobBundleCodec::shared()->deleteJobRows(txn, job); });
  db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  // Both rows in jobs remain, because deleteJobRows clears the module's tables and leaves the
  // job's own row. The one settings row and the two holds are the neighbour's.
  EXPECT_EQ(tableCounts(db()), (QList<long long>{2, 1, 2, 0, 0}));
  EXPECT_EQ(count(QStringLiteral("stow_holds WHERE job_id = ") + QString::number(neighbour.id)), 2);
}

TEST_F(StowBundleCodecTest, OlderAndNewerBundlesImport) {
  const long long job = addFullJob();
  const QString path = exportJob(job, [](BundleTables& tables) {
    // An older program: no discharge_port; a newer one: a column unknown here.
    BundleRows& data = tableIn(tables, "stow_job_data");
    // The settings table has a single row for the job, so changing the front row changes the whole
    // table. The holds need a loop, as there are five of them.
    data.front() = withoutColumn(data.front(), QStringLiteral("discharge_port"));
    for (DbRow& row : tableIn(tables, "stow_holds"))
      row.append(QStringLiteral("hatch_type"), QStringLiteral("pontoon"));
  });
  // Capturing starts before the import, since the message about the dropped column is logged while
  // it runs.
  LogCapture log;
  const ImportResult result = importInto(*other, path);
  const long long copy = *result.jobs[0].localId;
  SqliteDatabase& b = other->database();
  EXPECT_EQ(cells(b, copy), cells(db(), job));
  const DbRow data = *b.queryFirst(QStringLiteral("SELECT * FROM stow_job_data WHERE job_id = ?"), {copy});
  // The source job has Izmir here, so a NULL shows that the missing column was left empty and did
  // not fail the import.
  EXPECT_TRUE(isNull(data.value(QStringLiteral("discharge_port"))));
  EXPECT_TRUE(log.contains(QStringLiteral("stow_holds: dropping unknown columns [hatch_type]")))
      << log.all().toStdString();
}

// A bad row is made in one of two ways. The four module tables are changed by tamper on their way
// into the file, while the jobs row is not among them and has to be spoilt by prepare in the
// database itself.
struct CraftedCase {
  const char* name;
  std::function<void(SqliteDatabase&)> prepare;  // on the exporting computer
  Tamper tamper;
  const char* error;  // the exact text, or a part of a format error's detail
  bool formatError;
};

TEST_F(StowBundleCodecTest, CraftedRowsFailTheJobLeaveNothingAndTheHomeStillLoads) {
  // Builds a tamper that replaces one column in a table's first row. It captures by value because
  // the returned function runs long after setFirst has returned; the captured names are string
  // literals, which stay valid.
  const auto setFirst = [](const char* table, const char* column, DbValue value) {
    return [=](BundleTables& tables) {
      BundleRows& rows = tableIn(tables, table);
      rows.front() = withColumn(rows.front(), QLatin1String(column), value);
    };
  };
  const std::vector<CraftedCase> cases = {
      {"entry of a text hold",
       {},
       setFirst("stow_entries", "hold_id", QStringLiteral("7a")),
       "stow bundle row: hold_id \"7a\" is not an integer",
       false},
      {"entry of a hold outside the bundle",
       {},
       setFirst("stow_entries", "hold_id", 12LL),
       "IdMap: no mapping for stow_holds id 12",
       false},
      {"entry of a grade outside the bundle",
       {},
       setFirst("stow_entries", "grade_id", 999LL),
       "IdMap: no mapping for stow_grades id 999",
       false},
      {"settings of another job",
       {},
       setFirst("stow_job_data", "job_id", 4242LL),
       "IdMap: no mapping for jobs id 4242",
       false},
      {"grade with a real id",
       {},
       setFirst("stow_grades", "id", 1.5),
       "stow bundle row: id \"1.5\" is not an integer",
       false},
      {"grade with a text colour",
       {},
       setFirst("stow_grades", "colour", QStringLiteral("blue")),
       "stow_grades row: ",
       true},
      {"entry of an unknown dataset",
       {},
       setFirst("stow_entries", "dataset", QStringLiteral("draft")),
       "stow_entries row: ",
       true},
      {"hold with a text capacity",
       {},
       setFirst("stow_holds", "capacity_m3", QStringLiteral("big")),
       "stow_holds row: ",
       true},
      {"job date that is not a date",
       [](SqliteDatabase& d) { d.execute(QStringLiteral("UPDATE jobs SET date = 'someday'")); },
       {},
       "jobs row: ",
       true},
      {"job status outside the codes",
       [](SqliteDatabase& d) { d.execute(QStringLiteral("UPDATE jobs SET status = 'lost'")); },
       {},
       "jobs row: ",
       true},
  };
  const long long job = addFullJob();
  const DbRow original = jobRow(job);
  for (const CraftedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one job, and what prepare wrote stays in the database. Without this reset
    // the date 'someday' would still be there in the status case, which could then fail for the
    // wrong reason.
    db().execute(QStringLiteral("UPDATE jobs SET date = ?, status = ? WHERE id = ?"),
                 {original.value(QStringLiteral("date")), original.value(QStringLiteral("status")), job});
    if (c.prepare) c.prepare(db());
    // An empty tamper would make exportJob use the registry's codec. A function that does nothing
    // is passed instead, so every case takes the same path through TamperingCodec.
    const QString path = exportJob(job, c.tamper ? c.tamper : Tamper([](BundleTables&) {}));
    // The type of the exception is checked as well as its text. A format error has to contain the
    // expected part in its detail, a plain logic_error has to match word for word, and an import
    // that succeeds is a failure.
    try {
      importInto(*other, path);
      ADD_FAILURE() << "imported";
    } catch (const BundleFormatError& e) {
      EXPECT_TRUE(c.formatError) << e.what();
      EXPECT_TRUE(e.detail().contains(QLatin1String(c.error))) << e.what();
    } catch (const std::logic_error& e) {
      EXPECT_FALSE(c.formatError) << e.what();
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    // The round brackets matter: this is a list of five zeros, while braces would make a list of
    // the two values 5 and 0. The database is kept from case to case, so rows left by an earlier
    // case would show here too.
    EXPECT_EQ(tableCounts(other->database()), QList<long long>(5, 0));
    StowHomeController home(StowHomeController::List::Active, *other, identity, [] { return true; });
    awaitTask(home.load());
    EXPECT_TRUE(home.error().isEmpty()) << home.error().toStdString();
  }
}

}  // namespace
}  // namespace tw::test
