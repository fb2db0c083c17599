// The crash log on disk: run files and their parts, rotation at start, entry
// framing, the console before init, and reading, listing and deleting.

#include "crash_logger_fixture.h"
#include "mount_sandbox.h"

#include <QFileInfo>
#include <QSet>

namespace tw::test {
namespace {

QSet<QString> toSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

// ---- rotation ----

struct RotationCase {
  const char* label;
  QStringList present;  // files (or folders, ending in "/") in the logs folder before init
  QStringList deleted;  // what init removes
};

TEST_F(CrashLoggerTest, RotationKeepsTheTenNewestCrashFiles) {
  const std::vector<RotationCase> cases = {
      {"twelve runs: the two smallest stamps go, whatever their text order",
       {"crash_99.log", "crash_1000.log", "crash_1001.log", "crash_1002.log", "crash_1003.log", "crash_1004.log",
        "crash_1005.log", "crash_1006.log", "crash_1007.log", "crash_1008.log", "crash_1009.log", "crash_998.log",
        "notes.txt"},
       {"crash_99.log", "crash_998.log"}},
      {"ten runs: nothing goes",
       {"crash_1.log", "crash_2.log", "crash_3.log", "crash_4.log", "crash_5.log", "crash_6.log", "crash_7.log",
        "crash_8.log", "crash_9.log", "crash_10.log", "notes.txt"},
       {}},
      {"other files and folders are neither counted nor touched",
       {"crash_1.txt", "old.log", "xcrash_2.log", "crash_3.log/", "crash_4.log.bak", "crash_10.log", "crash_11.log",
        "crash_12.log", "crash_13.log", "crash_14.log", "crash_15.log", "crash_16.log", "crash_17.log", "crash_18.log",
        "crash_19.log", "crash_20.log"},
       {"crash_10.log"}},
      {"a stamp that is not an integer counts as oldest",
       {"crash_abc.log", "crash_.log", "crash_5.log", "crash_6.log", "crash_7.log", "crash_8.log", "crash_9.log",
        "crash_10.log", "crash_11.log", "crash_12.log", "crash_13.log", "crash_14.log"},
       {"crash_.log", "crash_abc.log"}},
      {"parts of one run count as files and go in name order",
       {"crash_100_3.log", "crash_100_2.log", "crash_100.log", "crash_200.log", "crash_300.log", "crash_400.log",
        "crash_500.log", "crash_600.log", "crash_700.log", "crash_800.log", "crash_900.log", "crash_950.log"},
       {"crash_100.log", "crash_100_2.log"}},
  };

  int index = 0;
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.label);
    const QString dir = env.path(QStringLiteral("rotation_%1").arg(index++));
    QDir().mkpath(dir);
    for (const QString& name : c.present) {
      if (name.endsWith(QLatin1Char('/'))) {
        QDir().mkpath(dir + QLatin1Char('/') + name);
        continue;
      }
      QFile file(dir + QLatin1Char('/') + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("x\n");
    }

    auto logger = makeLogger(dir);
    awaitTask(logger->init());
    ASSERT_TRUE(logger->isInitialised());

    QSet<QString> expected;
    for (const QString& name : c.present) {
      QString plain = name;
      if (plain.endsWith(QLatin1Char('/'))) plain.chop(1);
      if (!c.deleted.contains(name)) expected.insert(plain);
    }
    EXPECT_EQ(toSet(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)), expected);
  }
}

TEST_F(CrashLoggerTest, InitRunsOnceAndStampsTheRunWithItsStartTime) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  EXPECT_TRUE(entriesOfLogsFolder().isEmpty()) << "the run file appears with the first entry";

  // A second init neither rotates again nor starts a new run file.
  for (int i = 1; i <= 12; ++i) writeFile(QStringLiteral("crash_%1.log").arg(i), "x\n");
  clock->advance(std::chrono::seconds(5));
  awaitTask(logger->init());
  logger->recordZoneError(error("boom"), QStringLiteral("#0 frame"));
  settle(*logger);

  const QStringList files = entriesOfLogsFolder();
  EXPECT_EQ(files.size(), 13);
  EXPECT_TRUE(files.contains(runFile()));
}

TEST_F(CrashLoggerTest, DefaultFolderIsLogsInTheDocumentsDirectory) {
  CrashLogger logger(QString(), clock);
  awaitTask(logger.init());
  logger.recordZoneError(error("boom"), QStringLiteral("#0 frame"));
  settle(logger);
  EXPECT_TRUE(QFileInfo::exists(env.path(QStringLiteral("logs/")) + runFile()));
}

// ---- parts ----

TEST_F(CrashLoggerTest, PartRollsOnlyOnceItHasReachedOneMebibyte) {
  struct Case {
    qint64 padding;  // -1: no file yet
    int expectedPart;
  };
  const Case cases[] = {{-1, 1}, {CrashLogger::kPartLimitBytes - 1, 1}, {CrashLogger::kPartLimitBytes, 2}};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.padding);
    QDir(logsPath()).removeRecursively();
    auto logger = makeLogger();
    awaitTask(logger->init());
    if (c.padding >= 0) writeFile(runFile(), QByteArray(c.padding, 'p'));

    logger->recordZoneError(error("after padding"), QStringLiteral("#0 frame"));
    settle(*logger);

    const QByteArray first = fileBytes(runFile());
    const QByteArray second = fileBytes(runFile(2));
    if (c.expectedPart == 1) {
      EXPECT_FALSE(QFileInfo::exists(logFile(runFile(2))));
      EXPECT_GT(first.size(), std::max<qint64>(c.padding, 0));
      EXPECT_TRUE(first.mid(std::max<qint64>(c.padding, 0)).startsWith("===== "));
      EXPECT_TRUE(first.endsWith("=====\n\n"));
    } else {
      EXPECT_EQ(first.size(), c.padding) << "a full part takes no more entries";
      EXPECT_TRUE(second.startsWith("===== ")) << "the entry starts whole in the new part";
      EXPECT_TRUE(second.contains("Error: after padding\n"));
      EXPECT_TRUE(second.endsWith("=====\n\n"));
    }

    // A part that went past the limit with its last entry takes no more; a
    // small one goes on taking entries.
    logger->recordZoneError(error("next"), QStringLiteral("#0 frame"));
    settle(*logger);
    const int nextPart = c.padding >= CrashLogger::kPartLimitBytes - 1 ? 2 : 1;
    EXPECT_TRUE(fileBytes(runFile(nextPart)).contains("Error: next\n")) << nextPart;
    EXPECT_FALSE(QFileInfo::exists(logFile(runFile(3))));
  }
}

// ---- entry texts ----

TEST_F(CrashLoggerTest, EntriesAreFramedByteForByte) {
  const QString stack = QStringLiteral("#0 tw::first()\n#1 tw::second()");
  struct Case {
    const char* label;
    TimePoint at;
    std::function<void(CrashLogger&)> record;
    const char* expected;
  };
  const TimePoint at = TimePoint(std::chrono::milliseconds(1714579560123));  // 2024-05-01T16:06:00.123Z
  const std::vector<Case> cases = {
      {"zone error", at, [&](CrashLogger& l) { l.recordZoneError(error("disk full"), stack); },
       "===== 2024-05-01T16:06:00.123Z =====\n"
       "Type: ZoneError\n"
       "Error: disk full\n"
       "Stack:\n"
       "#0 tw::first()\n#1 tw::second()\n"
       "=====\n"
       "\n"},
      {"platform error, stamp with microseconds", at + std::chrono::microseconds(456),
       [&](CrashLogger& l) { l.recordPlatformError(error("channel closed"), stack + QLatin1Char('\n')); },
       "===== 2024-05-01T16:06:00.123456Z =====\n"
       "Type: PlatformError\n"
       "Error: channel closed\n"
       "Stack:\n"
       "#0 tw::first()\n#1 tw::second()\n"
       "=====\n"
       "\n"},
      {"toolkit error with context", at,
       [&](CrashLogger& l) {
         l.recordPanecraftError({QStringLiteral("QtWidgets"), QStringLiteral("while painting the hub"),
                                 QStringLiteral("null job"), stack});
       },
       "===== 2024-05-01T16:06:00.123Z =====\n"
       "Type: PanecraftError\n"
       "Library: QtWidgets\n"
       "Context: while painting the hub\n"
       "Error: null job\n"
       "Stack:\n"
       "#0 tw::first()\n#1 tw::second()\n"
       "=====\n"
       "\n"},
      {"toolkit error without context", at,
       [&](CrashLogger& l) {
         l.recordPanecraftError({QStringLiteral("QtWidgets"), QString(), QStringLiteral("null job"), stack});
       },
       "===== 2024-05-01T16:06:00.123Z =====\n"
       "Type: PanecraftError\n"
       "Library: QtWidgets\n"
       "Error: null job\n"
       "Stack:\n"
       "#0 tw::first()\n#1 tw::second()\n"
       "=====\n"
       "\n"},
      {"handled exception with note", at,
       [&](CrashLogger& l) {
         l.recordHandledException(error("no such file"), stack, QStringLiteral("Copy log failed for crash_1.log"));
       },
       "===== 2024-05-01T16:06:00.123Z =====\n"
       "Type: HandledException\n"
       "Note: Copy log failed for crash_1.log\n"
       "Error: no such file\n"
       "Stack:\n"
       "#0 tw::first()\n#1 tw::second()\n"
       "=====\n"
       "\n"},
      {"handled exception without note, empty stack", at,
       [&](CrashLogger& l) { l.recordHandledException(error("no such file"), QString()); },
       "===== 2024-05-01T16:06:00.123Z =====\n"
       "Type: HandledException\n"
       "Error: no such file\n"
       "Stack:\n"
       "\n"
       "=====\n"
       "\n"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QDir(logsPath()).removeRecursively();
    clock->set(TimePoint(std::chrono::milliseconds(kRunStartMs)));
    auto logger = makeLogger();
    awaitTask(logger->init());
    clock->set(c.at);
    c.record(*logger);
    EXPECT_EQ(awaitTask(logger->readLog(runFile())), QString::fromUtf8(c.expected));
  }
}

TEST_F(CrashLoggerTest, EntriesFollowEachOtherInRecordingOrder) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  for (int i = 0; i < 50; ++i) logger->recordZoneError(error(std::to_string(i).c_str()), QStringLiteral("#0 f"));
  const QString text = awaitTask(logger->readLog(runFile()));
  qsizetype from = 0;
  for (int i = 0; i < 50; ++i) {
    const qsizetype at = text.indexOf(QStringLiteral("Error: %1\n").arg(i), from);
    ASSERT_GE(at, 0) << i;
    from = at;
  }
}

TEST_F(CrashLoggerTest, ToolkitReportWithoutStackGetsTheStackOfTheRecordingPoint) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  logger->recordPanecraftError({QStringLiteral("QtWidgets"), QString(), QStringLiteral("bad layout"), QString()});
  const QString text = awaitTask(logger->readLog(runFile()));
  const qsizetype stackAt = text.indexOf(QStringLiteral("Stack:\n#0 "));
  ASSERT_GE(stackAt, 0) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("\n=====\n\n")));
}

TEST_F(CrashLoggerTest, SecretsInErrorTextsAreMaskedInEntries) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  logger->recordZoneError(error("POST /sync failed; Authorization: Bearer eyJhbGciOi.payload.sig"),
                          QStringLiteral("#0 f"));
  logger->recordHandledException(error(R"(reply {"access_token":"tok-123","password":"hunter2"})"),
                                 QStringLiteral("#0 f"), QStringLiteral("refresh_token=rt-456 rejected"));
  const QString text = awaitTask(logger->readLog(runFile()));
  for (const char* secret : {"eyJhbGciOi", "tok-123", "hunter2", "rt-456"}) {
    EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
  }
  EXPECT_TRUE(text.contains(QStringLiteral("Error: POST /sync failed; Authorization: [redacted]\n")));
}

// ---- console before init and on own failures ----

TEST_F(CrashLoggerTest, BeforeInitEntriesGoToTheConsoleAndNoFileIsWritten) {
  ConsoleCapture console;
  auto logger = makeLogger();
  logger->recordZoneError(error("too early"), QStringLiteral("#0 startUp"));
  settle(*logger);

  EXPECT_TRUE(console.text().contains(
      QStringLiteral("CrashLogger (uninitialised):\nType: ZoneError\nError: too early\nStack:\n#0 startUp\n")))
      << console.text().toStdString();
  EXPECT_FALSE(QFileInfo::exists(logsPath()));
  EXPECT_TRUE(awaitTask(logger->listLogs()).isEmpty());
  EXPECT_EQ(awaitTask(logger->readLog(runFile())), QString());
}

TEST_F(CrashLoggerTest, FailedInitIsPrintedAndLeavesTheLoggerOnTheConsole) {
  // The logs folder cannot be made: a plain file stands in its place.
  QFile blocker(logsPath());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  ConsoleCapture console;
  auto logger = makeLogger();
  awaitTask(logger->init());  // does not throw
  EXPECT_FALSE(logger->isInitialised());
  EXPECT_TRUE(console.text().startsWith(QStringLiteral("CrashLogger init failed: "))) << console.text().toStdString();

  logger->recordPlatformError(error("later"), QStringLiteral("#0 f"));
  settle(*logger);
  EXPECT_TRUE(console.text().contains(QStringLiteral("CrashLogger (uninitialised):\nType: PlatformError\n")));
}

TEST_F(CrashLoggerTest, WriteFailureIsPrintedAndTheEntryLost) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  QDir().mkpath(logFile(runFile()));  // a folder where the run file should go

  ConsoleCapture console;
  logger->recordZoneError(error("lost"), QStringLiteral("#0 f"));
  settle(*logger);
  EXPECT_TRUE(console.text().contains(QStringLiteral("CrashLogger write failed: "))) << console.text().toStdString();
}

// On a disk with no room left an entry is lost whole: no empty part is made
// for it, no temporary file stays, and a part that exists keeps exactly the
// entries it had (the entry is larger than the room its last block leaves).
TEST_F(CrashLoggerTest, AFullDiskLeavesNoEmptyPartAndNoHalfEntry) {
  TW_IN_MOUNT_SANDBOX();
  const QString disk = MountSandbox::smallDisk();
  const QByteArray earlier = "===== 2024-05-01T16:00:00.000Z =====\nType: ZoneError\n=====\n\n";
  const QString bigStack = QStringLiteral("#0 frame\n").repeated(3000);
  struct Case {
    const char* what;
    bool partExists;
  };
  for (const Case c : {Case{"a new part", false}, Case{"an existing part", true}}) {
    const QString logs = disk + QStringLiteral("/logs_") + QString::number(c.partExists);
    ASSERT_TRUE(QDir().mkpath(logs));
    const QString part = logs + QLatin1Char('/') + runFile();
    if (c.partExists) {
      QFile file(part);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(earlier), earlier.size());
    }
    MountSandbox::fill(disk);
    auto logger = makeLogger(logs);
    awaitTask(logger->init());
    ASSERT_TRUE(logger->isInitialised()) << c.what;
    ConsoleCapture console;
    logger->recordZoneError(error("lost on a full disk"), bigStack);
    settle(*logger);

    EXPECT_TRUE(console.text().contains(QStringLiteral("CrashLogger write failed: "))) << c.what;
    const QStringList entries =
        QDir(logs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    EXPECT_EQ(entries, c.partExists ? QStringList{runFile()} : QStringList()) << c.what;
    if (c.partExists) {
      QFile file(part);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), earlier) << c.what;
    }
    logger.reset();
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/filler")));
  }
}

// ---- listing, reading, deleting ----

TEST_F(CrashLoggerTest, ListsCrashFilesNewestModificationFirst) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  const QDateTime base = QDateTime::fromMSecsSinceEpoch(kRunStartMs, Qt::UTC);
  const struct {
    const char* name;
    int ageSeconds;
    QByteArray bytes;
  } files[] = {{"crash_300.log", 300, "abc"},
               {"crash_100.log", 100, "a"},
               {"crash_200.log", 200, "ab"},
               {"notes.txt", 0, "note"},
               {"crash_1.txt", 0, "x"}};
  for (const auto& f : files) {
    writeFile(QLatin1String(f.name), f.bytes);
    QFile file(logFile(QLatin1String(f.name)));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(base.addSecs(-f.ageSeconds), QFileDevice::FileModificationTime));
  }

  const QList<LogFileEntry> entries = awaitTask(logger->listLogs());
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].name, QStringLiteral("crash_100.log"));
  EXPECT_EQ(entries[1].name, QStringLiteral("crash_200.log"));
  EXPECT_EQ(entries[2].name, QStringLiteral("crash_300.log"));
  EXPECT_EQ(entries[2].sizeBytes, 3);
  EXPECT_EQ(entries[0].modified.toMSecsSinceEpoch(), base.addSecs(-100).toMSecsSinceEpoch());

  EXPECT_EQ(awaitTask(logger->readLog(QStringLiteral("crash_300.log"))), QStringLiteral("abc"));
  EXPECT_EQ(awaitTask(logger->readLog(QStringLiteral("crash_404.log"))), QString());
}

TEST_F(CrashLoggerTest, OnlyPlainCrashLogNamesAreReadOrDeleted) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  writeFile(QStringLiteral("notes.txt"), "private note");
  writeFile(QStringLiteral("crash_1.log.txt"), "not a log");
  writeFile(QStringLiteral("crash_..log"), "dotted");
  QDir().mkpath(logFile(QStringLiteral("crash_sub")));
  QFile inSub(logFile(QStringLiteral("crash_sub/crash_2.log")));
  ASSERT_TRUE(inSub.open(QIODevice::WriteOnly));
  inSub.write("nested");
  inSub.close();
  QFile outside(env.path(QStringLiteral("crash_outside.log")));
  ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  outside.write("outside the logs folder");
  outside.close();

  const QStringList names = {
      QString(),
      QStringLiteral("notes.txt"),
      QStringLiteral("crash_1.log.txt"),
      QStringLiteral("crash_..log"),
      QStringLiteral("../crash_outside.log"),
      QStringLiteral("crash_/../../crash_outside.log"),
      QStringLiteral("crash_..\\..\\crash_outside.log"),
      QStringLiteral("crash_sub/crash_2.log"),
      QStringLiteral("crash_sub\\crash_2.log"),
      env.path(QStringLiteral("crash_outside.log")),
  };
  const QStringList before = entriesOfLogsFolder();
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(awaitTask(logger->readLog(name)), QString());
    awaitTask(logger->deleteLog(name));
  }
  EXPECT_EQ(entriesOfLogsFolder(), before);
  EXPECT_TRUE(QFileInfo::exists(logFile(QStringLiteral("crash_sub/crash_2.log"))));
  EXPECT_TRUE(outside.exists());
}

TEST_F(CrashLoggerTest, DeletingTheCurrentPartMovesWritingToANewPart) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  logger->recordZoneError(error("first"), QStringLiteral("#0 f"));
  settle(*logger);
  ASSERT_TRUE(QFileInfo::exists(logFile(runFile())));

  awaitTask(logger->deleteLog(runFile()));
  EXPECT_FALSE(QFileInfo::exists(logFile(runFile())));

  logger->recordZoneError(error("second"), QStringLiteral("#0 f"));
  settle(*logger);
  EXPECT_FALSE(QFileInfo::exists(logFile(runFile()))) << "the deleted name is not re-created";
  EXPECT_TRUE(fileBytes(runFile(2)).contains("Error: second\n"));

  // Deleting some other file keeps the current part.
  writeFile(QStringLiteral("crash_5.log"), "old");
  awaitTask(logger->deleteLog(QStringLiteral("crash_5.log")));
  logger->recordZoneError(error("third"), QStringLiteral("#0 f"));
  settle(*logger);
  EXPECT_TRUE(fileBytes(runFile(2)).contains("Error: third\n"));
  EXPECT_EQ(entriesOfLogsFolder(), QStringList{runFile(2)});
}

TEST_F(CrashLoggerTest, DeleteAllRemovesCrashFilesOnlyAndMovesToANewPart) {
  auto logger = makeLogger();
  awaitTask(logger->init());
  logger->recordZoneError(error("first"), QStringLiteral("#0 f"));
  writeFile(QStringLiteral("crash_5.log"), "old");
  writeFile(QStringLiteral("crash_5_2.log"), "old");
  writeFile(QStringLiteral("notes.txt"), "keep");

  awaitTask(logger->deleteAllLogs());
  EXPECT_EQ(entriesOfLogsFolder(), QStringList{QStringLiteral("notes.txt")});
  EXPECT_TRUE(awaitTask(logger->listLogs()).isEmpty());

  logger->recordZoneError(error("second"), QStringLiteral("#0 f"));
  settle(*logger);
  EXPECT_EQ(toSet(entriesOfLogsFolder()), (QSet<QString>{QStringLiteral("notes.txt"), runFile(2)}));
}

}  // namespace
}  // namespace tw::test
