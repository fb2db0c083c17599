// The lock that keeps one Tidewick per documents folder: exclusive, not
// dropped when another descriptor of its file closes (as SQLite's POSIX
// locks are), and not blocked by a file a crashed program left behind.

#include "core/utils/documents_folder_lock.h"
#include "mount_sandbox.h"
#include "test_env.h"

#include <QDir>
#include <QFile>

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

}  // namespace
