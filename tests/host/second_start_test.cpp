// One Tidewick per documents folder, with the real program started as
// processes: a later start on the same folder hands its route to the
// running program and ends without opening the database; when the running
// program does not answer, the later start says "Tidewick is already
// running" (still without opening the database); a program that crashed
// leaves nothing that blocks the next start. The socket and the lock live
// only in a folder of this user's alone: a listener on the name the shared
// temporary folder once held receives nothing, and neither does a socket or
// a program of another user.

#include "app/already_running_dialog.h"
#include "app/tidewick_app.h"
#include "core/auth/auth_callback_inbox.h"
#include "core/auth/single_instance_forwarder.h"
#include "core/database/app_database.h"
#include "core/utils/app_paths.h"
#include "core/utils/documents_folder_lock.h"
#include "main_desktop.h"
#include "mount_sandbox.h"
#include "platform/single_instance.h"
#include "qt_printers.h"
#include "shell/confirm_dialog.h"
#include "shell_test_support.h"
#include "test_env.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent>

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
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
  // server address on a closed port, and with the variables in `extra`.
  ProgramRun& start(const QStringList& arguments = {}, const QMap<QString, QString>& extra = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
      environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    } else {
      environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    for (auto it = extra.begin(); it != extra.end(); ++it) environment.insert(it.key(), it.value());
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

// A listener in the shared temporary folder on the name the socket of this
// documents folder once had there when no runtime folder could be used: it
// counts whoever connects.
class SharedFolderListener {
 public:
  explicit SharedFolderListener(const QString& sharedFolder, const QString& documents) {
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(QFileInfo(documents).canonicalFilePath()),
                                                       QCryptographicHash::Sha256);
    name_ = sharedFolder + QStringLiteral("/tidewick-") + QString::fromLatin1(digest.toHex().left(16));
    server_.setSocketOptions(QLocalServer::WorldAccessOption);
    listening_ = server_.listen(name_);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      while (QLocalSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        socket->setParent(&server_);
      }
    });
  }
  bool listening() const { return listening_; }
  int connections() const { return connections_; }

 private:
  QString name_;
  QLocalServer server_;
  bool listening_ = false;
  int connections_ = 0;
};

// No runtime folder (XDG_RUNTIME_DIR unset, as under su), the one Qt would
// make in the shared temporary folder taken first by another user, and that
// user listening first on the old name in the shared temporary folder: the
// program keeps its socket in its own private folder, so a later start's
// route and a browser sign-in's callback both reach it, and the listener
// none.
TEST_F(SecondStartTest, WithoutAPrivateRuntimeFolderLaterStartsStillReachOnlyTheRunningProgram) {
  const QString shared = env.scratchDir() + QStringLiteral("/shared-tmp");
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const QString taken = shared + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name);
  ASSERT_TRUE(QDir().mkpath(taken));
  ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0755), 0);
  // Another user's where the test may make one (as the super-user).
  [[maybe_unused]] const int given = ::chown(QFile::encodeName(taken).constData(), 65534, 65534);
  qunsetenv("XDG_RUNTIME_DIR");  // given back by the fixture
  const ScopedEnvironmentVariable temporary("TMPDIR", shared);
  SharedFolderListener other(shared, env.documentsDir());
  ASSERT_TRUE(other.listening());
  ASSERT_FALSE(serverName().startsWith(shared)) << serverName().toStdString();

  ProgramRun& first = start();
  ASSERT_TRUE(serving(first)) << first.read().toStdString();
  ProgramRun& second = start({QStringLiteral("--open-route"), QStringLiteral("/no/such/screen")});
  ASSERT_TRUE(second.process->waitForFinished(30000));
  EXPECT_EQ(second.process->exitCode(), 0) << second.read().toStdString();
  EXPECT_TRUE(first.saysSoon(QStringLiteral("Unknown route: /no/such/screen"))) << first.read().toStdString();
  ProgramRun& signIn = start({QStringLiteral("tidewick://auth?code=c1&state=s1")});
  ASSERT_TRUE(signIn.process->waitForFinished(30000));
  EXPECT_EQ(signIn.process->exitCode(), 0) << signIn.read().toStdString();
  EXPECT_TRUE(waitUntil([&] { return first.read().count(QStringLiteral("took the request of a later start")) == 2; },
                        std::chrono::seconds(30)))
      << first.read().toStdString();
  processEvents(5);
  EXPECT_EQ(other.connections(), 0);
}

// Neither the runtime folder nor the private temporary one can be used: the
// program runs without taking later starts and says so; a later start says
// why it hands nothing over (not that the program hangs), and a sign-in
// callback is not handed anywhere. The listener in the shared folder hears
// from none of them.
TEST_F(SecondStartTest, WithNoPrivateFolderAtAllNothingIsHandedOverAndTheStartsSayWhy) {
  const QString shared = env.scratchDir() + QStringLiteral("/shared-tmp");
  const QString open = env.scratchDir() + QStringLiteral("/open-runtime");
  const QString privateRuntime = AppPaths::tempRoot() + QStringLiteral("/runtime");
  ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(open) && QDir().mkpath(privateRuntime));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(privateRuntime).constData(), 0755), 0);
  const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", open);
  const ScopedEnvironmentVariable temporary("TMPDIR", shared);
  SharedFolderListener other(shared, env.documentsDir());
  ASSERT_TRUE(other.listening());
  ASSERT_EQ(serverName(), QString());

  ProgramRun& first = start();
  ASSERT_TRUE(first.saysSoon(QStringLiteral("later starts on this documents folder are not taken")))
      << first.read().toStdString();
  ASSERT_TRUE(waitUntil([&] { return flockHolders(lockFile()) == QList<qint64>{first.pid()}; }));

  ProgramRun& second = start({QStringLiteral("--open-route"), QStringLiteral("/settings")});
  ASSERT_TRUE(second.saysSoon(AlreadyRunningDialog::advice(AlreadyRunningDialog::Why::NoHandOver)))
      << second.read().toStdString();
  EXPECT_TRUE(second.read().contains(AlreadyRunningDialog::lead(AlreadyRunningDialog::Why::NoHandOver)));
  EXPECT_FALSE(second.read().contains(QStringLiteral("did not answer"))) << second.read().toStdString();
  EXPECT_EQ(openDocumentsFiles(second.pid(), env.documentsDir()), QStringList()) << second.read().toStdString();
  second.process->kill();
  second.process->waitForFinished(10000);

  ProgramRun& signIn = start({QStringLiteral("tidewick://auth?code=c1&state=s1")});
  ASSERT_TRUE(signIn.process->waitForFinished(30000));
  EXPECT_EQ(signIn.process->exitCode(), 1);
  EXPECT_TRUE(signIn.read().contains(QStringLiteral("no folder of yours alone"))) << signIn.read().toStdString();
  EXPECT_FALSE(signIn.read().contains(QStringLiteral("code=c1"))) << "the callback is never printed";
  processEvents(5);
  EXPECT_EQ(other.connections(), 0);
  EXPECT_EQ(first.process->state(), QProcess::Running);
}

// A socket file of another user at the name, and a program of another user
// answering on a socket file of this user's: neither is handed a request,
// nor a callback, and a program about to listen leaves the other's socket
// alone. Only the super-user can make another user's socket or program.
TEST_F(SecondStartTest, ASocketOrAProgramOfAnotherUserIsNeverHandedARequest) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user to act as another user";
  const StartRequest request{QStringLiteral("/settings"), QStringLiteral("tidewick://auth?code=c1&state=s1")};
  using HandOver = SingleInstanceForwarder::HandOver;
  {
    QLocalServer theirs;
    ASSERT_TRUE(theirs.listen(serverName()));
    ASSERT_EQ(::lchown(QFile::encodeName(serverName()).constData(), 65534, 65534), 0);
    int connections = 0;
    QObject::connect(&theirs, &QLocalServer::newConnection, [&] {
      while (QLocalSocket* socket = theirs.nextPendingConnection()) {
        ++connections;
        socket->setParent(&theirs);
      }
    });
    EXPECT_EQ(SingleInstanceForwarder::handOver(serverName(), request, 500), HandOver::NotOurs);
    EXPECT_FALSE(SingleInstanceForwarder::forward(serverName(), request.callback));
    SingleInstanceForwarder mine(serverName());
    EXPECT_FALSE(mine.listen());
    processEvents(5);
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(QFileInfo::exists(serverName())) << "left where it was";
  }

  // A program running as another user, listening on a socket whose file is
  // this user's: its credentials give it away once connected.
  char folderTemplate[] = "/tmp/tw-peer-XXXXXX";
  ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
  const QByteArray folder(folderTemplate);
  ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
  const QByteArray name = folder + "/socket";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls from here: this is a copy of a threaded process.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::alarm(30);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()) + 1);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listening, 4) != 0) {
      ::_exit(3);
    }
    if (::write(ready[1], "r", 1) != 1) ::_exit(5);
    ssize_t received = 0;
    for (int taken = 0; taken < 2; ++taken) {
      const int connection = ::accept(listening, nullptr, nullptr);
      if (connection < 0) ::_exit(4);
      char buffer[512];
      const ssize_t n = ::read(connection, buffer, sizeof(buffer));
      if (n > 0) received += n;
      [[maybe_unused]] const ssize_t answered = ::write(connection, "ok\n", 3);
      ::close(connection);
    }
    ::_exit(received > 0 ? 10 : 0);
  }
  ::close(ready[1]);
  char signal = 0;
  ASSERT_EQ(::read(ready[0], &signal, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(::lchown(name.constData(), ::geteuid(), ::getegid()), 0);
  EXPECT_EQ(SingleInstanceForwarder::handOver(QFile::decodeName(name), request, 2000), HandOver::NotOurs);
  EXPECT_FALSE(SingleInstanceForwarder::forward(QFile::decodeName(name), request.callback, 2000));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: it received a request";
  ::unlink(name.constData());
  ::rmdir(folder.constData());
}

// The same read-only folder reached through a second mount: the later
// start finds the running program by the folder itself, hands its route
// over and ends.
TEST_F(SecondStartTest, ALaterStartOnASecondMountOfAReadOnlyFolderHandsItsRouteOver) {
  TW_IN_MOUNT_SANDBOX();
  {
    AppDatabase created(database());
    registerProgramDatabaseModules(created);
    created.initialize();
  }
  MountSandbox::makeReadOnly(env.documentsDir());
  const QString secondMount = env.scratchDir() + QStringLiteral("/second-mount");
  ASSERT_TRUE(QDir().mkpath(secondMount));
  QProcess mount;
  mount.setProcessChannelMode(QProcess::MergedChannels);
  mount.start(QStringLiteral("mount"), {QStringLiteral("--bind"), env.documentsDir(), secondMount});
  ASSERT_TRUE(mount.waitForFinished(30000));
  ASSERT_EQ(mount.exitCode(), 0) << mount.readAll().toStdString();
  MountSandbox::makeReadOnly(secondMount);
  ASSERT_EQ(SingleInstanceForwarder::serverNameFor(secondMount), serverName());
  const QString lock = DocumentsFolderLock::readOnlyFolderLockPath(env.documentsDir());

  ProgramRun& first = start();
  ASSERT_TRUE(waitUntil(
      [&] {
        first.read();
        return flockHolders(lock) == QList<qint64>{first.pid()} && QFileInfo::exists(serverName());
      },
      std::chrono::seconds(30)))
      << first.read().toStdString();

  ProgramRun& second = start({QStringLiteral("--open-route"), QStringLiteral("/no/such/screen")},
                             {{QStringLiteral("TIDEWICK_DOCUMENTS_DIR"), secondMount}});
  ASSERT_TRUE(second.process->waitForFinished(30000));
  EXPECT_EQ(second.process->exitCode(), 0) << second.read().toStdString();
  EXPECT_FALSE(second.read().contains(AlreadyRunningDialog::title())) << second.read().toStdString();
  EXPECT_TRUE(first.saysSoon(QStringLiteral("Unknown route: /no/such/screen"))) << first.read().toStdString();
  EXPECT_EQ(first.process->state(), QProcess::Running);
}

// The runtime folder is this user's alone but read-only (a read-only
// mount): the running program holds the documents folder but cannot listen
// for later starts, and says so. A later start finds nothing listening:
// it does not say the program hangs ("did not answer", "close it and start
// Tidewick again"), only that another Tidewick works on the folder and to
// switch to its window; it never opens the database.
TEST_F(SecondStartTest, ALaterStartWhereTheRunningProgramCouldNotListenSaysToSwitchToIt) {
  TW_IN_MOUNT_SANDBOX();
  MountSandbox::makeReadOnly(runtime_.path());
  ASSERT_FALSE(serverName().isEmpty()) << "the folder is still a private one";

  ProgramRun& first = start();
  ASSERT_TRUE(first.saysSoon(QStringLiteral("cannot listen for later starts"))) << first.read().toStdString();
  ASSERT_TRUE(waitUntil([&] { return flockHolders(lockFile()) == QList<qint64>{first.pid()}; }));
  EXPECT_FALSE(QFileInfo::exists(serverName()));

  ProgramRun& second = start({QStringLiteral("--open-route"), QStringLiteral("/settings")});
  ASSERT_TRUE(second.saysSoon(AlreadyRunningDialog::advice(AlreadyRunningDialog::Why::NoHandOver)))
      << second.read().toStdString();
  EXPECT_TRUE(second.read().contains(AlreadyRunningDialog::lead(AlreadyRunningDialog::Why::NoHandOver)));
  EXPECT_FALSE(second.read().contains(QStringLiteral("did not answer"))) << second.read().toStdString();
  EXPECT_FALSE(second.read().contains(QStringLiteral("close it and start Tidewick again")))
      << second.read().toStdString();
  EXPECT_EQ(openDocumentsFiles(second.pid(), env.documentsDir()), QStringList()) << second.read().toStdString();
  EXPECT_EQ(first.process->state(), QProcess::Running);
}

}  // namespace
