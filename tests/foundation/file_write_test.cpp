// Files written to arrive whole: each write checked, synced and its size
// checked before the file takes its name. A device that fails (a file size
// limit, a full disk) is an error, never a short or empty file, and whatever
// stood at the destination stays as it was.

#include "core/utils/file_write.h"
#include "core/database/write_failure.h"
#include "core/export/xml/zip_archive.h"
#include "mount_sandbox.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

using namespace tw;
using namespace tw::test;

namespace {

class FileWriteTest : public TidewickTest {
 protected:
  QString at(const QString& name) const { return env.scratchDir() + QLatin1Char('/') + name; }

  static void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  static QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
  }
  // Every entry of the folder, hidden ones (a temporary file) included.
  static QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name | QDir::IgnoreCase);
  }
};

TEST_F(FileWriteTest, WritesAndCopiesArriveWholeWhateverStoodThere) {
  const QByteArray report(300000, 'r');
  const QString source = at(QStringLiteral("Report.docx"));
  put(source, report);
  put(at(QStringLiteral("older.docx")), "older");
  ASSERT_TRUE(QFile::setPermissions(at(QStringLiteral("older.docx")), QFile::ReadOwner | QFile::WriteOwner));
  put(at(QStringLiteral("target.docx")), "a linked file");
  ASSERT_TRUE(QFile::link(at(QStringLiteral("target.docx")), at(QStringLiteral("link.docx"))));

  struct Case {
    const char* what;
    const char* destination;
  };
  for (const Case& c : {Case{"a new file", "new.docx"}, Case{"over an older file", "older.docx"},
                        Case{"over a link", "link.docx"}, Case{"onto the source itself", "Report.docx"}}) {
    const QString destination = at(QString::fromLatin1(c.destination));
    copyFileReplacing(source, destination);
    EXPECT_EQ(contentOf(destination), report) << c.what;
    writeFileReplacing(destination, "written");
    EXPECT_EQ(contentOf(destination), "written") << c.what;
  }
  // The older file keeps its permissions; the link is replaced, its target
  // stays as it was.
  EXPECT_EQ(QFileInfo(at(QStringLiteral("older.docx"))).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());
  EXPECT_FALSE(QFileInfo(at(QStringLiteral("link.docx"))).isSymLink());
  EXPECT_EQ(contentOf(at(QStringLiteral("target.docx"))), "a linked file");
  EXPECT_EQ(entriesOf(env.scratchDir()),
            (QStringList{"link.docx", "new.docx", "older.docx", "Report.docx", "target.docx"}));
}

// A device that takes no more than 64 KiB of a file: the write fails with the
// system's error and leaves the file that stood there, and nothing else.
TEST_F(FileWriteTest, AFailingDeviceLeavesTheOldFileAndNoOther) {
  const QString destination = at(QStringLiteral("kept.twjob"));
  put(destination, "the bundle saved before");
  const QString source = at(QStringLiteral("big.bin"));
  put(source, QByteArray(300000, 'b'));
  const QStringList before = entriesOf(env.scratchDir());

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved), 0);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int writeError = 0;
  int copyError = 0;
  try {
    writeFileReplacing(destination, QByteArray(300000, 'w'));
  } catch (const FileWriteError& e) {
    writeError = e.code().value();
  }
  try {
    copyFileReplacing(source, destination);
  } catch (const FileWriteError& e) {
    copyError = e.code().value();
  }
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &saved, nullptr);

  EXPECT_EQ(writeError, EFBIG);
  EXPECT_EQ(copyError, EFBIG);
  EXPECT_EQ(contentOf(destination), "the bundle saved before");
  EXPECT_EQ(entriesOf(env.scratchDir()), before);
}

// The same on a disk with no room left, as a full USB stick: a full disk is
// told as such (isDiskFull), and no file is left, empty or otherwise. The
// zip writer that writes reports straight into their file says the same.
TEST_F(FileWriteTest, AFullDiskIsAnErrorNeverAnEmptyFile) {
  TW_IN_MOUNT_SANDBOX();
  const QString stick = MountSandbox::smallDisk();
  put(stick + QStringLiteral("/old.docx"), "an older report");
  const QString source = at(QStringLiteral("Report.docx"));
  put(source, QByteArray(100000, 'r'));
  MountSandbox::fill(stick);

  for (const QString name : {"new.docx", "old.docx"}) {
    const QString destination = stick + QLatin1Char('/') + name;
    try {
      copyFileReplacing(source, destination);
      ADD_FAILURE() << "a copy onto a full disk succeeded: " << name.toStdString();
    } catch (const FileWriteError& e) {
      EXPECT_TRUE(e.isDiskFull()) << e.what();
    }
    try {
      writeFileReplacing(destination, QByteArray(100000, 'w'));
      ADD_FAILURE() << "a write onto a full disk succeeded: " << name.toStdString();
    } catch (const FileWriteError& e) {
      EXPECT_TRUE(e.isDiskFull()) << e.what();
    }
  }
  std::vector<ZipEntry> entries{{"word/document.xml", QByteArray(100000, 'x'), std::nullopt}};
  try {
    writeZipArchiveFile(entries, 0, stick + QStringLiteral("/zipped.docx"));
    ADD_FAILURE() << "a package written onto a full disk";
  } catch (const FileWriteError& e) {
    EXPECT_TRUE(e.isDiskFull()) << e.what();
  }
  EXPECT_EQ(entriesOf(stick), (QStringList{"filler", "old.docx"}));
  EXPECT_EQ(contentOf(stick + QStringLiteral("/old.docx")), "an older report");
}

// The temporary file a write makes is known by its name, and only a name of
// exactly that shape is: the clean-up after a crash must never take a file
// of the user's.
TEST_F(FileWriteTest, OnlyTheNamesOfTheWritersOwnTemporaryFilesAreTakenForThem) {
  QString made;
  {
    FileBeside file(at(QStringLiteral("Report.docx")));
    made = QFileInfo(file.path()).fileName();
    EXPECT_TRUE(QFileInfo::exists(file.path()));
  }
  EXPECT_FALSE(QFileInfo::exists(at(made)));  // never committed, so removed
  EXPECT_TRUE(isFileBesideName(made)) << made.toStdString();
  EXPECT_TRUE(made.startsWith(QStringLiteral(".Report.docx.tw-"))) << made.toStdString();

  struct Case {
    const char* name;
    bool ours;
  };
  for (const Case& c :
       {Case{".Report.docx.tw-0123abcd", true}, Case{".a b.tw-ffffffff", true},
        Case{".Rapport été.docx.tw-00000000", true}, Case{".foo.tw-notours", false},
        Case{".Report.docx.tw-0123abc", false}, Case{".Report.docx.tw-0123abcde", false},
        Case{".Report.docx.tw-0123ABCD", false}, Case{"Report.docx.tw-0123abcd", false}, Case{".tw-0123abcd", false},
        Case{".Report.docx.tw-0123abcd.bak", false}, Case{".Report.docx-0123abcd", false}, Case{"Report.docx", false},
        Case{".Report.docx.tw-0123abcd\n", false}, Case{".Report.docx.tw-0123abcd ", false},
        Case{".a\nb.tw-0123abcd", true}}) {
    EXPECT_EQ(isFileBesideName(QString::fromUtf8(c.name)), c.ours) << c.name;
    EXPECT_EQ(isFileBesideName(std::string_view(c.name)), c.ours) << c.name;
  }
}

// Names up to the file system's 255 bytes save: the temporary file's name is
// cut to fit (between whole characters, still known as a temporary), never
// the file's own.
TEST_F(FileWriteTest, AnyLegalFileNameCanBeSaved) {
  const auto named = [](const QString& stem, const QString& filler, int bytes) {
    QString name = stem;
    while (name.toUtf8().size() + filler.toUtf8().size() + 5 <= bytes) name += filler;
    while (name.toUtf8().size() + 5 < bytes) name += QLatin1Char('x');
    return name + QStringLiteral(".docx");
  };
  struct Case {
    const char* what;
    QString name;
  };
  const std::vector<Case> cases{
      {"243 bytes", named(QStringLiteral("R"), QStringLiteral("a"), 243)},
      {"250 bytes", named(QStringLiteral("R"), QStringLiteral("a"), 250)},
      {"255 bytes", named(QStringLiteral("R"), QStringLiteral("a"), 255)},
      {"255 bytes of two-byte letters", named(QStringLiteral("R"), QStringLiteral("é"), 255)},
      {"254 bytes of three-byte letters", named(QString(), QStringLiteral("船"), 254)},
      {"253 bytes of emoji", named(QStringLiteral("R"), QStringLiteral("🚢"), 253)},
  };
  const QString copied = env.path(QStringLiteral("source.docx"));
  put(copied, "copied");
  for (const Case& c : cases) {
    const QByteArray native = c.name.toUtf8();
    ASSERT_LE(native.size(), 255) << c.what;
    ASSERT_GE(native.size(), 243) << c.what;
    const QString destination = at(c.name);
    {
      FileBeside file(destination);
      const QByteArray temporary = QFile::encodeName(QFileInfo(file.path()).fileName());
      EXPECT_LE(temporary.size(), 255) << c.what;
      EXPECT_TRUE(isFileBesideName(std::string_view(temporary.constData(), temporary.size()))) << c.what;
      // Whole characters only: the cut name reads back as the same bytes.
      EXPECT_EQ(QString::fromUtf8(temporary).toUtf8(), temporary) << c.what;
      EXPECT_FALSE(QString::fromUtf8(temporary).contains(QChar::ReplacementCharacter)) << c.what;
      const QByteArray part = temporary.mid(1, temporary.size() - 13);
      EXPECT_TRUE(native.startsWith(part)) << c.what;
    }
    writeFileReplacing(destination, "written");
    EXPECT_EQ(contentOf(destination), "written") << c.what;
    copyFileReplacing(copied, destination);
    EXPECT_EQ(contentOf(destination), "copied") << c.what;
    EXPECT_GT(writeZipArchiveFile({{"word/document.xml", QByteArray("<w/>"), std::nullopt}}, 6, destination), 0)
        << c.what;
    const std::vector<ZipEntry> read = readZipArchive(contentOf(destination));
    ASSERT_EQ(read.size(), 1u) << c.what;
    EXPECT_EQ(read[0].data, QByteArray("<w/>")) << c.what;
    EXPECT_EQ(entriesOf(env.scratchDir()), QStringList{c.name}) << c.what;
    ASSERT_TRUE(QFile::remove(destination));
  }
}

// A disk with no room for one more file: every create says the disk is full
// (not only a write), and nothing is left behind.
TEST_F(FileWriteTest, ACreateOnAFullDiskSaysTheDiskIsFull) {
  TW_IN_MOUNT_SANDBOX();
  const QString disk = MountSandbox::smallDisk() + QStringLiteral("/nofiles");
  const QString source = at(QStringLiteral("source.docx"));
  put(source, "a report");
  MountSandbox::mountWithoutRoomForFiles(disk);
  const QStringList before = entriesOf(disk);

  const std::vector<std::pair<const char*, std::function<void()>>> creates{
      {"a file beside", [&] { FileBeside file(disk + QStringLiteral("/a.docx")); }},
      {"a written file", [&] { writeFileReplacing(disk + QStringLiteral("/b.docx"), "bytes"); }},
      {"a copied file", [&] { copyFileReplacing(source, disk + QStringLiteral("/c.docx")); }},
      {"a zip archive",
       [&] {
         writeZipArchiveFile({{"word/document.xml", QByteArray("<w/>"), std::nullopt}}, 6, disk + "/d.docx");
       }},
      {"a folder", [&] { makeFolders(disk + QStringLiteral("/reports/job_7")); }},
  };
  for (const auto& [what, create] : creates) {
    try {
      create();
      ADD_FAILURE() << what << " made on a disk without room for it";
    } catch (const FileWriteError& e) {
      EXPECT_TRUE(e.isDiskFull()) << what << ": " << e.what();
      EXPECT_TRUE(isDiskFullFailure(std::current_exception())) << what;
    }
  }
  EXPECT_EQ(entriesOf(disk), before);
}

}  // namespace
