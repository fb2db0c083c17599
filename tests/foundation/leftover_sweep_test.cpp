// The start-up sweep of files a crash left half written takes only dead
// files of the program's own: a temporary file another program is still
// writing (it holds the writer's lock) stays and its save completes; a folder
// swapped for a link while the sweep walks never leads it outside the
// documents folder; a name swapped for another file while the sweep removes
// it never has that file removed; another user's file and a name that only
// looks like one of the program's (a final line break) stay.

#include "core/utils/crash_leftovers.h"
#include "core/utils/file_write.h"
#include "log_capture.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tw;
using namespace tw::test;

namespace {

const char* const kSlowTargetVariable = "TIDEWICK_SLOW_WRITE_TARGET";
const QByteArray kSlowParts[] = {QByteArray(4096, 'a'), QByteArray(4096, 'b'), QByteArray(4096, 'c')};

// A start of the program that began an hour after every file here was last
// changed: only the sweep's other conditions decide.
QDateTime aStartLater() { return QDateTime::currentDateTimeUtc().addSecs(3600); }

void putOld(const QString& path, const QByteArray& bytes = "left by a crash") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
}

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The hidden temporary files in folder, by name.
QStringList temporariesIn(const QString& folder) {
  QStringList names;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (isFileBesideName(name)) names << name;
  }
  return names;
}

class LeftoverSweepTest : public TidewickTest {
 protected:
  QList<LeftoverPlace> documents() const { return {LeftoverPlace{env.documentsDir(), true}}; }
};

TEST_F(LeftoverSweepTest, ATemporaryAnotherProgramIsStillWritingStaysAndItsSaveCompletes) {
  const QString folder = env.path(QStringLiteral("reports/job_7"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString target = folder + QStringLiteral("/Slow_Report.docx");
  QProcess writer;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kSlowTargetVariable), target);
  writer.setProcessEnvironment(environment);
  writer.setProcessChannelMode(QProcess::MergedChannels);
  writer.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=LeftoverSweepChild.DISABLED_WriteSlowly"),
                QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(writer.waitForStarted(30000));

  // The writer made its temporary file and paused after its first part.
  ASSERT_TRUE(waitUntil(
      [&] {
        const QStringList names = temporariesIn(folder);
        return names.size() == 1 && QFileInfo(folder + QLatin1Char('/') + names[0]).size() > 0;
      },
      std::chrono::seconds(60)));
  const QString temporary = folder + QLatin1Char('/') + temporariesIn(folder).front();

  // Start after start sweeps while it writes on, through both of its pauses.
  int sweeps = 0;
  while (writer.state() != QProcess::NotRunning) {
    const QStringList removed = removeCrashLeftovers(documents(), aStartLater());
    EXPECT_FALSE(removed.contains(temporary)) << "swept while being written";
    ++sweeps;
    writer.waitForFinished(100);
  }
  EXPECT_GT(sweeps, 0);
  ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
  EXPECT_EQ(contentOf(target), kSlowParts[0] + kSlowParts[1] + kSlowParts[2]);
  EXPECT_EQ(temporariesIn(folder), QStringList());

  // Once the writer has gone, a temporary it left is a leftover like any other.
  putOld(folder + QStringLiteral("/.Slow_Report.docx.tw-0123abcd"));
  EXPECT_EQ(removeCrashLeftovers(documents(), aStartLater()),
            QStringList{folder + QStringLiteral("/.Slow_Report.docx.tw-0123abcd")});
}

// One folder of the documents folder is swapped, over and over and all at
// once, with a link to a folder outside it while sweeps walk the documents
// folder: no file outside is ever removed.
TEST_F(LeftoverSweepTest, AFolderSwappedForALinkDuringTheWalkNeverLeadsItOutside) {
  const QString outside = env.scratchDir() + QStringLiteral("/outside");
  const QStringList outsideFiles{outside + QStringLiteral("/.victim.docx.tw-0123abcd"),
                                 outside + QStringLiteral("/job_7/.deep.jpg.tw-89abcdef"),
                                 outside + QStringLiteral("/job_7/inner/.deeper.jpg.tw-fedcba98")};
  for (const QString& path : outsideFiles) putOld(path, "outside");
  const QString reports = env.path(QStringLiteral("reports"));
  for (const QString& sub : {QStringLiteral("job_7/inner"), QStringLiteral("job_8")}) {
    ASSERT_TRUE(QDir().mkpath(reports + QLatin1Char('/') + sub));
  }
  const QByteArray swapped = QFile::encodeName(reports + QStringLiteral("/job_7"));
  const QByteArray link = QFile::encodeName(reports + QStringLiteral("/job_7.link"));
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), link.constData()), 0);
  const QByteArray swappedParent = QFile::encodeName(env.path(QStringLiteral("reports")));
  const QByteArray parentLink = QFile::encodeName(env.path(QStringLiteral("reports.link")));
  ASSERT_EQ(::symlink(QFile::encodeName(env.scratchDir()).constData(), parentLink.constData()), 0);

  const LogCapture quiet;  // a line for each removal inside
  std::atomic<bool> done{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!done.load()) {
      // The folder and the link trade names in one step, one level and the
      // level above.
      if (::renameat2(AT_FDCWD, swapped.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) == 0) ++swaps;
      ::renameat2(AT_FDCWD, swappedParent.constData(), AT_FDCWD, parentLink.constData(), RENAME_EXCHANGE);
    }
  });
  int sweeps = 0;
  for (; sweeps < 400; ++sweeps) {
    // Leftovers inside, to be found on every walk.
    putOld(env.path(QStringLiteral(".top.docx.tw-00000001")));
    const QStringList removed = removeCrashLeftovers(documents(), aStartLater());
    for (const QString& path : removed) {
      ASSERT_TRUE(path.startsWith(env.documentsDir() + QLatin1Char('/'))) << path.toStdString();
    }
    bool allThere = true;
    for (const QString& path : outsideFiles) allThere = allThere && QFileInfo::exists(path);
    if (!allThere) break;
  }
  done = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0);
  for (const QString& path : outsideFiles) EXPECT_EQ(contentOf(path), "outside") << path.toStdString();
}

// The leftover's name trades places, over and over, with files the sweep
// must never remove: a link (to a file outside), a pipe, a file still being
// written (its writer holds the lock) and, where the test may make one,
// another user's file. However the trades fall between the sweep's looking
// and its removing, each of them is still there after every sweep, under
// one name or another, once the trading stops, and what the sweep removes
// is only ever a leftover.
TEST_F(LeftoverSweepTest, ANameSwappedWhileTheSweepRemovesItNeverTakesAnotherFile) {
  const QString folder = env.path(QStringLiteral("reports/job_7"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray native = QFile::encodeName(folder);
  const QByteArray leftoverName = ".race.docx.tw-0123abcd";
  const QByteArray leftover = native + '/' + leftoverName;
  const QString victim = env.scratchDir() + QStringLiteral("/victim.docx");
  putOld(victim, "outside");

  // The files that trade places with the leftover, each under a name of its own.
  std::vector<QByteArray> others;
  const QByteArray link = native + "/other-link";
  ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), link.constData()), 0);
  others.push_back(link);
  const QByteArray pipe = native + "/other-pipe";
  ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
  others.push_back(pipe);
  const QByteArray written = native + "/other-written";
  putOld(QFile::decodeName(written), "being written");
  const int writer = ::open(written.constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  others.push_back(written);
  const QByteArray theirs = native + "/other-theirs";
  putOld(QFile::decodeName(theirs), "theirs");
  // Another user's file can be made only by the super-user.
  if (::lchown(theirs.constData(), 65534, static_cast<gid_t>(-1)) == 0) {
    others.push_back(theirs);
  } else {
    ::unlink(theirs.constData());
  }
  // Each is known by its inode, whatever name it stands under.
  QSet<ino_t> kept;
  for (const QByteArray& path : others) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.constData(), &st), 0);
    kept.insert(st.st_ino);
  }
  const auto keptStillThere = [&] {
    QSet<ino_t> present;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      struct stat st {};
      if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) == 0) present.insert(st.st_ino);
    }
    return present.contains(kept);
  };

  QSet<ino_t> leftovers;
  // A new leftover whenever the last one has gone.
  const auto newLeftover = [&] {
    const int fd = ::open(leftover.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};  // last changed long ago
    ::futimens(fd, times);
    struct stat st {};
    ::fstat(fd, &st);
    leftovers.insert(st.st_ino);
    ::close(fd);
  };
  newLeftover();

  const LogCapture quiet;  // a line for each removal
  std::atomic<bool> done{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!done.load()) {
      for (const QByteArray& other : others) {
        if (::renameat2(AT_FDCWD, leftover.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE) == 0) ++swaps;
      }
    }
  });
  // The trading has begun before the first sweep.
  for (int wait = 0; wait < 3000 && swaps.load() == 0; ++wait) QThread::msleep(10);
  for (int sweep = 0; sweep < 4000; ++sweep) {
    newLeftover();
    const QStringList removed = removeCrashLeftovers(documents(), aStartLater());
    for (const QString& path : removed) EXPECT_EQ(path, QFile::decodeName(leftover));
  }
  done = true;
  swapper.join();
  ::close(writer);
  EXPECT_GT(swaps.load(), 0);
  // Looked at once the names stand still: a removal cannot be undone.
  EXPECT_TRUE(keptStillThere()) << "a file that was no leftover was removed";
  EXPECT_EQ(contentOf(victim), "outside");
  // Nothing removed under another name either: every file in the folder is
  // one of the others or a leftover.
  for (const QString& name :
       QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st), 0);
    EXPECT_TRUE(kept.contains(st.st_ino) || leftovers.contains(st.st_ino)) << name.toStdString();
  }

  // Once the trading stops, a leftover is taken like any other.
  const QString after = folder + QStringLiteral("/.after.docx.tw-89abcdef");
  putOld(after);
  EXPECT_TRUE(removeCrashLeftovers(documents(), aStartLater()).contains(after));
  EXPECT_FALSE(QFileInfo::exists(after));
}

// Files the sweep must leave although they look like leftovers, beside ones
// it takes.
TEST_F(LeftoverSweepTest, OnlyTheUsersOwnDeadFilesOfExactlyTheTemporaryShapeAreTaken) {
  const QString folder = env.path(QStringLiteral("photos/7/job/general"));
  const QStringList taken{folder + QStringLiteral("/.a.jpg.tw-0123abcd"),
                          env.path(QStringLiteral("logs/.crash_1.log.tw-89abcdef"))};
  for (const QString& path : taken) putOld(path);
  const QString lineBreak = folder + QStringLiteral("/.b.jpg.tw-0123abcd\n");
  const QString trailingSpace = folder + QStringLiteral("/.c.jpg.tw-0123abcd ");
  const QString locked = folder + QStringLiteral("/.d.jpg.tw-00ff00ff");
  for (const QString& path : {lineBreak, trailingSpace, locked}) putOld(path, "kept");
  const QString pipe = folder + QStringLiteral("/.e.jpg.tw-0badf00d");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString named = folder + QStringLiteral("/.f.jpg.tw-deadbeef");
  ASSERT_TRUE(QDir().mkpath(named + QStringLiteral("/inner")));
  // Being written: its writer holds the lock (another open file of it).
  const int writer = ::open(QFile::encodeName(locked).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

  LogCapture log;
  const QStringList removed = removeCrashLeftovers(documents(), aStartLater());
  ::close(writer);
  EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()), QSet<QString>(taken.begin(), taken.end()));
  for (const QString& path : taken) {
    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("removed a file left half written by a crash: ") + path), 1);
  }
  for (const QString& path : {lineBreak, trailingSpace, locked}) EXPECT_EQ(contentOf(path), "kept");
  EXPECT_TRUE(QFileInfo(pipe).exists());
  EXPECT_TRUE(QFileInfo(named + QStringLiteral("/inner")).isDir());

  // The same files last changed after the start began stay too.
  putOld(taken[0]);
  EXPECT_EQ(removeCrashLeftovers(documents(), QDateTime::currentDateTimeUtc().addDays(-2)), QStringList());
  EXPECT_TRUE(QFileInfo::exists(taken[0]));
}

TEST_F(LeftoverSweepTest, AnotherUsersFileIsKept) {
  const QString mine = env.path(QStringLiteral("reports/job_7/.mine.docx.tw-0123abcd"));
  const QString theirs = env.path(QStringLiteral("reports/job_7/.theirs.docx.tw-0123abcd"));
  putOld(mine);
  putOld(theirs, "theirs");
  // Another user's file can be made only by the super-user.
  const uid_t other = ::geteuid() == 4242 ? 4243 : 4242;
  if (::lchown(QFile::encodeName(theirs).constData(), other, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "cannot give a file to another user here (not running as root)";
  }
  EXPECT_EQ(removeCrashLeftovers(documents(), aStartLater()), QStringList{mine});
  EXPECT_EQ(contentOf(theirs), "theirs");
}

// Stopped as the program quits: the sweep says nothing more once stopped, and
// what it had not reached yet stays for the next start.
TEST_F(LeftoverSweepTest, ASweepStoppedAtQuitLogsNothingMore) {
  const QString folder = env.path(QStringLiteral("photos/9/job/general"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (int i = 0; i < 3000; ++i) {
    const QString path = folder + QStringLiteral("/.p%1.jpg.tw-%2").arg(i).arg(i, 8, 16, QLatin1Char('0'));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Made before this run began as far as the sweep is concerned: old times.
  for (const QString& name : temporariesIn(folder)) {
    QFile file(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
  }
  LogCapture log;
  removeCrashLeftoversInBackground();
  stopRemovingCrashLeftovers();
  const int said = log.count(QStringLiteral("removed a file left half written by a crash"));
  const int left = static_cast<int>(temporariesIn(folder).size());
  // Whatever the thread was doing when told, it logs no further line.
  QThread::msleep(300);
  EXPECT_EQ(log.count(QStringLiteral("removed a file left half written by a crash")), said);
  EXPECT_LE(3000 - left, said + 1);  // at most the file in hand when told
}

}  // namespace

// The other program's side: saves a file through a temporary beside it,
// pausing 2 s between its writes (a slow source, a stalled sync).
TEST(LeftoverSweepChild, DISABLED_WriteSlowly) {
  const QString target = qEnvironmentVariable(kSlowTargetVariable);
  ASSERT_FALSE(target.isEmpty());
  FileBeside file(target);
  qint64 written = 0;
  for (size_t i = 0; i < std::size(kSlowParts); ++i) {
    const QByteArray& part = kSlowParts[i];
    ASSERT_EQ(::write(file.fd(), part.constData(), static_cast<size_t>(part.size())), part.size());
    written += part.size();
    if (i + 1 < std::size(kSlowParts)) std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  file.commit(written);
}
