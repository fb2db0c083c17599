// The report engine: filling, unique names in the job's folder, the saved
// row, refused names, failures, and copying a report elsewhere.

#include "core/export/engine/report_engine.h"
#include "core/database/write_failure.h"
#include "core/export/blocks/photo_grid_builder.h"
#include "core/export/photos/report_photo_spool.h"
#include "core/export/template_engine/docx_render.h"
#include "core/export/xml/ooxml_helpers.h"
#include "core/utils/file_write.h"
#include "docx_checks.h"
#include "docx_template_fixture.h"
#include "report_fixture.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <memory>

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
    engine = std::make_unique<ReportEngine>(*repo);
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

// A database that cannot be written: the report is refused before anything
// is built or written, and the failure is the database's read-only one.
TEST_F(ReportEngineTest, AReadOnlyDatabaseIsSaidBeforeTheReportIsWritten) {
  app->database().execute(QStringLiteral("PRAGMA query_only = ON"));
  std::exception_ptr failure;
  try {
    generate(requestFor(7, QStringLiteral("ReadOnly.docx")));
  } catch (...) {
    failure = std::current_exception();
  }
  app->database().execute(QStringLiteral("PRAGMA query_only = OFF"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failureNoticeText(failure), QStringLiteral("the database is read-only."));
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("reports/job_7"))));
  EXPECT_EQ(rowCount(), 0);
}

// A template of one grid of three pictures and a request whose first photo
// comes as bytes and the other two as files of a spool.
struct PhotoRequest {
  ReportRequest request;
  QList<QByteArray> photos;
  QString spoolFolder;
};

PhotoRequest photoRequest(const QString& fileName, bool missingFile = false) {
  long long counter = 0;
  PhotoGridBuilder grid([&counter] { return ++counter; }, {});
  const QStringList aliases{QStringLiteral("photo_1"), QStringLiteral("photo_2"), QStringLiteral("photo_3")};
  const PhotoGridFragment fragment = grid.buildGrid(QStringLiteral("hold1"), aliases, {});
  MediaEntries media;
  media.setAll(fragment.media);
  PhotoRequest out;
  out.request = requestFor(7, fileName);
  out.request.templateBytes = ooxml::zipAsDocx(
      ooxml::documentXml(ooxml::para(ooxml::textControl(QStringLiteral("vessel"), 90)) + fragment.bodyXml),
      QStringLiteral("Footer"), {}, {}, fragment.imageRels, media, ooxml::standardStylesXml());
  for (int i = 0; i < 3; ++i) out.photos << test::smallJpeg(40 + i, 30);
  out.request.images = {{aliases[0], out.photos[0]}};
  const std::shared_ptr<ReportPhotoSpool> spool = ReportPhotoSpool::create();
  out.spoolFolder = spool->folder();
  for (int i = 1; i < 3; ++i) {
    const QString path = spool->write(out.photos[i]);
    if (missingFile && i == 2) QFile::remove(path);
    out.request.imageFiles.emplace_back(aliases[i], ReportImageFile{path, spool});
  }
  return out;
}

// Photos handed over as files go into the saved report byte for byte, and
// their folder goes once the report is saved; a renderer that fills in
// memory is handed them as bytes.
TEST_F(ReportEngineTest, ImageFilesGoIntoTheReportAndAreReleasedOnceItIsSaved) {
  PhotoRequest made = photoRequest(QStringLiteral("Photos.docx"));
  const ReportResult result = test::awaitTask(engine->generate(std::move(made.request)));
  EXPECT_FALSE(QFileInfo::exists(made.spoolFolder));
  const auto parts = test::readPackage(test::readAll(result.savedPath()));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(test::partData(parts, "word/media/image" + std::to_string(1000 + i) + ".jpg"), made.photos[i]) << i;
  }
  EXPECT_EQ(repo->listForJob(7, QStringLiteral("steel_coil"))[0].fileBytesSize, QFileInfo(result.savedPath()).size());

  ReportImages handed;
  ReportEngine inMemory(*repo, [&handed](QByteArray bytes, Json values, ReportImages images) {
    handed = images;
    return render(std::move(bytes), std::move(values), std::move(images));
  });
  PhotoRequest again = photoRequest(QStringLiteral("Photos.docx"));
  const ReportResult second = test::awaitTask(inMemory.generate(std::move(again.request)));
  EXPECT_TRUE(second.savedPath().endsWith(QStringLiteral("/Photos_2.docx")));
  ASSERT_EQ(handed.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(handed[i].second, again.photos[i]) << i;
  EXPECT_FALSE(QFileInfo::exists(again.spoolFolder));
}

// A photo file gone before the report is written fails the report: no file
// is left in the job's folder and no row is stored.
TEST_F(ReportEngineTest, APhotoFileThatCannotBeReadFailsTheReportWithoutLeavingAFile) {
  PhotoRequest made = photoRequest(QStringLiteral("Broken.docx"), true);
  try {
    test::awaitTask(engine->generate(std::move(made.request)));
    ADD_FAILURE() << "no error for a missing photo file";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("photo_1.jpg"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("reports/job_7/Broken.docx"))));
  EXPECT_EQ(rowCount(), 0);
  EXPECT_FALSE(QFileInfo::exists(made.spoolFolder));
}

// Records the thread that drops the last handle to a request's photo files,
// which is where their folder is deleted.
struct LastHandleWitness {
  std::shared_ptr<const void> files;
  std::shared_ptr<std::atomic<QThread*>> droppedOn;
  ~LastHandleWitness() { droppedOn->store(QThread::currentThread()); }
};

std::shared_ptr<std::atomic<QThread*>> witnessLastHandle(ReportRequest& request) {
  auto droppedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
  auto witness = std::make_shared<LastHandleWitness>();
  witness->files = request.imageFiles.front().second.owner;
  witness->droppedOn = droppedOn;
  for (auto& [key, file] : request.imageFiles) file.owner = witness;
  return droppedOn;
}

// The photo files' folder, hundreds of files in a large report, is deleted
// off the user-interface thread, whether the report is saved or fails.
TEST_F(ReportEngineTest, PhotoFilesAreReleasedOffTheUserInterfaceThread) {
  for (const bool missingFile : {false, true}) {
    PhotoRequest made = photoRequest(QStringLiteral("Off.docx"), missingFile);
    const auto droppedOn = witnessLastHandle(made.request);
    try {
      test::awaitTask(engine->generate(std::move(made.request)));
      EXPECT_FALSE(missingFile);
    } catch (const std::exception&) {
      EXPECT_TRUE(missingFile);
    }
    EXPECT_FALSE(QFileInfo::exists(made.spoolFolder)) << missingFile;
    ASSERT_NE(droppedOn->load(), nullptr) << missingFile;
    EXPECT_NE(droppedOn->load(), QCoreApplication::instance()->thread()) << missingFile;
  }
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
