// One Tidewick per documents folder, with the real program started as
// processes: a later start on the same folder hands its route to the
// running program and ends without opening the database; when the running
// program does not answer, the later start says "Tidewick is already
// running" (still without opening the database); a program that crashed
// leaves nothing that blocks the next start.

#include "app/already_running_dialog.h"
#include "app/tidewick_app.h"
#include "core/auth/auth_callback_inbox.h"
#include "core/auth/single_instance_forwarder.h"
#include "core/database/app_database.h"
#include "core/utils/documents_folder_lock.h"
#include "main_desktop.h"
#include "mount_sandbox.h"
#include "platform/single_instance.h"
#include "qt_printers.h"
#include "shell/confirm_dialog.h"
#include "shell_test_support.h"
#include "test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>

#include <signal.h>
#include <sys/stat.h>
#include <memory>

using namespace tw;
using namespace tw::test;

namespace {

// The pids holding a flock on path, as the kernel lists them.
QList<qint64> flockHolders(const QString& path) {
  struct stat st {};
  QList<qint64> holders;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return holders;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return holders;
  const QByteArray inodeSuffix = ':' + QByteArray::number(static_cast<qulonglong>(st.st_ino));
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // "1: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF"
    if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5].endsWith(inodeSuffix)) {
      holders << fields[4].toLongLong();
    }
  }
  return holders;
}

// The files of the documents folder a process has open or mapped.
QStringList openDocumentsFiles(qint64 pid, const QString& documents) {
  QStringList files;
  const QString canonical = QFileInfo(documents).canonicalFilePath();
  const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& fd : QDir(fdDir).entryList(QDir::Files | QDir::System)) {
    const QString target = QFileInfo(fdDir + QLatin1Char('/') + fd).symLinkTarget();
    if (target.startsWith(canonical + QLatin1Char('/'))) files << QFileInfo(target).fileName();
  }
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (maps.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : maps.readAll().split('\n')) {
      const QString text = QString::fromLocal8Bit(line);
      const qsizetype at = text.indexOf(canonical + QLatin1Char('/'));
      if (at >= 0) files << QFileInfo(text.mid(at)).fileName();
    }
  }
  return files;
}

// A started program whose output is gathered as it comes.
struct ProgramRun {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  QString output;

  qint64 pid() const { return process->processId(); }
  QString read() {
    output += QString::fromLocal8Bit(process->readAllStandardOutput() + process->readAllStandardError());
    return output;
  }
  bool saysSoon(const QString& text) {
    return waitUntil([&] { return read().contains(text); }, std::chrono::seconds(30));
  }
};

class SecondStartTest : public TidewickTest {
 protected:
  SecondStartTest() {
    savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  }
  ~SecondStartTest() override {
    for (auto& run : runs_) {
      if (run->process->state() == QProcess::NotRunning) continue;
      ::kill(static_cast<pid_t>(run->pid()), SIGCONT);
      run->process->kill();
      run->process->waitForFinished(10000);
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime_);
  }

  // The program on the test's documents folder, offscreen, with every
  // server address on a closed port.
  ProgramRun& start(const QStringList& arguments = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    for (const char* server : {"TIDEWICK_ACCOUNT_BASE_URL", "TIDEWICK_UPDATE_BASE_URL", "TIDEWICK_SYNC_BASE_URL"}) {
      environment.insert(QString::fromLatin1(server), QStringLiteral("http://127.0.0.1:9"));
    }
    auto run = std::make_unique<ProgramRun>();
    run->process->setProcessEnvironment(environment);
    run->process->start(QStringLiteral(TW_TIDEWICK_PROGRAM), arguments);
    EXPECT_TRUE(run->process->waitForStarted(10000));
    runs_.push_back(std::move(run));
    return *runs_.back();
  }

  QString lockFile() const { return env.path(QString::fromLatin1(DocumentsFolderLock::kFileName)); }
  QString serverName() const { return SingleInstanceForwarder::serverNameFor(env.documentsDir()); }
  QString database() const { return env.path(QStringLiteral("tidewick_desktop.db")); }

  // Waits until run holds the folder, listens for later starts and has
  // opened the database.
  bool serving(ProgramRun& run) {
    return waitUntil(
        [&] {
          run.read();
          return flockHolders(lockFile()) == QList<qint64>{run.pid()} &&
                 openDocumentsFiles(run.pid(), env.documentsDir()).contains(QStringLiteral("tidewick_desktop.db")) &&
                 QFileInfo::exists(serverName());
        },
        std::chrono::seconds(30));
  }

  QTemporaryDir runtime_;
  QByteArray savedRuntime_;
  std::vector<std::unique_ptr<ProgramRun>> runs_;
};

TEST_F(SecondStartTest, ALaterStartHandsItsRouteToTheRunningProgramAndEnds) {
  ProgramRun& first = start();
  ASSERT_TRUE(serving(first)) << first.read().toStdString();

  ProgramRun& second = start({QStringLiteral("--open-route"), QStringLiteral("/no/such/screen")});
  ASSERT_TRUE(second.process->waitForFinished(30000));
  EXPECT_EQ(second.process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process->exitCode(), 0) << second.read().toStdString();
  // The running program took the route to its route table, which does not
  // know it and says so (in a notice too); the later start said it as well.
  EXPECT_TRUE(first.saysSoon(QStringLiteral("Unknown route: /no/such/screen"))) << first.read().toStdString();
  EXPECT_TRUE(second.read().contains(QStringLiteral("Unknown route: /no/such/screen"))) << second.read().toStdString();
  EXPECT_FALSE(second.read().contains(AlreadyRunningDialog::title()));
  EXPECT_EQ(flockHolders(lockFile()), QList<qint64>{first.pid()});
  EXPECT_EQ(first.process->state(), QProcess::Running);
}

TEST_F(SecondStartTest, AStartTheRunningProgramDoesNotAnswerSaysSoWithoutOpeningTheDatabase) {
  ProgramRun& first = start();
  ASSERT_TRUE(serving(first)) << first.read().toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGSTOP), 0);  // hangs

  ProgramRun& second = start({QStringLiteral("--open-route"), QStringLiteral("/settings")});
  ASSERT_TRUE(second.saysSoon(AlreadyRunningDialog::title())) << second.read().toStdString();
  EXPECT_TRUE(second.read().contains(env.documentsDir())) << "the message names the folder";
  // The message is up and waits for the user; the database was never opened.
  EXPECT_EQ(second.process->state(), QProcess::Running);
  EXPECT_EQ(openDocumentsFiles(second.pid(), env.documentsDir()), QStringList()) << second.read().toStdString();
  second.process->kill();
  second.process->waitForFinished(10000);

  ASSERT_EQ(::kill(static_cast<pid_t>(first.pid()), SIGCONT), 0);
  EXPECT_EQ(flockHolders(lockFile()), QList<qint64>{first.pid()});
  EXPECT_TRUE(openDocumentsFiles(first.pid(), env.documentsDir()).contains(QStringLiteral("tidewick_desktop.db")));
}

TEST_F(SecondStartTest, AProgramThatCrashedLeavesNothingThatBlocksTheNextStart) {
  ProgramRun& crashed = start();
  ASSERT_TRUE(serving(crashed)) << crashed.read().toStdString();
  crashed.process->kill();  // SIGKILL: nothing is cleaned up
  ASSERT_TRUE(crashed.process->waitForFinished(10000));
  ASSERT_TRUE(QFile::exists(lockFile()));
  ASSERT_TRUE(QFileInfo::exists(serverName())) << "its socket is left behind too";
  EXPECT_EQ(flockHolders(lockFile()), QList<qint64>());

  ProgramRun& next = start();
  ASSERT_TRUE(serving(next)) << next.read().toStdString();
  const auto handed =
      SingleInstanceForwarder::handOver(serverName(), StartRequest{QStringLiteral("/no/such/screen"), QString()});
  EXPECT_EQ(handed, SingleInstanceForwarder::HandOver::Delivered);
  EXPECT_TRUE(next.saysSoon(QStringLiteral("Unknown route: /no/such/screen"))) << next.read().toStdString();
}

// A documents folder on a read-only mount, where no lock file can be made:
// the running program holds the folder through a lock named after it in the
// runtime folder, and a later start on the same folder still hands its route
// over and ends, without opening the database.
TEST_F(SecondStartTest, ALaterStartOnAReadOnlyFolderHandsItsRouteToTheRunningProgram) {
  TW_IN_MOUNT_SANDBOX();
  {
    AppDatabase created(database());
    registerProgramDatabaseModules(created);
    created.initialize();
  }
  MountSandbox::makeReadOnly(env.documentsDir());
  const QString lock = DocumentsFolderLock::readOnlyFolderLockPath(env.documentsDir());
  ASSERT_FALSE(lock.isEmpty());

  ProgramRun& first = start();
  ASSERT_TRUE(waitUntil(
      [&] {
        first.read();
        return flockHolders(lock) == QList<qint64>{first.pid()} &&
               openDocumentsFiles(first.pid(), env.documentsDir()).contains(QStringLiteral("tidewick_desktop.db")) &&
               QFileInfo::exists(serverName());
      },
      std::chrono::seconds(30)))
      << first.read().toStdString();
  EXPECT_FALSE(QFile::exists(lockFile())) << "nothing could be made in the folder";

  ProgramRun& second = start({QStringLiteral("--open-route"), QStringLiteral("/no/such/screen")});
  ASSERT_TRUE(second.process->waitForFinished(30000));
  EXPECT_EQ(second.process->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process->exitCode(), 0) << second.read().toStdString();
  EXPECT_TRUE(first.saysSoon(QStringLiteral("Unknown route: /no/such/screen"))) << first.read().toStdString();
  EXPECT_FALSE(second.read().contains(AlreadyRunningDialog::title())) << second.read().toStdString();
  EXPECT_FALSE(second.read().contains(QStringLiteral("will not be stopped"))) << second.read().toStdString();
  EXPECT_EQ(flockHolders(lock), QList<qint64>{first.pid()});
  EXPECT_EQ(first.process->state(), QProcess::Running);
}

// The decision of a later start in this process: nothing answers on the
// folder, so the message is shown until it is closed and the start ends
// with its own exit status.
TEST_F(SecondStartTest, WithNobodyAnsweringTheMessageNamesTheFolderAndTheStartEndsWithItsStatus) {
  QString title;
  QString folder;
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<AlreadyRunningDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      title = dialog->findChild<QLabel*>(QStringLiteral("alreadyRunningTitleLabel"))->text();
      folder = dialog->findChild<QLabel*>(QStringLiteral("alreadyRunningFolderLabel"))->text();
      dialog->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
      closer.stop();
    }
  });
  closer.start();
  const int status = handToRunningProgram({QStringLiteral("tidewick")}, env.documentsDir());
  EXPECT_EQ(status, kAlreadyRunningExitCode);
  EXPECT_EQ(title, "Tidewick is already running");
  EXPECT_EQ(folder, env.documentsDir());
}

// The running program's side: a later start's route opens over the shell,
// its callback reaches the sign-in inbox, and the window comes back from the
// task bar.
TEST_F(SecondStartTest, TheRunningProgramOpensTheRouteTakesTheCallbackAndComesToTheFront) {
  QMainWindow window;
  TidewickAppOptions options;
  options.routes = pagesTable({QStringLiteral("/"), QStringLiteral("/settings")});
  options.initialRoute = QStringLiteral("/");
  TidewickApp* app = TidewickApp::attach(&window, std::move(options));
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  const auto listening = listenForLaterStarts(&window, env.documentsDir());
  ASSERT_TRUE(listening->isListening());
  QSignalSpy callbacks(&AuthCallbackInbox::shared(), &AuthCallbackInbox::callbackArrived);

  // The later start blocks while it waits for the answer: it runs beside
  // this thread's event loop, as it would in its own process.
  const StartRequest request{QStringLiteral("/settings"), QStringLiteral("tidewick://auth?code=c1&state=s1")};
  QFuture<SingleInstanceForwarder::HandOver> handing =
      QtConcurrent::run([name = serverName(), request] { return SingleInstanceForwarder::handOver(name, request); });
  ASSERT_TRUE(waitUntil([&] { return handing.isFinished(); }, std::chrono::seconds(30)));
  EXPECT_EQ(handing.result(), SingleInstanceForwarder::HandOver::Delivered);
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames().size() == 2; }));
  EXPECT_EQ(app->navigator().routeNames(), (QStringList{QStringLiteral("/"), QStringLiteral("/settings")}));
  ASSERT_EQ(callbacks.count(), 1);
  EXPECT_EQ(callbacks.at(0).at(0).toUrl(), QUrl(QStringLiteral("tidewick://auth?code=c1&state=s1")));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
}

// A route handed over while a question is open over the window: the question
// stays on top and keeps answering, the window comes to the front, and the
// route opens once the question has been answered.
TEST_F(SecondStartTest, ARouteHandedOverWhileAQuestionIsOpenWaitsForItsAnswer) {
  QMainWindow window;
  TidewickAppOptions options;
  options.routes = pagesTable({QStringLiteral("/"), QStringLiteral("/form"), QStringLiteral("/settings")});
  options.initialRoute = QStringLiteral("/");
  TidewickApp* app = TidewickApp::attach(&window, std::move(options));
  window.resize(1280, 820);
  window.show();
  app->navigator().pushNamed(QStringLiteral("/form"));
  auto answer =
      collectValue(confirm(app, {QStringLiteral("Discard changes?"), QStringLiteral("Your edits have not been saved."),
                                 QStringLiteral("Discard"), QStringLiteral("Keep editing"), ConfirmStyle::Tonal}));
  processEvents();
  auto* question = topDialog<ConfirmDialog>(app->navigator());
  ASSERT_TRUE(question);
  window.showMinimized();
  const auto listening = listenForLaterStarts(&window, env.documentsDir());
  ASSERT_TRUE(listening->isListening());

  const StartRequest request{QStringLiteral("/settings"), QString()};
  QFuture<SingleInstanceForwarder::HandOver> handing =
      QtConcurrent::run([name = serverName(), request] { return SingleInstanceForwarder::handOver(name, request); });
  ASSERT_TRUE(waitUntil([&] { return handing.isFinished(); }, std::chrono::seconds(30)));
  EXPECT_EQ(handing.result(), SingleInstanceForwarder::HandOver::Delivered);
  ASSERT_TRUE(waitUntil([&] { return !window.isMinimized(); }));
  processEvents(10);
  // The question is still on top and is the window's modal one; nothing was
  // pushed under it.
  EXPECT_EQ(topDialog<ConfirmDialog>(app->navigator()), question);
  EXPECT_TRUE(question->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), question);
  EXPECT_EQ(app->navigator().routeNames().mid(0, 2), (QStringList{QStringLiteral("/"), QStringLiteral("/form")}));

  // It answers; then the route opens over the page.
  QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return answer->done; }));
  EXPECT_FALSE(answer->value);
  ASSERT_TRUE(waitUntil([&] { return app->navigator().routeNames().size() == 3; }));
  EXPECT_EQ(app->navigator().routeNames(),
            (QStringList{QStringLiteral("/"), QStringLiteral("/form"), QStringLiteral("/settings")}));
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
