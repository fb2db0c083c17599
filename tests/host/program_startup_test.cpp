// The program's own start, run as a process. With TIDEWICK_STARTUP_MARKER set
// it reports its start-up marks in the start-up order, up to the hub's cards
// on screen; by then it has not loaded Qt Multimedia nor QtPdf, which come
// with the camera and PDF modules at the first use of a camera or a PDF.
// And its end: the signals a desktop session sends close it as closing its
// window does, keeping what was just typed, the display going away keeps it
// too, and a start that failed ends with a failure status.

#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/jobs/job_identity.h"
#include "main_desktop.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_survey.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "modules/stowage/models/stow_job_data.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>

using namespace tw;
using namespace tw::test;

namespace {

class ProgramStartupTest : public TidewickTest {
 protected:
  ~ProgramStartupTest() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(10000);
    }
  }

  // Starts the program on the test's documents folder, offscreen, with every
  // server address on a closed port and these variables besides.
  void start(const QList<std::pair<QString, QString>>& variables) {
    output.clear();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const char* server : {"TIDEWICK_ACCOUNT_BASE_URL", "TIDEWICK_UPDATE_BASE_URL", "TIDEWICK_SYNC_BASE_URL"}) {
      environment.insert(QString::fromLatin1(server), QStringLiteral("http://127.0.0.1:9"));
    }
    for (const auto& [name, value] : variables) environment.insert(name, value);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TW_TIDEWICK_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
  }

  // Starts the program with the input driver loaded into it, told what to do
  // (see tests/support/input_driver).
  void startDriven(const QString& step) {
    start({{QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(TW_TEST_PLUGIN_DIR)},
           {QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("twinputdriver")},
           {QStringLiteral("TIDEWICK_INPUT_DRIVER"), step}});
  }

  QString read() {
    output += QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError());
    return output;
  }
  bool saysSoon(const QString& text) {
    return waitUntil([&] { return read().contains(text); }, std::chrono::seconds(60));
  }

  // The marks the program printed, in order.
  QStringList marks() {
    QStringList names;
    for (const QString& line : read().split(QLatin1Char('\n'))) {
      if (line.startsWith(QStringLiteral("tidewick-startup: "))) names << line.section(QLatin1Char(' '), 1, 1);
    }
    return names;
  }

  QString databasePath() const { return env.path(QString::fromLatin1(AppDatabase::kFileName)); }

  // A draft survey job with its initial survey: (job id, survey id).
  std::pair<long long, long long> createSurvey() {
    AppDatabase database(databasePath());
    registerProgramDatabaseModules(database);
    database.initialize();
    DsJobHeader header;
    header.name = QStringLiteral("Santos soya");
    header.vessel = QStringLiteral("MV Star");
    header.date = QDate(2024, 5, 1);
    const long long jobId = DsJobRepository(database).createJob(header, QString(), QString(), QString()).id;
    const long long surveyId =
        DsSurveyRepository(database, nullptr, nullptr, nullptr).ensurePinnedSurvey(jobId, DsSurveyKind::initial).id;
    return {jobId, surveyId};
  }

  std::optional<double> storedSurveyValue(long long surveyId, const char* column) {
    const auto database = SqliteDatabase::open(databasePath());
    const std::optional<DbRow> row = database->queryFirst(
        QStringLiteral("SELECT %1 AS value FROM ds_surveys WHERE id = ?").arg(QLatin1String(column)), {surveyId});
    return row ? row->asDouble(QStringLiteral("value")) : std::nullopt;
  }

  QProcess program;
  QString output;
  QTemporaryDir runtime;
};

TEST_F(ProgramStartupTest, MarksFollowTheStartUpOrderAndTheCameraAndPdfLibrariesAreNotLoaded) {
  start({{QStringLiteral("TIDEWICK_STARTUP_MARKER"), QStringLiteral("1")}});
  ASSERT_TRUE(waitUntil([&] { return marks().contains(QStringLiteral("hub-cards")); }, std::chrono::seconds(30)))
      << output.toStdString();

  QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  const QByteArray mapped = maps.readAll();
  EXPECT_FALSE(mapped.contains("libQt6Multimedia")) << "Qt Multimedia loaded at start";
  EXPECT_FALSE(mapped.contains("libtidewick_camera")) << "the camera module loaded at start";
  EXPECT_FALSE(mapped.contains("libQt6Pdf")) << "QtPdf loaded at start";
  EXPECT_FALSE(mapped.contains("libtidewick_pdf")) << "the PDF module loaded at start";
  EXPECT_TRUE(mapped.contains("libtidewick_app")) << "the maps were read";

  // The window is drawn first somewhere after it was prepared, and before
  // the hub's cards at the latest.
  const QStringList seen = marks();
  const QList<QStringList> orders = {{"main", "application", "instance-lock", "services", "window-prepared",
                                      "crash-log", "modules", "database", "sync", "shell", "hub-pushed", "hub-cards"},
                                     {"window-prepared", "window-frame", "hub-cards"}};
  for (const QStringList& order : orders) {
    qsizetype last = -1;
    for (const QString& name : order) {
      const qsizetype at = seen.indexOf(name);
      EXPECT_GT(at, last) << name.toStdString() << " in " << seen.join(QLatin1Char(' ')).toStdString();
      last = std::max(last, at);
    }
  }
  for (const QString& line : read().split(QLatin1Char('\n'))) {
    if (!line.startsWith(QStringLiteral("tidewick-startup: "))) continue;
    // "tidewick-startup: <name> <ms> ms monotonic_ns=<ns> cpu_ms=<ms>"
    const QStringList words = line.split(QLatin1Char(' '));
    ASSERT_EQ(words.size(), 6) << line.toStdString();
    bool ok = false;
    EXPECT_GT(words[2].toDouble(&ok), 0.0) << line.toStdString();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(words[4].startsWith(QStringLiteral("monotonic_ns="))) << line.toStdString();
    EXPECT_TRUE(words[5].startsWith(QStringLiteral("cpu_ms="))) << line.toStdString();
  }
}

// The session manager's SIGTERM at log-out, a terminal's SIGHUP and Ctrl+C's
// SIGINT, each right after a reading was typed into the survey screen (well
// within its 400 ms of quiet): the program closes as its window's close does,
// writes the reading, closes the database cleanly (its log folded in and
// gone) and ends with status 0.
TEST_F(ProgramStartupTest, TheEndOfTheSessionClosesTheProgramAndKeepsWhatWasJustTyped) {
  const auto [jobId, surveyId] = createSurvey();
  struct Case {
    int signal;
    const char* name;
    const char* field;
    const char* column;
    const char* typed;
  };
  const Case cases[] = {{SIGTERM, "SIGTERM", "draftFwdPLineEdit", "draft_fwd_p", "8.41"},
                        {SIGHUP, "SIGHUP", "draftFwdSLineEdit", "draft_fwd_s", "8.43"},
                        {SIGINT, "SIGINT", "draftAftPLineEdit", "draft_aft_p", "9.07"}};
  for (const Case& c : cases) {
    startDriven(QStringLiteral("survey:%1:%2:%3:%4")
                    .arg(jobId)
                    .arg(surveyId)
                    .arg(QLatin1String(c.field), QLatin1String(c.typed)));
    ASSERT_TRUE(saysSoon(QStringLiteral("input-driver: done"))) << c.name << "\n" << read().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signal), 0);
    ASSERT_TRUE(program.waitForFinished(60000)) << c.name;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.name;
    EXPECT_EQ(program.exitCode(), 0) << c.name << "\n" << read().toStdString();
    EXPECT_TRUE(read().contains(QStringLiteral("%1 received: closing").arg(QLatin1String(c.name)))) << c.name;
    EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-wal"))) << c.name << ": not closed cleanly";
    EXPECT_EQ(storedSurveyValue(surveyId, c.column), QString::fromLatin1(c.typed).toDouble()) << c.name;
  }
}

// The stowage setup's job settings are stored only by "Save Settings"; typed
// and not saved when the session ends, with nobody to answer "Discard
// changes?", they are written as that button would write them.
TEST_F(ProgramStartupTest, TheEndOfTheSessionKeepsTheStowageSettingsTyped) {
  long long jobId = 0;
  {
    AppDatabase database(databasePath());
    registerProgramDatabaseModules(database);
    database.initialize();
    StowNewJob job;
    job.name = QStringLiteral("Scrap to Izmir");
    job.vessel = QStringLiteral("MV Star");
    job.date = QDate(2024, 5, 1);
    job.holdCount = 2;
    jobId = StowJobRepository(database, JobIdentity::shared()).createJob(job).id;
    DbRow stored;
    stored.append(QStringLiteral("contract_qty_mt"), 10000.0);
    stored.append(QStringLiteral("tolerance_pct"), 5.0);
    StowJobDataRepository(database).updateFields(jobId, stored);
  }
  startDriven(QStringLiteral("open:/stowage/setup:%1:contractQtyLineEdit:12500:toleranceLineEdit:7.5").arg(jobId));
  ASSERT_TRUE(saysSoon(QStringLiteral("input-driver: done"))) << read().toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << read().toStdString();

  AppDatabase database(databasePath());
  registerProgramDatabaseModules(database);
  database.initialize();
  const std::optional<StowJobData> data = StowJobDataRepository(database).dataForJob(jobId);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->contractQtyMt, 12500.0) << read().toStdString();
  EXPECT_EQ(data->tolerancePct, 7.5);
}

// The display going away under the program (the X server stopped at a
// log-out that sent no signal first) within the 400 ms after a reading was
// typed: Qt ends the program at once, and the reading is written on the way
// out, into a database that is then closed cleanly.
TEST_F(ProgramStartupTest, TheDisplayGoingAwayKeepsWhatWasJustTyped) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) GTEST_SKIP() << "needs Xvfb for a display that can go away";
  const auto [jobId, surveyId] = createSurvey();

  QProcess server;
  server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x820x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  ASSERT_TRUE(server.waitForStarted(10000));
  QByteArray display;
  ASSERT_TRUE(waitUntil(
      [&] {
        display += server.readAllStandardOutput();
        return display.contains('\n');
      },
      std::chrono::seconds(30)))
      << "Xvfb named no display: " << server.readAllStandardError().toStdString();
  const QString name = QStringLiteral(":") + QString::fromLatin1(display.trimmed());

  QList<std::pair<QString, QString>> variables{
      {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
      {QStringLiteral("DISPLAY"), name},
      {QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(TW_TEST_PLUGIN_DIR)},
      {QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("twinputdriver")},
      {QStringLiteral("TIDEWICK_INPUT_DRIVER"),
       QStringLiteral("survey:%1:%2:draftFwdPLineEdit:8.41").arg(jobId).arg(surveyId)}};
  start(variables);
  ASSERT_TRUE(saysSoon(QStringLiteral("input-driver: done"))) << read().toStdString();
  server.kill();
  ASSERT_TRUE(server.waitForFinished(30000));
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << read().toStdString();
  EXPECT_EQ(program.exitCode(), 1) << "Qt's own status for a display that went away";
  EXPECT_TRUE(read().contains(QStringLiteral("the display went away: writing what screens hold")))
      << read().toStdString();
  EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-wal"))) << "not closed cleanly";
  EXPECT_EQ(storedSurveyValue(surveyId, "draft_fwd_p"), 8.41) << read().toStdString();
}

// A start that failed (a database file that is not one) shows its page; its
// "Quit" ends the program with a failure status, not 0.
TEST_F(ProgramStartupTest, QuittingTheStartUpFailurePageEndsWithAFailureStatus) {
  {
    QFile notADatabase(databasePath());
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write(QByteArray(8192, 'x'));
  }
  startDriven(QStringLiteral("click:quitButton"));
  ASSERT_TRUE(saysSoon(QStringLiteral("input-driver: done"))) << read().toStdString();
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), kStartupFailedExitStatus) << read().toStdString();
}

// The documents folder's notes of unfinished exports as nobody wrote them: a
// note that is a pipe and one that is a link to a pipe outside, then the
// notes' folder itself a link to a folder outside holding notes and a pipe.
// Each start reaches the hub's cards, ends on the session's SIGTERM with
// status 0, and removes nothing outside the documents folder.
TEST_F(ProgramStartupTest, ExportNotesThatArePipesOrLinksHoldUpNeitherTheStartNorItsEnd) {
  const QString journal = env.path(QStringLiteral(".export_journal"));
  const QString outside = env.scratchDir() + QStringLiteral("/outside");
  const QString pipe = outside + QStringLiteral("/pipe");
  const QString note = outside + QStringLiteral("/kept.path");
  ASSERT_TRUE(QDir().mkpath(outside));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  {
    QFile file(note);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("/nowhere/kept.twjob");
  }
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"pipes in the notes' folder",
       [&] {
         ASSERT_TRUE(QDir().mkpath(journal));
         ASSERT_EQ(::mkfifo(QFile::encodeName(journal + QStringLiteral("/pipe.path")).constData(), 0600), 0);
         ASSERT_TRUE(QFile::link(pipe, journal + QStringLiteral("/linked.path")));
       }},
      {"the notes' folder a link", [&] { ASSERT_TRUE(QFile::link(outside, journal)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    start({{QStringLiteral("TIDEWICK_STARTUP_MARKER"), QStringLiteral("1")}});
    ASSERT_TRUE(waitUntil([&] { return marks().contains(QStringLiteral("hub-cards")); }, std::chrono::seconds(60)))
        << read().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(60000)) << "SIGTERM not answered";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << read().toStdString();
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(note).isFile()) << "a note outside the documents folder was removed";
    QFile::remove(journal);  // the link, in the second case
    QDir(journal).removeRecursively();
  }
}

}  // namespace
