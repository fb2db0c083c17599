// The report engine: filling, unique names in the job's folder, the saved
// row, refused names, failures, and copying a report elsewhere.

#include "core/export/engine/report_engine.h"
#include "core/export/engine/report_file_copy.h"
#include "core/export/template_engine/docx_render.h"
#include "core/export/xml/ooxml_helpers.h"
#include "docx_checks.h"
#include "report_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

using namespace tw;

namespace {

QByteArray smallTemplate() {
  const QString body = ooxml::para(ooxml::textControl(QStringLiteral("vessel"), 1));
  return ooxml::zipAsDocx(ooxml::documentXml(body), QStringLiteral("Footer"), {}, {}, {}, {},
                          ooxml::standardStylesXml());
}

ReportRequest requestFor(long long jobId, const QString& fileName) {
  ReportRequest request;
  request.templateBytes = smallTemplate();
  request.textValues = Json{{"vessel", "MV Example"}};
  request.fileName = fileName;
  request.jobId = jobId;
  request.moduleType = QStringLiteral("steel_coil");
  request.surveyType = QStringLiteral("loading");
  return request;
}

class ReportEngineTest : public test::ReportDbTest {
 protected:
  void SetUp() override {
    ReportDbTest::SetUp();
    clock = std::make_shared<test::FakeClock>();
    Clock::setCurrent(clock);
    engine = std::make_unique<ReportEngine>(*repo, &render);
  }

  ReportResult generate(const ReportRequest& request, QStringList* statuses = nullptr) {
    return test::awaitTask(engine->generate(request, [statuses](const QString& s) {
      if (statuses) *statuses << s;
    }));
  }

  std::shared_ptr<test::FakeClock> clock;
  std::unique_ptr<ReportEngine> engine;
};

TEST_F(ReportEngineTest, SameNameReportsGetNumberedAndRecordTheirRealSize) {
  QStringList names;
  for (int i = 0; i < 3; ++i) {
    clock->advance(std::chrono::seconds(1));
    const ReportResult result = generate(requestFor(7, QStringLiteral("Vessel_2024-05-01_Report.docx")));
    EXPECT_TRUE(result.savedPath().startsWith(env.path(QStringLiteral("reports/job_7/"))));
    names << QFileInfo(result.savedPath()).fileName();
  }
  EXPECT_EQ(names, QStringList({"Vessel_2024-05-01_Report.docx", "Vessel_2024-05-01_Report_2.docx",
                                "Vessel_2024-05-01_Report_3.docx"}));

  const QList<ReportGeneration> rows = repo->listForJob(7, QStringLiteral("steel_coil"));
  ASSERT_EQ(rows.size(), 3);
  for (int i = 0; i < 3; ++i) {
    const ReportGeneration& row = rows[2 - i];  // newest first
    EXPECT_EQ(row.filePath, QStringLiteral("reports/job_7/") + names[i]);
    EXPECT_EQ(row.fileBytesSize, QFileInfo(env.path(row.filePath)).size());
    EXPECT_GT(row.fileBytesSize, 0);
    EXPECT_EQ(row.jobId, 7);
    EXPECT_EQ(row.moduleType, QStringLiteral("steel_coil"));
    EXPECT_EQ(row.surveyType, QStringLiteral("loading"));
    EXPECT_TRUE(looksLikeUuid(row.serverId.toStdString()));
    EXPECT_EQ(row.generatedAt, TimePoint(std::chrono::microseconds(1714579500000000)) + std::chrono::seconds(i + 1));
  }
  EXPECT_NE(rows[0].serverId, rows[1].serverId);

  // The saved file is the filled template.
  const auto parts = test::readPackage(test::readAll(env.path(rows[0].filePath)));
  const QByteArray document = test::partData(parts, "word/document.xml");
  EXPECT_TRUE(document.contains("MV Example"));
  EXPECT_FALSE(document.contains("___"));
}

TEST_F(ReportEngineTest, StatusTextsArriveInOrderBeforeTheFileExists) {
  QStringList statuses;
  QList<bool> existed;
  const QString expectedPath = env.path(QStringLiteral("reports/job_8/Plan.docx"));
  const ReportResult result =
      test::awaitTask(engine->generate(requestFor(8, QStringLiteral("Plan.docx")), [&](const QString& s) {
        statuses << s;
        existed << QFile::exists(expectedPath);
      }));
  EXPECT_EQ(statuses, QStringList({QStringLiteral("Building document…"), QStringLiteral("Saving file…")}));
  EXPECT_EQ(existed, (QList<bool>{false, false}));
  EXPECT_EQ(result.savedPath(), expectedPath);
  EXPECT_TRUE(QFile::exists(expectedPath));
}

TEST_F(ReportEngineTest, UniquePathsNumberTheStemBeforeTheExtension) {
  const QString dir = env.scratchDir();
  const auto touch = [](const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  // Free: the path itself.
  EXPECT_EQ(ReportEngine::_resolveUniquePath(dir + "/A.docx"), dir + "/A.docx");
  // Without an extension the number goes at the end.
  touch(dir + "/Name");
  EXPECT_EQ(ReportEngine::_resolveUniquePath(dir + "/Name"), dir + "/Name_2");
  // A "." in a folder name is no extension.
  touch(dir + "/v1.2/Name");
  EXPECT_EQ(ReportEngine::_resolveUniquePath(dir + "/v1.2/Name"), dir + "/v1.2/Name_2");
  // Only the last "." counts; a taken number is skipped.
  touch(dir + "/A.b.docx");
  touch(dir + "/A.b_2.docx");
  EXPECT_EQ(ReportEngine::_resolveUniquePath(dir + "/A.b.docx"), dir + "/A.b_3.docx");
  // A folder or a dangling link takes the name too.
  QDir().mkpath(dir + "/Folder.docx");
  EXPECT_EQ(ReportEngine::_resolveUniquePath(dir + "/Folder.docx"), dir + "/Folder_2.docx");
  ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/Link.docx"));
  EXPECT_EQ(ReportEngine::_resolveUniquePath(dir + "/Link.docx"), dir + "/Link_2.docx");

  // All of 2..999 taken: the current time in milliseconds.
  touch(dir + "/full/R.docx");
  for (int n = 2; n <= 999; ++n) touch(dir + QStringLiteral("/full/R_%1.docx").arg(n));
  EXPECT_EQ(ReportEngine::_resolveUniquePath(dir + "/full/R.docx"), dir + "/full/R_1714579500000.docx");
}

TEST_F(ReportEngineTest, RefusesFileNamesThatAreNotPlainNames) {
  for (const char* name : {"../escape.docx", "sub/A.docx", "sub\\A.docx", "A..docx", "/abs.docx"}) {
    QStringList statuses;
    EXPECT_THROW(generate(requestFor(7, QString::fromUtf8(name)), &statuses), std::invalid_argument) << name;
    EXPECT_TRUE(statuses.isEmpty()) << name;
  }
  EXPECT_EQ(rowCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("reports"))));
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("escape.docx"))));
}

TEST_F(ReportEngineTest, FailuresReachTheCaller) {
  // A fill that fails writes nothing.
  ReportRequest broken = requestFor(7, QStringLiteral("Broken.docx"));
  broken.templateBytes = "not a zip";
  EXPECT_ANY_THROW(generate(broken));
  ReportRequest list = requestFor(7, QStringLiteral("List.docx"));
  list.textValues = Json{{"vessel", Json::array({1, 2})}};
  EXPECT_ANY_THROW(generate(list));
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("reports/job_7/Broken.docx"))));
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("reports/job_7/List.docx"))));

  // A row that cannot be stored (no such job) leaves its file unlisted.
  EXPECT_THROW(generate(requestFor(99, QStringLiteral("Orphan.docx"))), DatabaseError);
  EXPECT_TRUE(QFile::exists(env.path(QStringLiteral("reports/job_99/Orphan.docx"))));
  EXPECT_EQ(rowCount(), 0);
}

class ReportFileCopyTest : public test::TidewickTest {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = env.scratchDir() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QStringList scratchEntries() {
    return QDir(env.scratchDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }
};

TEST_F(ReportFileCopyTest, CopiesAndReplacesWithoutEverLosingTheSource) {
  const QByteArray report(300000, 'r');
  const QString source = write(QStringLiteral("Report.docx"), report);

  // A new place, then over an older file there.
  const QString copy = env.scratchDir() + QStringLiteral("/Copy.docx");
  copyFileReplacing(source, copy);
  EXPECT_EQ(test::readAll(copy), report);
  write(QStringLiteral("Older.docx"), "older and longer than nothing");
  copyFileReplacing(source, env.scratchDir() + QStringLiteral("/Older.docx"));
  EXPECT_EQ(test::readAll(env.scratchDir() + QStringLiteral("/Older.docx")), report);

  // Onto itself, by the same path and by an equivalent one: the report stays whole.
  copyFileReplacing(source, source);
  EXPECT_EQ(test::readAll(source), report);
  copyFileReplacing(source, env.scratchDir() + QStringLiteral("/./Report.docx"));
  EXPECT_EQ(test::readAll(source), report);

  // A failed copy leaves the file that stood there and no temporary file.
  const QStringList before = scratchEntries();
  EXPECT_THROW(copyFileReplacing(env.scratchDir() + QStringLiteral("/missing.docx"), copy), std::runtime_error);
  EXPECT_THROW(copyFileReplacing(source, env.scratchDir() + QStringLiteral("/no/such/folder/A.docx")),
               std::runtime_error);
  EXPECT_EQ(test::readAll(copy), report);
  EXPECT_EQ(scratchEntries(), before);
}

}  // namespace
