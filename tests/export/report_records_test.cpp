// Saved-report records and their repository over a real database file.

#include "core/export/models/report_generation.h"
#include "core/export/models/report_request.h"
#include "core/utils/time_stamps.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

ReportGeneration generation(long long jobId, const QString& module, const std::string& stamp, const QString& name) {
  ReportGeneration g;
  g.serverId = QStringLiteral("sid-") + name;
  g.jobId = jobId;
  g.moduleType = module;
  g.generatedAt = *parseIsoTime(stamp);
  g.filePath = QStringLiteral("reports/job_%1/%2").arg(jobId).arg(name);
  g.fileBytesSize = 1000;
  g.surveyType = QStringLiteral("loading");
  return g;
}

using ReportRecordsTest = test::ReportDbTest;

TEST(ReportGeneration, RelativePathTurnsSeparatorsAndCutsToTheReportsFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"reports\\job_3\\A.docx", "reports/job_3/A.docx"},
      {"/old/root/reports/job_3/A.docx", "reports/job_3/A.docx"},
      {"C:\\Users\\me\\Documents\\reports\\job_3\\A.docx", "reports/job_3/A.docx"},
      {"other/A.docx", "other/A.docx"},
      {"reports/job_3/reports/A.docx", "reports/job_3/reports/A.docx"},
  };
  for (const auto& [stored, expected] : cases) {
    ReportGeneration g;
    g.filePath = QString::fromUtf8(stored);
    EXPECT_EQ(g.relativePath(), QString::fromUtf8(expected)) << stored;
  }
}

TEST(ReportGeneration, InsertRowAndRowReadBackAgree) {
  const ReportGeneration g = generation(7, QStringLiteral("steel_coil"), "2024-05-01T14:05:00.250Z", "A.docx");
  const DbRow insert = g.toInsertRow();
  QStringList names;
  for (const auto& [name, value] : insert.columns()) names << name;
  EXPECT_EQ(names.join(u','), QStringLiteral("server_id,job_id,module_type,generated_at,file_path,file_bytes_size,"
                                             "survey_type"));
  EXPECT_EQ(insert.asText(QStringLiteral("generated_at")), QStringLiteral("2024-05-01T14:05:00.250Z"));

  DbRow stored = insert;
  stored.append(QStringLiteral("id"), 12LL);
  ReportGeneration expected = g;
  expected.id = 12;
  EXPECT_EQ(ReportGeneration::fromRow(stored), expected);

  // An offset is read as the instant it names.
  DbRow offset({{QStringLiteral("id"), 1LL},
                {QStringLiteral("server_id"), QStringLiteral("s")},
                {QStringLiteral("job_id"), 7LL},
                {QStringLiteral("module_type"), QStringLiteral("stowage")},
                {QStringLiteral("generated_at"), QStringLiteral("2024-05-01T16:05:00.250+02:00")},
                {QStringLiteral("file_path"), QStringLiteral("reports/job_7/A.docx")},
                {QStringLiteral("file_bytes_size"), 1000LL},
                {QStringLiteral("survey_type"), QStringLiteral("x")}});
  EXPECT_EQ(ReportGeneration::fromRow(offset).generatedAt, g.generatedAt);
}

TEST(ReportGeneration, RowsMissingAValueOrWithABadStampFail) {
  DbRow full = generation(7, QStringLiteral("stowage"), "2024-05-01T14:05:00Z", "A.docx").toInsertRow();
  full.append(QStringLiteral("id"), 3LL);
  ASSERT_NO_THROW(ReportGeneration::fromRow(full));
  for (const auto& [column, value] : full.columns()) {
    DbRow without;
    DbRow nulled;
    for (const auto& [c, v] : full.columns()) {
      if (c != column) without.append(c, v);
      nulled.append(c, c == column ? DbValue(DbNull{}) : v);
    }
    EXPECT_THROW(ReportGeneration::fromRow(without), std::invalid_argument) << column.toStdString();
    EXPECT_THROW(ReportGeneration::fromRow(nulled), std::invalid_argument) << column.toStdString();
  }
  for (const char* stamp : {"yesterday", "", "2024-13-01T00:00:00Z"}) {
    DbRow bad;
    for (const auto& [c, v] : full.columns()) {
      bad.append(c, c == QLatin1String("generated_at") ? DbValue(QString::fromUtf8(stamp)) : v);
    }
    EXPECT_THROW(ReportGeneration::fromRow(bad), std::invalid_argument) << stamp;
  }
}

TEST(ReportResult, CarriesTheSavedPath) {
  EXPECT_EQ(ReportResult::success(QStringLiteral("/docs/reports/job_7/A.docx")).savedPath(),
            QStringLiteral("/docs/reports/job_7/A.docx"));
}

TEST_F(ReportRecordsTest, ListsNewestFirstAndKeepsModulesAndJobsApart) {
  const QString coil = QStringLiteral("steel_coil");
  EXPECT_EQ(repo->countForJob(7, coil), 0);
  EXPECT_TRUE(repo->listForJob(7, coil).isEmpty());

  const long long older = repo->create(generation(7, coil, "2024-05-01T10:00:00Z", "older.docx"));
  const long long sameA = repo->create(generation(7, coil, "2024-05-02T10:00:00Z", "sameA.docx"));
  const long long sameB = repo->create(generation(7, coil, "2024-05-02T10:00:00Z", "sameB.docx"));
  const long long newest = repo->create(generation(7, coil, "2024-05-03T10:00:00Z", "newest.docx"));
  repo->create(generation(7, QStringLiteral("hold_condition"), "2024-05-04T10:00:00Z", "hc.docx"));
  repo->create(generation(8, coil, "2024-05-04T10:00:00Z", "job8.docx"));

  QList<long long> ids;
  for (const ReportGeneration& g : repo->listForJob(7, coil)) {
    EXPECT_EQ(g.moduleType, coil);
    EXPECT_EQ(g.jobId, 7);
    ids << g.id;
  }
  EXPECT_EQ(ids, (QList<long long>{newest, sameB, sameA, older}));
  EXPECT_EQ(repo->countForJob(7, coil), 4);
  EXPECT_EQ(repo->countForJob(7, QStringLiteral("hold_condition")), 1);
  EXPECT_EQ(repo->countForJob(7, QStringLiteral("draft_survey")), 0);
  EXPECT_EQ(repo->countForJob(8, coil), 1);

  const ReportGeneration first = repo->listForJob(7, coil).first();
  ReportGeneration expected = generation(7, coil, "2024-05-03T10:00:00Z", "newest.docx");
  expected.id = newest;
  EXPECT_EQ(first, expected);
}

TEST_F(ReportRecordsTest, AnUnreadableRowFailsTheWholeList) {
  repo->create(generation(7, QStringLiteral("stowage"), "2024-05-01T10:00:00Z", "A.docx"));
  app->database().execute(
      QStringLiteral("INSERT INTO report_generations (server_id, job_id, module_type, "
                     "generated_at, file_path, file_bytes_size, survey_type) VALUES "
                     "('bad', 7, 'stowage', 'not a date', 'reports/job_7/B.docx', 5, 'x')"));
  EXPECT_THROW(repo->listForJob(7, QStringLiteral("stowage")), std::invalid_argument);
}

TEST_F(ReportRecordsTest, DeleteRemovesFileThenRowAndToleratesAMissingFile) {
  ReportGeneration kept = generation(7, QStringLiteral("stowage"), "2024-05-01T10:00:00Z", "Keep.docx");
  kept.id = repo->create(kept);
  ReportGeneration present = generation(7, QStringLiteral("stowage"), "2024-05-01T11:00:00Z", "Present.docx");
  // Stored with a foreign absolute prefix: resolved under today's documents folder.
  present.filePath = QStringLiteral("C:\\old\\reports\\job_7\\Present.docx");
  present.id = repo->create(present);
  ReportGeneration gone = generation(7, QStringLiteral("stowage"), "2024-05-01T12:00:00Z", "Gone.docx");
  gone.id = repo->create(gone);
  const QString keptPath = writeDocument(QStringLiteral("reports/job_7/Keep.docx"), "keep");
  const QString presentPath = writeDocument(QStringLiteral("reports/job_7/Present.docx"), "present");
  EXPECT_EQ(repo->absolutePathFor(present), presentPath);

  test::LogCapture log;
  test::awaitTask(repo->deleteGeneration(present));
  test::awaitTask(repo->deleteGeneration(gone));
  EXPECT_FALSE(QFile::exists(presentPath));
  EXPECT_TRUE(QFile::exists(keptPath));
  EXPECT_TRUE(log.withTag(QStringLiteral("[REPORT_GEN_REPO]")).isEmpty());
  QList<long long> ids;
  for (const ReportGeneration& g : repo->listForJob(7, QStringLiteral("stowage"))) ids << g.id;
  EXPECT_EQ(ids, QList<long long>{kept.id});
}

TEST_F(ReportRecordsTest, CleanupRemovesOnlyTheJobsFolderAndNoRows) {
  const ReportGeneration g = generation(7, QStringLiteral("stowage"), "2024-05-01T10:00:00Z", "A.docx");
  repo->create(g);
  writeDocument(QStringLiteral("reports/job_7/A.docx"), "a");
  writeDocument(QStringLiteral("reports/job_7/sub/B.docx"), "b");
  writeDocument(QStringLiteral("reports/job_70/C.docx"), "c");

  test::awaitTask(repo->cleanupForJob(7));
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("reports/job_7"))));
  EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("reports/job_70/C.docx"))));
  EXPECT_EQ(repo->countForJob(7, QStringLiteral("stowage")), 1);

  // A job that never saved a report: nothing to do, no failure.
  EXPECT_NO_THROW(test::awaitTask(repo->cleanupForJob(8)));
}

TEST_F(ReportRecordsTest, DatabaseStepsNeedAnOpenDatabase) {
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  ReportGenerationsRepository repository(closed);
  const ReportGeneration g = generation(7, QStringLiteral("stowage"), "2024-05-01T10:00:00Z", "A.docx");
  const QString path = writeDocument(QStringLiteral("reports/job_7/A.docx"), "a");
  const auto expectStateError = [](const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
    }
  };
  expectStateError([&] { repository.create(g); });
  expectStateError([&] { repository.listForJob(7, QStringLiteral("stowage")); });
  expectStateError([&] { repository.countForJob(7, QStringLiteral("stowage")); });
  expectStateError([&] { test::awaitTask(repository.deleteGeneration(g)); });
  EXPECT_FALSE(QFile::exists(path)) << "the file step runs before the database step";
}

}  // namespace
