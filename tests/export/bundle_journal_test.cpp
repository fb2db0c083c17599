// The notes an export leaves in the documents folder's ".export_journal" are
// followed at the next start only into the program's own export folders, and
// there only to this user's temporary files of the shape the writer gives:
// a note naming another folder (directly, through "..", through a link
// standing for an export folder, with a line break after it) removes nothing
// there, and every note is gone afterwards.

#include "core/export/bundle/job_bundle_writer.h"
#include "core/utils/app_paths.h"
#include "log_capture.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

using namespace tw;
using namespace tw::test;

namespace {

// A start that began an hour after every file here was last changed.
QDateTime aStartLater() { return QDateTime::currentDateTimeUtc().addSecs(3600); }

void putOld(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
}

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

class ExportJournalTest : public TidewickTest {
 protected:
  QString journal() const { return env.path(QStringLiteral(".export_journal")); }

  void note(const QString& name, const QByteArray& text) {
    QDir().mkpath(journal());
    QFile file(journal() + QLatin1Char('/') + name + QStringLiteral(".path"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
  }
};

TEST_F(ExportJournalTest, ANoteIsFollowedOnlyIntoTheExportFoldersAndOnlyToTheWritersTemporaries) {
  const QString exports = JobBundleWriter::outputFolders().at(0);
  const QString sync = JobBundleWriter::outputFolders().at(1);
  ASSERT_EQ(exports, AppPaths::tempRoot() + QStringLiteral("/tidewick_export"));
  ASSERT_EQ(sync, AppPaths::tempRoot() + QStringLiteral("/cloud_sync"));
  const QString outside = env.scratchDir() + QStringLiteral("/outside");

  // What an export in the export folder left: taken.
  const QString leftover = exports + QStringLiteral("/.alpha.twjob.tw-0123abcd");
  putOld(leftover, "left by a crash");
  note(QStringLiteral("own"), QFile::encodeName(exports + QStringLiteral("/alpha.twjob")));

  struct Kept {
    QString file;  // a file that must stay
    QByteArray note;
  };
  const QList<Kept> kept{
      // Another folder, named outright.
      {outside + QStringLiteral("/.report.docx.tw-0123abcd"), QFile::encodeName(outside + "/report.docx")},
      // Reached from an export folder through "..".
      {outside + QStringLiteral("/.up.docx.tw-0123abcd"),
       QFile::encodeName(exports + QLatin1Char('/') + QDir(exports).relativeFilePath(outside + "/up.docx"))},
      // A folder below an export folder.
      {exports + QStringLiteral("/deeper/.below.twjob.tw-0123abcd"),
       QFile::encodeName(exports + QStringLiteral("/deeper/below.twjob"))},
      // A line break after the name, and the names it would once have led to.
      {exports + QStringLiteral("/.beta.twjob.tw-0123abcd\n"), QFile::encodeName(exports + "/beta.twjob\n")},
      {exports + QStringLiteral("/beta.twjob.abc123\n"), QFile::encodeName(exports + "/beta.twjob\n")},
      // The archive libzip once wrote beside its output: not what the writer
      // leaves now.
      {exports + QStringLiteral("/gamma.twjob.abc123"), QFile::encodeName(exports + "/gamma.twjob")},
      // A link standing where the sync folder would be, to another folder.
      {outside + QStringLiteral("/linked/.delta.twjob.tw-0123abcd"), QFile::encodeName(sync + "/delta.twjob")},
  };
  for (const Kept& k : kept) putOld(k.file, "kept");
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/linked"), sync));
  for (qsizetype i = 0; i < kept.size(); ++i) note(QStringLiteral("kept%1").arg(i), kept[i].note);

  // Another user's file in the export folder (only the super-user can make
  // one): kept as well.
  const QString theirs = exports + QStringLiteral("/.theirs.twjob.tw-0123abcd");
  putOld(theirs, "theirs");
  const bool otherUser = ::lchown(QFile::encodeName(theirs).constData(), 65534, static_cast<gid_t>(-1)) == 0;
  note(QStringLiteral("theirs"), QFile::encodeName(exports + QStringLiteral("/theirs.twjob")));

  LogCapture log;
  JobBundleWriter::sweepTemporaries(env.documentsDir(), aStartLater());

  EXPECT_FALSE(QFileInfo::exists(leftover));
  EXPECT_EQ(log.count(QStringLiteral("temporary file of an unfinished export removed: ") + leftover), 1);
  for (const Kept& k : kept) EXPECT_EQ(contentOf(k.file), "kept") << k.file.toStdString();
  if (otherUser) {
    EXPECT_EQ(contentOf(theirs), "theirs");
  }
  EXPECT_EQ(QDir(journal()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList())
      << "every note is gone";
}

// Runs the start's sweep of the journal on a thread of its own and says
// whether it ended within a bound. A sweep stuck opening a pipe is released
// (a writer opened on each pipe lets its open return) so the test ends.
bool sweepEnds(const QString& documents, const QStringList& pipes) {
  QFuture<void> sweep = QtConcurrent::run([documents] { JobBundleWriter::sweepTemporaries(documents, aStartLater()); });
  const bool ended = waitUntil([&] { return sweep.isFinished(); }, std::chrono::seconds(20));
  if (!ended) {
    for (const QString& pipe : pipes) {
      const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    sweep.waitForFinished();
  }
  return ended;
}

// Notes that are not plain files of this user's: a pipe, a link to a pipe
// outside, a link to a plain file outside that names a leftover, another
// user's note naming one. The sweep opens none of them (no pipe holds it
// up), follows none, and removes each name from the journal, never what a
// link leads to; the leftovers they name stay. A plain note beside them is
// followed as ever.
TEST_F(ExportJournalTest, ANoteThatIsNoPlainFileIsRemovedUnreadAndHoldsNothingUp) {
  const QString exports = JobBundleWriter::outputFolders().at(0);
  const QString outside = env.scratchDir() + QStringLiteral("/outside");
  ASSERT_TRUE(QDir().mkpath(outside));
  QDir().mkpath(journal());
  const QString outsidePipe = outside + QStringLiteral("/pipe");
  const QString journalPipe = journal() + QStringLiteral("/pipe.path");
  for (const QString& pipe : {outsidePipe, journalPipe}) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0) << pipe.toStdString();
  }
  ASSERT_TRUE(QFile::link(outsidePipe, journal() + QStringLiteral("/linked-pipe.path")));

  const QString named = exports + QStringLiteral("/.named.twjob.tw-0123abcd");
  putOld(named, "kept");
  const QString outsideNote = outside + QStringLiteral("/note.path");
  putOld(outsideNote, QFile::encodeName(exports + QStringLiteral("/named.twjob")));
  ASSERT_TRUE(QFile::link(outsideNote, journal() + QStringLiteral("/linked-note.path")));
  // Another user's note (only the super-user can make one).
  const QString theirs = exports + QStringLiteral("/.theirs.twjob.tw-0123abcd");
  putOld(theirs, "kept");
  note(QStringLiteral("theirs"), QFile::encodeName(exports + QStringLiteral("/theirs.twjob")));
  const bool otherUser =
      ::lchown(QFile::encodeName(journal() + QStringLiteral("/theirs.path")).constData(), 65534, 65534) == 0;

  const QString leftover = exports + QStringLiteral("/.own.twjob.tw-0123abcd");
  putOld(leftover, "left by a crash");
  note(QStringLiteral("own"), QFile::encodeName(exports + QStringLiteral("/own.twjob")));

  LogCapture log;
  ASSERT_TRUE(sweepEnds(env.documentsDir(), {outsidePipe, journalPipe})) << "the sweep waited on a pipe";

  EXPECT_FALSE(QFileInfo::exists(leftover)) << "a plain note is followed";
  EXPECT_EQ(contentOf(named), "kept");
  if (otherUser) {
    EXPECT_EQ(contentOf(theirs), "kept");
  }
  EXPECT_EQ(contentOf(outsideNote), QFile::encodeName(exports + QStringLiteral("/named.twjob")));
  struct stat st {};
  EXPECT_EQ(::lstat(QFile::encodeName(outsidePipe).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(QDir(journal()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList())
      << "every note is gone";
  EXPECT_EQ(log.count(QStringLiteral("is not a plain file of this user's: not read, removed")), otherUser ? 4 : 3)
      << log.all().toStdString();
}

// The journal folder a link to another folder: nothing is read or removed
// through it, and the start says so.
TEST_F(ExportJournalTest, AJournalFolderThatIsALinkIsNotFollowed) {
  const QString exports = JobBundleWriter::outputFolders().at(0);
  const QString elsewhere = env.scratchDir() + QStringLiteral("/elsewhere");
  const QString leftover = exports + QStringLiteral("/.alpha.twjob.tw-0123abcd");
  putOld(leftover, "kept");
  putOld(elsewhere + QStringLiteral("/a.path"), QFile::encodeName(exports + QStringLiteral("/alpha.twjob")));
  putOld(elsewhere + QStringLiteral("/b.path"), "not a note of ours");
  ASSERT_TRUE(QFile::link(elsewhere, journal()));

  LogCapture log;
  ASSERT_TRUE(sweepEnds(env.documentsDir(), {}));

  EXPECT_EQ(contentOf(leftover), "kept");
  EXPECT_EQ(contentOf(elsewhere + QStringLiteral("/a.path")),
            QFile::encodeName(exports + QStringLiteral("/alpha.twjob")));
  EXPECT_EQ(contentOf(elsewhere + QStringLiteral("/b.path")), "not a note of ours");
  EXPECT_TRUE(QFileInfo(journal()).isSymLink());
  EXPECT_EQ(log.count(QStringLiteral("the notes of unfinished exports are not read")), 1) << log.all().toStdString();
}

}  // namespace
