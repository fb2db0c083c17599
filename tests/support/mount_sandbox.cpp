/*
 * Hands a test over to a copy of its own binary and judges the copy from the parent's side. The
 * parent starts a chain of unshare, a shell, mount and the test binary, then reads the merged
 * output and exit status to decide between skip, pass and failure. The mount folder travels to the
 * child in an environment variable, which also tells the two processes apart. The remaining
 * helpers change mounts or use up space; they report through ASSERT macros, which return from the
 * helper alone, so the calling test carries on after a failed one.
 */
#include "mount_sandbox.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tw::test {
namespace {

// Set only in the environment built for the child. Its presence marks the child, and its value is
// the tmpfs folder.
const char* const kFolderVariable = "TIDEWICK_TEST_SMALL_DISK";
// The child's status when the tmpfs could not be mounted.
constexpr int kCannotMount = 77;

}  // namespace

bool MountSandbox::inChild() { return qEnvironmentVariableIsSet(kFolderVariable); }

QString MountSandbox::smallDisk() { return qEnvironmentVariable(kFolderVariable); }

void MountSandbox::runCurrentTestInChild(int sizeKiB) {
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  // A skip returns from this function only; the return in TW_IN_MOUNT_SANDBOX then keeps the test
  // body from running in the parent.
  if (unshare.isEmpty()) GTEST_SKIP() << "needs unshare(1) to mount a small file system";
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
  // Declared before the process, so the process object is destroyed first and the folder is
  // removed last.
  QTemporaryDir mountPoint;
  if (!mountPoint.isValid()) GTEST_SKIP() << "no folder to mount on";

  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kFolderVariable), mountPoint.path());
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The mount lives in the child's own mount namespace and goes with it.
  const QString script =
      QStringLiteral("mount -t tmpfs -o size=%1k tidewick-test \"$1\" || exit %2; shift; exec \"$@\"")
          .arg(sizeKiB)
          .arg(kCannotMount);
  // The shell takes "sh" as $0 and the folder as $1; after the shift, "$@" is the test binary and
  // its filter. Because exec replaces the shell, the exit code seen here is the test's own.
  // Private propagation keeps the tmpfs from appearing in the parent's namespace.
  child.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                        QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                        mountPoint.path(), QCoreApplication::applicationFilePath(), filter});
  if (!child.waitForStarted(30000)) GTEST_SKIP() << "unshare(1) did not start";
  child.waitForFinished(600000);
  const QString output = QString::fromLocal8Bit(child.readAll());
  const bool ran = output.contains(QStringLiteral("[ RUN      ]"));
  // Skipping is allowed only while no test has started. Once the RUN line is out, every bad ending
  // is a failure, even an exit code of 77.
  if (!ran && child.exitStatus() == QProcess::NormalExit &&
      (child.exitCode() == kCannotMount || output.contains(QStringLiteral("unshare")))) {
    GTEST_SKIP() << "no small file system can be mounted here: " << output.trimmed().toStdString();
  }
  // Exit code 0 is not enough: a filter that matches nothing, or a test skipped in the child, also
  // exits with 0 but reports 0 tests passed.
  EXPECT_TRUE(ran && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
              output.contains(QStringLiteral("[  PASSED  ] 1 test")))
      << "the test in its own mount namespace:\n"
      << output.toStdString();
}

void MountSandbox::makeReadOnly(const QString& path) {
  QProcess mount;
  mount.setProcessChannelMode(QProcess::MergedChannels);
  // The order matters: the read-only remount works on a mount point, and the bind first turns path
  // into one.
  for (const QStringList& arguments : {QStringList{QStringLiteral("--bind"), path, path},
                                       QStringList{QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), path}}) {
    mount.start(QStringLiteral("mount"), arguments);
    ASSERT_TRUE(mount.waitForFinished(30000));
    ASSERT_EQ(mount.exitCode(), 0) << "mount " << arguments.join(' ').toStdString() << ": "
                                   << mount.readAll().toStdString();
  }
}

void MountSandbox::makeWritableAgain(const QString& path) {
  QProcess umount;
  umount.setProcessChannelMode(QProcess::MergedChannels);
  // Takes off the topmost mount at path. It fails as busy while a file opened through that mount
  // is still open.
  umount.start(QStringLiteral("umount"), {path});
  ASSERT_TRUE(umount.waitForFinished(30000));
  ASSERT_EQ(umount.exitCode(), 0) << "umount " << path.toStdString() << ": " << umount.readAll().toStdString();
}

void MountSandbox::mountWithoutRoomForFiles(const QString& folder, const QStringList& made) {
  QDir().mkpath(folder);
  QProcess mount;
  mount.setProcessChannelMode(QProcess::MergedChannels);
  // Empty files take no data blocks, so the 32 inodes run out long before the 1 MiB does.
  mount.start(QStringLiteral("mount"),
              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
               QStringLiteral("size=1m,nr_inodes=32"), QStringLiteral("tidewick-test-files"), folder});
  ASSERT_TRUE(mount.waitForFinished(30000));
  ASSERT_EQ(mount.exitCode(), 0) << "mount tmpfs on " << folder.toStdString() << ": " << mount.readAll().toStdString();
  // Each subfolder needs an inode too, so they have to be made before the slots use up the rest.
  for (const QString& relative : made) ASSERT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + relative));
  int error = 0;
  // The bound of 1000 is far above 32 inodes. Should all the creates succeed, error stays 0 and
  // the check after the loop fails.
  for (int i = 0; i < 1000 && error == 0; ++i) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/slot-%1").arg(i));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = errno;
    } else {
      ::close(fd);
    }
  }
  ASSERT_EQ(error, ENOSPC) << "the files stopped for another reason";
}

void MountSandbox::fill(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << "cannot make the filler in " << folder.toStdString();
  // Large chunks first, then smaller ones, down to a single byte.
  const std::vector<char> zeros(1 << 16, '\0');
  // Halves from 65536 down to 1, then 1 / 2 gives 0 and ends the loop. A short write keeps the
  // bytes it placed and moves on to the next smaller chunk, which tries what is left.
  for (size_t chunk = zeros.size(); chunk > 0; chunk /= 2) {
    while (::write(fd, zeros.data(), chunk) == static_cast<ssize_t>(chunk)) {
    }
  }
  // Saved before close, which may overwrite errno. The last write asked for one byte, so it could
  // not stop short with part of its data written.
  const int error = errno;
  ::close(fd);
  ASSERT_EQ(error, ENOSPC) << "the filler stopped for another reason";
}

}  // namespace tw::test
