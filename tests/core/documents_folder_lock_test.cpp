// The lock that keeps one Tidewick per documents folder: exclusive, not
// dropped when another descriptor of its file closes (as SQLite's POSIX
// locks are), and not blocked by a file a crashed program left behind. The
// lock that stands for a read-only folder, and the socket later starts
// hand their requests to, live only in a folder of this user's alone, and a
// lock file there that is not this user's alone is never used.

#include "core/utils/documents_folder_lock.h"
#include "core/auth/single_instance_forwarder.h"
#include "core/utils/app_paths.h"
#include "core/utils/private_runtime_folder.h"
#include "mount_sandbox.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tw;
using namespace tw::test;

namespace {

using State = DocumentsFolderLock::State;

class DocumentsFolderLockTest : public TidewickTest {};

TEST_F(DocumentsFolderLockTest, OneHolderPerFolderUntilItLetsGo) {
  DocumentsFolderLock first(env.documentsDir());
  DocumentsFolderLock second(env.documentsDir());
  DocumentsFolderLock elsewhere(env.scratchDir());
  EXPECT_EQ(first.tryLock(), State::Held);
  EXPECT_EQ(first.tryLock(), State::Held) << "asking again keeps it";
  EXPECT_EQ(second.tryLock(), State::HeldElsewhere);
  EXPECT_EQ(elsewhere.tryLock(), State::Held) << "another folder is free";
  EXPECT_EQ(first.filePath(), env.path(QStringLiteral("tidewick.lock")));

  // Reading the lock file and closing it, as a file dialog or a backup tool
  // in this process might, leaves the lock in place.
  QFile reader(first.filePath());
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
  reader.readAll();
  reader.close();
  EXPECT_EQ(second.tryLock(), State::HeldElsewhere);

  first.unlock();
  EXPECT_EQ(second.tryLock(), State::Held);
  {
    DocumentsFolderLock ending(env.scratchDir());
    elsewhere.unlock();
    EXPECT_EQ(ending.tryLock(), State::Held);
  }
  EXPECT_EQ(elsewhere.tryLock(), State::Held) << "released when its holder goes";
}

TEST_F(DocumentsFolderLockTest, AFileLeftBehindDoesNotBlockAndAMissingFolderFails) {
  QFile leftover(env.path(QStringLiteral("tidewick.lock")));
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.write("12345\n");
  leftover.close();
  DocumentsFolderLock lock(env.documentsDir());
  EXPECT_EQ(lock.tryLock(), State::Held);

  DocumentsFolderLock missing(env.path(QStringLiteral("no/such/folder")));
  EXPECT_EQ(missing.tryLock(), State::Failed);
  EXPECT_FALSE(missing.errorText().isEmpty());
}

// A folder that cannot take a lock file (a read-only mount): still one
// holder at a time, through the lock named after the folder in the runtime
// folder; and a program that took the folder's own lock file while it could
// still be written keeps a later one out.
TEST_F(DocumentsFolderLockTest, AReadOnlyFolderIsStillHeldByOneAtATime) {
  TW_IN_MOUNT_SANDBOX();
  const QString runtime = env.scratchDir() + QStringLiteral("/runtime");
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const ScopedEnvironmentVariable runtimeDir("XDG_RUNTIME_DIR", runtime);
  const QString readOnly = env.path(QStringLiteral("mounted"));
  const QString taken = env.path(QStringLiteral("taken"));
  ASSERT_TRUE(QDir().mkpath(readOnly));
  ASSERT_TRUE(QDir().mkpath(taken));
  DocumentsFolderLock before(taken);
  ASSERT_EQ(before.tryLock(), State::Held);
  MountSandbox::makeReadOnly(readOnly);
  MountSandbox::makeReadOnly(taken);

  DocumentsFolderLock first(readOnly);
  DocumentsFolderLock second(readOnly);
  EXPECT_EQ(first.tryLock(), State::Held) << first.errorText().toStdString();
  EXPECT_EQ(second.tryLock(), State::HeldElsewhere);
  EXPECT_FALSE(QFile::exists(first.filePath()));
  EXPECT_TRUE(DocumentsFolderLock::readOnlyFolderLockPath(readOnly).startsWith(runtime + QLatin1Char('/')));
  EXPECT_TRUE(QFile::exists(DocumentsFolderLock::readOnlyFolderLockPath(readOnly)));
  first.unlock();
  EXPECT_EQ(second.tryLock(), State::Held);

  DocumentsFolderLock later(taken);
  EXPECT_EQ(later.tryLock(), State::HeldElsewhere);
  before.unlock();
  EXPECT_EQ(later.tryLock(), State::Held);
}

// Where the lock of a read-only folder and the hand-over socket go: the
// runtime folder only when it is this user's alone, else the private folder
// in the program's temporary folder, else nowhere; never the shared
// temporary folder.
TEST_F(DocumentsFolderLockTest, TheLockAndTheSocketLiveOnlyInAFolderOfThisUsersAlone) {
  const bool root = ::geteuid() == 0;
  const QString fallback = AppPaths::tempRoot() + QStringLiteral("/runtime");
  const auto folder = [&](const QString& name, mode_t mode) {
    const QString path = env.scratchDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
  };
  const QString mine = folder(QStringLiteral("mine"), 0700);
  const QString open = folder(QStringLiteral("open"), 0755);
  const QString others = folder(QStringLiteral("others"), 0700);
  const bool othersIsOthers = root && ::chown(QFile::encodeName(others).constData(), 65534, 65534) == 0;
  const QString link = env.scratchDir() + QStringLiteral("/link");
  ASSERT_TRUE(QFile::link(mine, link));
  struct Case {
    const char* what;
    std::optional<QString> runtime;  // XDG_RUNTIME_DIR; none: unset
    QString chosen;
  };
  const QList<Case> cases{
      {"a runtime folder of this user's alone", mine, mine},
      {"no runtime folder", std::nullopt, fallback},
      {"a runtime folder others may enter", open, fallback},
      {"a link to a private folder", link, fallback},
      {"a relative name", QStringLiteral("mine"), fallback},
      {"a runtime folder of another user's", others, othersIsOthers ? fallback : others},
  };
  const QString documents = env.documentsDir();
  for (const Case& c : cases) {
    std::optional<ScopedEnvironmentVariable> runtime;
    if (c.runtime) runtime.emplace("XDG_RUNTIME_DIR", *c.runtime);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    if (!c.runtime) qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(privateRuntimeFolder(), c.chosen) << c.what;
    EXPECT_TRUE(isPrivateFolder(privateRuntimeFolder())) << c.what;
    EXPECT_TRUE(DocumentsFolderLock::readOnlyFolderLockPath(documents).startsWith(c.chosen + QLatin1Char('/')))
        << c.what;
    EXPECT_EQ(QFileInfo(SingleInstanceForwarder::serverNameFor(documents)).path(), c.chosen) << c.what;
    if (!c.runtime && !saved.isNull()) qputenv("XDG_RUNTIME_DIR", saved);
  }

  // Neither folder usable: none at all, and nothing is named after the
  // folder anywhere.
  const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", open);
  ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0755), 0);
  EXPECT_EQ(privateRuntimeFolder(), QString());
  EXPECT_EQ(DocumentsFolderLock::readOnlyFolderLockPath(documents), QString());
  EXPECT_EQ(SingleInstanceForwarder::serverNameFor(documents), QString());
  SingleInstanceForwarder forwarder(SingleInstanceForwarder::serverNameFor(documents));
  EXPECT_FALSE(forwarder.listen());
  EXPECT_EQ(SingleInstanceForwarder::handOver(forwarder.serverName(), StartRequest{QStringLiteral("/settings"), {}}),
            SingleInstanceForwarder::HandOver::NotOurs);
  ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0700), 0);
  EXPECT_EQ(privateRuntimeFolder(), fallback);
}

// A read-only folder's lock file in the private folder that is not this
// user's alone (open to others, or another user's) is never used: the
// folder is not held, and a holder of that file does not keep the program
// out as if another Tidewick ran.
TEST_F(DocumentsFolderLockTest, ALockFileNotThisUsersAloneIsNeverUsed) {
  TW_IN_MOUNT_SANDBOX();
  const QString runtime = env.scratchDir() + QStringLiteral("/runtime");
  ASSERT_TRUE(QDir().mkpath(runtime));
  ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
  const ScopedEnvironmentVariable runtimeDir("XDG_RUNTIME_DIR", runtime);
  const QString readOnly = env.path(QStringLiteral("mounted"));
  ASSERT_TRUE(QDir().mkpath(readOnly));
  MountSandbox::makeReadOnly(readOnly);
  const QString lockPath = DocumentsFolderLock::readOnlyFolderLockPath(readOnly);
  ASSERT_TRUE(lockPath.startsWith(runtime + QLatin1Char('/')));
  const QByteArray native = QFile::encodeName(lockPath);

  // Open to others, and held by one of them.
  const int held = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::fchmod(held, 0644), 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  {
    DocumentsFolderLock lock(readOnly);
    EXPECT_EQ(lock.tryLock(), State::Failed);
    EXPECT_TRUE(lock.errorText().contains(lockPath)) << lock.errorText().toStdString();
  }
  ::close(held);

  // Another user's (only the super-user can give it away).
  ASSERT_EQ(::chmod(native.constData(), 0600), 0);
  if (::chown(native.constData(), 65534, 65534) == 0) {
    DocumentsFolderLock lock(readOnly);
    EXPECT_EQ(lock.tryLock(), State::Failed);
    ASSERT_EQ(::chown(native.constData(), ::geteuid(), ::getegid()), 0);
  }

  // This user's alone: used as before.
  DocumentsFolderLock lock(readOnly);
  EXPECT_EQ(lock.tryLock(), State::Held) << lock.errorText().toStdString();
}

}  // namespace
