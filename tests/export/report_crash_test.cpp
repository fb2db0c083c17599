// A report whose writing ends part-way: the program killed while the file is
// being written (a child process of this test binary, held in the middle of
// the write and ended with SIGKILL), or the write failing at any point.
// Nothing is ever left under the report's name, so the next export takes the
// name again; what a crash leaves beside it is removed at the next start, and
// only that: a file of another shape stays. A report ended after its file
// took its name but before its row was stored is listed by the next run.

#include "core/async/error_hooks.h"
#include "core/database/write_failure.h"
#include "core/export/blocks/photo_grid_builder.h"
#include "core/export/bundle/bundle_crash_points.h"
#include "core/export/engine/report_engine.h"
#include "core/export/widgets/past_exports_controller.h"
#include "core/export/xml/ooxml_helpers.h"
#include "core/utils/crash_leftovers.h"
#include "docx_checks.h"
#include "mount_sandbox.h"
#include "program_database.h"
#include "report_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

using namespace tw;
using namespace tw::test;

namespace {

const char* const kChildDocumentsVariable = "TIDEWICK_REPORT_CHILD_DOCS";
const char* const kChildPhotoVariable = "TIDEWICK_REPORT_CHILD_PHOTO";
const char* const kChildResultVariable = "TIDEWICK_REPORT_CHILD_RESULT";
const QString kReportName = QStringLiteral("Crash_Report.docx");

// Bytes that do not compress: the report's first photo, so that the file
// grows well before the second photo is read.
QByteArray incompressible(int size) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(42);
  generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
  return bytes;
}

// A report of a text and two photos: the first given as bytes, the second as
// a file (read only when the package is written).
ReportRequest crashRequest(const QString& secondPhotoFile) {
  long long counter = 0;
  PhotoGridBuilder grid([&counter] { return ++counter; }, {});
  const QStringList aliases{QStringLiteral("photo_1"), QStringLiteral("photo_2")};
  const PhotoGridFragment fragment = grid.buildGrid(QStringLiteral("hold1"), aliases, {});
  MediaEntries media;
  media.setAll(fragment.media);
  ReportRequest request;
  request.templateBytes = ooxml::zipAsDocx(
      ooxml::documentXml(ooxml::para(ooxml::textControl(QStringLiteral("vessel"), 90)) + fragment.bodyXml),
      QStringLiteral("Footer"), {}, {}, fragment.imageRels, media, ooxml::standardStylesXml());
  request.textValues = Json{{"vessel", "MV Example"}};
  request.images = {{aliases[0], incompressible(1 << 20)}};
  if (!secondPhotoFile.isEmpty()) {
    request.imageFiles.emplace_back(aliases[1], ReportImageFile{secondPhotoFile, nullptr});
  }
  request.fileName = kReportName;
  request.jobId = 7;
  request.moduleType = QStringLiteral("steel_coil");
  request.surveyType = QStringLiteral("loading");
  return request;
}

// Every entry of the folder, hidden ones included.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The report's temporary file in folder once it holds bytes; empty until then.
QString temporaryWithBytes(const QString& folder) {
  for (const QFileInfo& info :
       QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    if (info.fileName().startsWith(QLatin1Char('.') + kReportName + QStringLiteral(".tw-")) && info.size() > 0) {
      return info.absoluteFilePath();
    }
  }
  return {};
}

// A child that writes the report; with `crashAt`, it ends itself at that
// step (bundle_crash_points.h).
pid_t spawnReportChild(const QString& documents, const QString& photo, const QString& resultPath,
                       const char* crashAt = nullptr) {
  std::vector<std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TIDEWICK_REPORT_CHILD_", 0) == 0 || entry.rfind(std::string(kCrashAtVariable) + "=", 0) == 0) {
      continue;
    }
    variables.push_back(entry);
  }
  if (crashAt != nullptr) variables.push_back(std::string(kCrashAtVariable) + "=" + crashAt);
  variables.push_back(std::string(kChildDocumentsVariable) + "=" + documents.toStdString());
  variables.push_back(std::string(kChildPhotoVariable) + "=" + photo.toStdString());
  variables.push_back(std::string(kChildResultVariable) + "=" + resultPath.toStdString());
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=ReportCrashChild.DISABLED_WriteReport";
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> argv{self.data(), filter.data(), disabled.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

void setModified(const QString& path, const QDateTime& when) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime)) << path.toStdString();
}

void put(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  setModified(path, modified);
}

class ReportCrashTest : public ReportDbTest {};

TEST_F(ReportCrashTest, AReportKilledMidWriteLeavesNothingUnderItsNameAndTheNextStartClearsWhatItLeft) {
  // The second photo is a pipe nobody writes to: the child writes the report
  // up to that photo and waits there, in the middle of the write.
  const QString photo = env.scratchDir() + QStringLiteral("/photo_2.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(photo).constData(), 0600), 0);
  const QString resultPath = env.scratchDir() + QStringLiteral("/child_result.txt");
  const QString folder = env.path(QStringLiteral("reports/job_7"));
  const pid_t child = spawnReportChild(env.documentsDir(), photo, resultPath);
  ASSERT_GT(child, 0);

  QString temporary;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (temporary.isEmpty() && !ended && std::chrono::steady_clock::now() < deadline) {
    temporary = temporaryWithBytes(folder);
    int status = 0;
    ended = ::waitpid(child, &status, WNOHANG) == child;
    if (temporary.isEmpty() && !ended) QThread::msleep(10);
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
  }
  ASSERT_FALSE(ended) << "the child ended on its own: " << readAll(resultPath).toStdString();
  ASSERT_FALSE(temporary.isEmpty()) << "the report's writing never began";

  // Killed with part of the report written: its name is free, the part
  // lies hidden beside it.
  EXPECT_FALSE(QFileInfo::exists(folder + QLatin1Char('/') + kReportName));
  EXPECT_TRUE(QFileInfo(temporary).isFile());

  // Files of other shapes, ours but being written now, and ours left by
  // crashes elsewhere in the documents folder and beside a copy saved in
  // the user's Documents folder (where the save dialogs open).
  const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
  const QString userDocuments = env.scratchDir() + QStringLiteral("/UserDocuments");
  QDir().mkpath(userDocuments + QStringLiteral("/inner"));
  QDir().mkpath(env.scratchDir() + QStringLiteral("/config"));
  {
    QFile dirs(env.scratchDir() + QStringLiteral("/config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(userDocuments) + "\"\n");
  }
  ScopedEnvironmentVariable config("XDG_CONFIG_HOME", env.scratchDir() + QStringLiteral("/config"));

  const QStringList kept{
      folder + QStringLiteral("/.foo.tw-notours"),
      folder + QStringLiteral("/.Report.docx.tw-1234567"),     // seven digits
      folder + QStringLiteral("/.Report.docx.tw-ABCDEF12"),    // not as the program writes its digits
      folder + QStringLiteral("/Report.docx.tw-0123abcd"),     // not hidden
      folder + QStringLiteral("/.Report.docx.tw-0123abcd.x"),  // more after the digits
      folder + QStringLiteral("/.tw-0123abcd"),                // no name
      folder + QStringLiteral("/notes.txt"),
      userDocuments + QStringLiteral("/inner/.Deep.twjob.tw-0123abcd"),  // below the save folder
  };
  for (const QString& path : kept) put(path, "the user's", hourAgo);
  const QString beingWritten = env.path(QStringLiteral("photos/7/.now.jpg.tw-00ff00ff"));
  put(beingWritten, "being written", QDateTime::currentDateTimeUtc().addSecs(3600));
  const QString linkTarget = env.scratchDir() + QStringLiteral("/linked.bin");
  put(linkTarget, "linked", hourAgo);
  const QString link = folder + QStringLiteral("/.linked.bin.tw-0badf00d");
  ASSERT_TRUE(QFile::link(linkTarget, link));
  const QStringList left{
      env.path(QStringLiteral("photos/7/.a.jpg.tw-0123abcd")),
      env.path(QStringLiteral("logs/.crash_1.log.tw-89abcdef")),
      userDocuments + QStringLiteral("/.Tidewick_Backup_2026-12-17.twbackup.tw-deadbeef"),
  };
  for (const QString& path : left) put(path, "left by a crash", hourAgo);

  // The next start.
  const QList<LeftoverPlace> places = crashLeftoverPlaces();
  ASSERT_FALSE(places.isEmpty());
  EXPECT_EQ(places[0].folder, env.documentsDir());
  EXPECT_TRUE(places[0].recursive);
  const QStringList removed = removeCrashLeftovers(places, QDateTime::currentDateTimeUtc());

  EXPECT_FALSE(QFileInfo::exists(temporary));
  EXPECT_TRUE(removed.contains(temporary)) << removed.join(QLatin1Char(' ')).toStdString();
  for (const QString& path : left) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  for (const QString& path : kept) EXPECT_EQ(readAll(path), "the user's") << path.toStdString();
  EXPECT_EQ(readAll(beingWritten), "being written");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(readAll(linkTarget), "linked");

  // The next export takes the report's own name.
  QFile::remove(photo);
  ReportEngine engine(*repo);
  const ReportResult result = awaitTask(engine.generate(crashRequest({})));
  EXPECT_EQ(result.savedPath(), folder + QLatin1Char('/') + kReportName);
  EXPECT_FALSE(readPackage(readAll(result.savedPath())).empty());
}

// The program ended after the report took its name and before its row was
// stored: the next run's saved-reports list of the job lists it, once, as
// written when its file was, with its size. What stands beside it and is no
// whole report (a file being written, a file of another kind) is not listed.
TEST_F(ReportCrashTest, AReportEndedBeforeItsRowIsListedByTheNextRun) {
  const QString resultPath = env.scratchDir() + QStringLiteral("/child_result.txt");
  const QString folder = env.path(QStringLiteral("reports/job_7"));
  const pid_t child = spawnReportChild(env.documentsDir(), {}, resultPath, "report.saved");
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << readAll(resultPath).toStdString();
  const QString report = folder + QLatin1Char('/') + kReportName;
  ASSERT_TRUE(QFileInfo(report).isFile());
  EXPECT_FALSE(readPackage(readAll(report)).empty()) << "the report is whole";
  EXPECT_EQ(rowCount(), 0);

  // That run has ended: everything it left was changed before this one began.
  const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600).addMSecs(-123);
  setModified(report, hourAgo);
  const QStringList notReports{folder + QStringLiteral("/.Other.docx.tw-0123abcd"),
                               folder + QStringLiteral("/notes.txt")};
  for (const QString& path : notReports) put(path, "not a report", hourAgo);

  for (const int load : {1, 2}) {
    SCOPED_TRACE(load);
    PastExportsController controller(PastExportsListConfig{7, QStringLiteral("steel_coil"), QString(), false}, *repo);
    controller.reload();
    ASSERT_TRUE(controller.rows().has_value()) << controller.error().value_or(QString()).toStdString();
    ASSERT_EQ(controller.rows()->size(), 1);
    const PastExportRecord& listed = controller.rows()->first();
    EXPECT_TRUE(listed.fileExists);
    EXPECT_EQ(listed.generation.filePath, QStringLiteral("reports/job_7/") + kReportName);
    EXPECT_EQ(listed.generation.moduleType, QStringLiteral("steel_coil"));
    EXPECT_EQ(listed.generation.fileBytesSize, QFileInfo(report).size());
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::milliseconds>(listed.generation.generatedAt.time_since_epoch()).count(),
        hourAgo.toMSecsSinceEpoch());
    EXPECT_EQ(controller.pathFor(listed.generation), report);
  }
  EXPECT_EQ(rowCount(), 1);
  // Another module's list of the job takes nothing more.
  PastExportsController other(PastExportsListConfig{7, QStringLiteral("draft_survey"), QString(), false}, *repo);
  other.reload();
  ASSERT_TRUE(other.rows().has_value());
  EXPECT_TRUE(other.rows()->isEmpty());
}

// On the program's database, with every module's tables and change triggers:
// a report an earlier run left without its row is recorded once however often
// the list loads, and read back as it was found; when the record cannot be
// written, the list says so instead of leaving the report out in silence.
class ReportAdoptionOnTheProgramDatabaseTest : public TidewickTest {};

TEST_F(ReportAdoptionOnTheProgramDatabaseTest, AnUnrecordedReportIsRecordedOnceOrTheListSaysWhyNot) {
  const std::unique_ptr<AppDatabase> db = test::openProgramDatabase(env.scratchDir() + QStringLiteral("/program.db"));
  db->database().execute(
      QStringLiteral("INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at, job_uuid) "
                     "VALUES (5, 'MV Adopted', '2024-05-01', 'coil', 'barcode', 't', 't', 'uuid-5')"));
  ReportGenerationsRepository repository(*db);
  const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
  const QString first = env.path(QStringLiteral("reports/job_5/First_Report.docx"));
  put(first, "PK first", hourAgo);
  const PastExportsListConfig config{5, QStringLiteral("steel_coil"), QString(), false};
  for (const int load : {1, 2}) {
    SCOPED_TRACE(load);
    PastExportsController controller(config, repository);
    controller.reload();
    ASSERT_TRUE(controller.rows().has_value()) << controller.error().value_or(QString()).toStdString();
    ASSERT_EQ(controller.rows()->size(), 1);
    EXPECT_EQ(controller.rows()->first().generation.filePath, QStringLiteral("reports/job_5/First_Report.docx"));
    EXPECT_FALSE(controller.unlistedReportFailure().has_value());
  }
  EXPECT_EQ(repository.countForJob(5, QStringLiteral("steel_coil")), 1);

  // The record refused: the report found stays out, and the list says why.
  db->database().execute(
      QStringLiteral("CREATE TEMP TRIGGER refuse_reports BEFORE INSERT ON report_generations "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  put(env.path(QStringLiteral("reports/job_5/Second_Report.docx")), "PK second", hourAgo);
  PastExportsController controller(config, repository);
  controller.reload();
  ASSERT_TRUE(controller.rows().has_value());
  EXPECT_EQ(controller.rows()->size(), 1) << "the first report is still listed";
  ASSERT_TRUE(controller.unlistedReportFailure().has_value());
  EXPECT_TRUE(
      controller.unlistedReportFailure()->startsWith(QStringLiteral("A report saved earlier could not be listed: ")))
      << controller.unlistedReportFailure()->toStdString();
}

// A report this run is saving, named but not yet recorded, is not taken by
// the list: only files changed before the run began are.
TEST_F(ReportCrashTest, TheListLeavesAReportOfThisRunToItsOwnRecord) {
  const QString report = writeDocument(QStringLiteral("reports/job_7/Now.docx"), "PK now");
  PastExportsController controller(PastExportsListConfig{7, QStringLiteral("steel_coil"), QString(), false}, *repo);
  controller.reload();
  ASSERT_TRUE(controller.rows().has_value());
  EXPECT_TRUE(controller.rows()->isEmpty());
  EXPECT_EQ(rowCount(), 0);
  EXPECT_TRUE(QFileInfo(report).isFile());
}

// The write failing at the first byte, in the package's first parts, inside
// its photos and at its last bytes: the report fails, and neither its name
// nor anything beside it is left in the job's folder.
TEST_F(ReportCrashTest, AReportWhoseWriteFailsAtAnyPointLeavesNoFile) {
  ReportEngine engine(*repo);
  const QString folder = env.path(QStringLiteral("reports/job_7"));
  const ReportResult whole = awaitTask(engine.generate(crashRequest({})));
  const qint64 size = QFileInfo(whole.savedPath()).size();
  ASSERT_TRUE(QFile::remove(whole.savedPath()));
  app->database().execute(QStringLiteral("DELETE FROM report_generations"));

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved), 0);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  for (const qint64 room : {qint64(0), qint64(2000), qint64(300000), size - 1}) {
    rlimit small = limit;
    small.rlim_cur = static_cast<rlim_t>(room);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
      awaitTask(engine.generate(crashRequest({})));
    } catch (const std::exception&) {
      failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_TRUE(failed) << "room for " << room << " bytes";
    EXPECT_EQ(entriesOf(folder), QStringList()) << "room for " << room << " bytes";
  }
  ::sigaction(SIGXFSZ, &saved, nullptr);
  EXPECT_EQ(rowCount(), 0);
}

// A documents folder on a disk that has no room for one more file: the
// report cannot even be created, in the job's existing folder or with its
// folder to be made, and that is said as a full disk.
TEST_F(ReportCrashTest, AReportThatCannotBeCreatedOnAFullDiskSaysTheDiskIsFull) {
  TW_IN_MOUNT_SANDBOX();
  for (const bool folderThere : {true, false}) {
    const QString documents = MountSandbox::smallDisk() + (folderThere ? QStringLiteral("/a") : QStringLiteral("/b"));
    MountSandbox::mountWithoutRoomForFiles(documents, folderThere ? QStringList{"reports/job_7"} : QStringList{});
    const ScopedEnvironmentVariable inDocuments("TIDEWICK_DOCUMENTS_DIR", documents);
    ReportEngine engine(*repo);
    std::exception_ptr failure;
    try {
      awaitTask(engine.generate(crashRequest({})));
    } catch (...) {
      failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "a report made on a full disk";
    EXPECT_TRUE(isDiskFullFailure(failure)) << describeException(failure).toStdString();
    EXPECT_EQ(failureNoticeText(failure), QStringLiteral("the disk is full."));
    EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("/reports/job_7/") + kReportName));
    EXPECT_EQ(rowCount(), 0);
  }
}

}  // namespace

// The child's side: writes the report into the parent's documents folder and
// is killed while it waits for its second photo.
TEST(ReportCrashChild, DISABLED_WriteReport) {
  const QString documents = qEnvironmentVariable(kChildDocumentsVariable);
  ASSERT_FALSE(documents.isEmpty());
  TestEnvironment env;
  ScopedEnvironmentVariable inDocuments("TIDEWICK_DOCUMENTS_DIR", documents);
  // A database that can take the report's row, or the report is not begun.
  AppDatabase database(env.scratchDir() + QStringLiteral("/child.db"));
  database.initialize();
  ReportGenerationsRepository repository(database);
  ReportEngine engine(repository);
  QString result = QStringLiteral("finished");
  try {
    awaitTask(engine.generate(crashRequest(qEnvironmentVariable(kChildPhotoVariable))), std::chrono::minutes(3));
  } catch (const std::exception& e) {
    result = QString::fromUtf8(e.what());
  }
  QFile out(qEnvironmentVariable(kChildResultVariable));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(result.toUtf8());
}
