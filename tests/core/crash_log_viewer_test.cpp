// The crash log viewer: its texts, the list of log files, view, copy, and
// the delete questions, over a real crash logger on the test's logs folder.

#include "core/async/tasks.h"
#include "crash_logger_fixture.h"
#include "features/debug/debug_logs_screen.h"
#include "features/debug/log_file_texts.h"
#include "screen_fixture.h"
#include "shell/confirm_dialog.h"
#include "shell/screen_frame.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace tw::test {
namespace {

TEST(LogFileTextsTest, SizesInBytesKilobytesAndMegabytes) {
  const struct {
    qint64 bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},       {1023, "1023 B"},       {1024, "1.0 KB"},     {1536, "1.5 KB"},     {1075, "1.0 KB"},
      {1126, "1.1 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.00 MB"}, {5767168, "5.50 MB"}, {1572864, "1.50 MB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
  }
}

TEST(LogFileTextsTest, TimesInLocalTimeWithoutALeadingZeroOnTheDay) {
  const struct {
    QDateTime time;
    const char* text;
  } cases[] = {
      {QDateTime(QDate(2024, 5, 1), QTime(8, 5), Qt::LocalTime), "1 May 2024, 08:05"},
      {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::LocalTime), "31 Dec 2023, 23:59"},
      {QDateTime(QDate(2025, 1, 9), QTime(0, 0), Qt::LocalTime), "9 Jan 2025, 00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logTimeText(c.time), QString::fromLatin1(c.text));
    // A time given in UTC is shown in local time all the same.
    EXPECT_EQ(logTimeText(c.time.toUTC()), QString::fromLatin1(c.text));
  }
}

class CrashLogViewerTest : public CrashLoggerTest, protected ScreenFixture {
 protected:
  void SetUp() override { logger = makeLogger(); }

  void initLogger() { awaitTask(logger->init()); }

  // A crash log file modified at the given local time.
  void writeLog(const QString& name, const QByteArray& bytes, const QDateTime& modified) {
    writeFile(name, bytes);
    QFile file(logFile(name));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
  }

  void open() {
    RouteTable table = pagesTable({QStringLiteral("/")});
    CrashLogger* log = logger.get();
    table.add(QStringLiteral("/debug/logs"), [log](const RouteContext&) { return new DebugLogsScreen(log); });
    useRoutes(std::move(table));
    screen = ScreenFixture::open<DebugLogsScreen>(QStringLiteral("/debug/logs"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
  }

  QStringList cardNames() const {
    QStringList names;
    for (LogFileCard* card : screen->cards()) names << card->fileName();
    return names;
  }
  LogFileCard* card(const QString& name) const {
    for (LogFileCard* c : screen->cards()) {
      if (c->fileName() == name) return c;
    }
    return nullptr;
  }
  // Reloads and waits for the list to be drawn.
  void waitForReload(const std::function<void()>& action) {
    bool reloaded = false;
    auto connection = QObject::connect(screen, &DebugLogsScreen::loaded, [&] { reloaded = true; });
    action();
    EXPECT_TRUE(waitUntil([&] { return reloaded; }));
    QObject::disconnect(connection);
    processEvents();
  }

  std::unique_ptr<CrashLogger> logger;
  DebugLogsScreen* screen = nullptr;
};

TEST_F(CrashLogViewerTest, ShowsOnlyAProgressIndicatorUntilTheFirstLoadEnds) {
  initLogger();
  DebugLogsScreen standalone(logger.get());
  EXPECT_TRUE(standalone.isLoading());
  auto* pages = standalone.findChild<QStackedWidget*>(QStringLiteral("debugPagesStackedWidget"));
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_FALSE(standalone.findChild<QLabel*>(QStringLiteral("appVersionLabel")));
  ASSERT_TRUE(waitUntil([&] { return !standalone.isLoading(); }));
  EXPECT_EQ(pages->currentIndex(), 1);
}

TEST_F(CrashLogViewerTest, WithoutLogFilesShowsTheVersionsTheHeadingAndTheEmptyCardOnly) {
  for (const bool folderExists : {true, false}) {
    SCOPED_TRACE(folderExists ? "empty logs folder" : "no logs folder");
    if (folderExists) {
      initLogger();
    } else {
      logger = makeLogger(env.path(QStringLiteral("missing/logs")));  // never initialised, folder absent
    }
    open();
    EXPECT_EQ(screen->findChild<ScreenFrame*>()->title(), QStringLiteral("Diagnostics"));
    EXPECT_EQ(find<QLabel>("appVersionLabel")->text(), QStringLiteral("App version: 2.3.0+41"));
    EXPECT_EQ(find<QLabel>("databaseVersionLabel")->text(), QStringLiteral("Database version: 41"));
    EXPECT_EQ(find<QLabel>("crashLogsHeadingLabel")->text(), QStringLiteral("Crash logs"));
    ASSERT_TRUE(find<QLabel>("emptyLogsLabel"));
    EXPECT_EQ(find<QLabel>("emptyLogsLabel")->text(),
              QStringLiteral("No crash logs yet.\nThe app will record any errors here automatically.\n"
                             "Copy and paste log into email or message when asked."));
    EXPECT_EQ(find<QLabel>("emptyLogsLabel")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(screen->cards().isEmpty());
    EXPECT_FALSE(find<QPushButton>("deleteAllButton"));
    shell.reset();
  }
}

TEST_F(CrashLogViewerTest, OneCardPerFileNewestFirstWithSizeAndLocalTime) {
  writeLog(QStringLiteral("crash_100.log"), QByteArray(1023, 'a'),
           QDateTime(QDate(2024, 5, 1), QTime(8, 5), Qt::LocalTime));
  writeLog(QStringLiteral("crash_200.log"), QByteArray(1024, 'b'),
           QDateTime(QDate(2024, 5, 3), QTime(17, 45), Qt::LocalTime));
  writeLog(QStringLiteral("crash_150.log"), QByteArray(1048576, 'c'),
           QDateTime(QDate(2024, 5, 2), QTime(0, 1), Qt::LocalTime));
  writeFile(QStringLiteral("notes.txt"), "not a crash log");
  initLogger();
  open();

  EXPECT_EQ(cardNames(), (QStringList{"crash_200.log", "crash_150.log", "crash_100.log"}));
  const struct {
    const char* name;
    const char* size;
    const char* updated;
  } expected[] = {
      {"crash_100.log", "1023 B", "Updated 1 May 2024, 08:05"},
      {"crash_200.log", "1.0 KB", "Updated 3 May 2024, 17:45"},
      {"crash_150.log", "1.00 MB", "Updated 2 May 2024, 00:01"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    LogFileCard* c = card(QString::fromLatin1(e.name));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(), QString::fromLatin1(e.name));
    EXPECT_TRUE(c->findChild<QLabel*>(QStringLiteral("fileNameLabel"))->font().fixedPitch());
    EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("sizeLabel"))->text(), QString::fromLatin1(e.size));
    EXPECT_EQ(c->findChild<QLabel*>(QStringLiteral("updatedLabel"))->text(), QString::fromLatin1(e.updated));
    EXPECT_EQ(c->viewButton()->text(), QStringLiteral("View"));
    EXPECT_EQ(c->copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(c->deleteButton()->text(), QStringLiteral("Delete"));
  }
  auto* deleteAll = find<QPushButton>("deleteAllButton");
  ASSERT_TRUE(deleteAll);
  EXPECT_EQ(deleteAll->text(), QStringLiteral("Delete all logs"));
  EXPECT_FALSE(find<QLabel>("emptyLogsLabel"));
}

TEST_F(CrashLogViewerTest, ViewOpensThePageOfTheWholeTextOrEmptyForAnEmptyFile) {
  const QByteArray text = "2024-05-01T16:05:00.000Z\nType: ZoneError\nError: boom\n";
  writeLog(QStringLiteral("crash_100.log"), text, QDateTime(QDate(2024, 5, 1), QTime(8, 5), Qt::LocalTime));
  writeLog(QStringLiteral("crash_90.log"), QByteArray(), QDateTime(QDate(2024, 4, 1), QTime(8, 5), Qt::LocalTime));
  initLogger();
  open();

  for (const auto& [name, shown] : {std::pair{QStringLiteral("crash_100.log"), QString::fromUtf8(text)},
                                    std::pair{QStringLiteral("crash_90.log"), QStringLiteral("(empty)")}}) {
    SCOPED_TRACE(name.toStdString());
    QTest::mouseClick(card(name)->viewButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return nav().routes().size() == 3; }));
    QWidget* page = nav().currentRoute()->widget();
    EXPECT_EQ(page->findChild<ScreenFrame*>()->title(), name);
    auto* view = page->findChild<QPlainTextEdit*>(QStringLiteral("logTextEdit"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->toPlainText(), shown);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_TRUE(view->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(view->font().fixedPitch());
    EXPECT_EQ(view->font().pixelSize(), 12);
    nav().pop();
    processEvents();
  }
}

TEST_F(CrashLogViewerTest, CopyPutsTheTextOnTheClipboardAndAFailureIsRecordedAndShown) {
  const QByteArray text = "Type: ZoneError\nError: boom\n";
  writeLog(QStringLiteral("crash_100.log"), text, QDateTime(QDate(2024, 5, 1), QTime(8, 5), Qt::LocalTime));
  writeLog(QStringLiteral("crash_90.log"), "x", QDateTime(QDate(2024, 4, 1), QTime(8, 5), Qt::LocalTime));
  initLogger();
  open();

  QTest::mouseClick(card(QStringLiteral("crash_100.log"))->copyButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_EQ(env.platform().clipboard->content, QString::fromUtf8(text));
  EXPECT_EQ(noticeText(), QStringLiteral("Log copied — paste into email or message"));
  EXPECT_EQ(shell->notices().currentNotice()->duration, std::chrono::milliseconds(4000));

  // The listed file turns into something that cannot be read.
  ASSERT_TRUE(QFile::remove(logFile(QStringLiteral("crash_90.log"))));
  ASSERT_TRUE(QDir().mkdir(logFile(QStringLiteral("crash_90.log"))));
  QTest::mouseClick(card(QStringLiteral("crash_90.log"))->copyButton(), Qt::LeftButton);
  ASSERT_TRUE(
      waitUntil([&] { return noticeText().value_or(QString()).startsWith(QStringLiteral("Could not copy log: ")); }));
  EXPECT_GT(noticeText()->size(), QStringLiteral("Could not copy log: ").size()) << "the error follows";
  EXPECT_EQ(env.platform().clipboard->content, QString::fromUtf8(text)) << "the clipboard keeps the last copy";
  settle(*logger);
  const QString entry = QString::fromUtf8(fileBytes(runFile()));
  EXPECT_TRUE(entry.contains(QStringLiteral("Copy log failed for crash_90.log"))) << entry.toStdString();
}

TEST_F(CrashLogViewerTest, DeleteAsksFirstAndOnlyYesRemovesTheFile) {
  writeLog(QStringLiteral("crash_100.log"), "a", QDateTime(QDate(2024, 5, 1), QTime(8, 5), Qt::LocalTime));
  writeLog(QStringLiteral("crash_90.log"), "b", QDateTime(QDate(2024, 4, 1), QTime(8, 5), Qt::LocalTime));
  initLogger();
  open();

  // "Cancel" and dismissing keep the file.
  for (const bool dismiss : {false, true}) {
    QTest::mouseClick(card(QStringLiteral("crash_100.log"))->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(expectConfirm({QStringLiteral("Delete log?"),
                               QStringLiteral("crash_100.log will be permanently removed."), QStringLiteral("Delete")},
                              dismiss ? ConfirmAnswer::Dismiss : ConfirmAnswer::Cancel));
    EXPECT_TRUE(QFile::exists(logFile(QStringLiteral("crash_100.log"))));
    EXPECT_EQ(cardNames(), (QStringList{"crash_100.log", "crash_90.log"}));
  }

  waitForReload([&] {
    QTest::mouseClick(card(QStringLiteral("crash_100.log"))->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(topDialog<ConfirmDialog>(nav()));
    QTest::mouseClick(topDialog<ConfirmDialog>(nav())->confirmButton(), Qt::LeftButton);
  });
  EXPECT_FALSE(QFile::exists(logFile(QStringLiteral("crash_100.log"))));
  EXPECT_EQ(cardNames(), QStringList{QStringLiteral("crash_90.log")});
}

TEST_F(CrashLogViewerTest, DeleteAllCountsTheFilesListedWhenAskingAndEndsOnTheEmptyCard) {
  writeLog(QStringLiteral("crash_100.log"), "a", QDateTime(QDate(2024, 5, 1), QTime(8, 5), Qt::LocalTime));
  writeLog(QStringLiteral("crash_90.log"), "b", QDateTime(QDate(2024, 4, 1), QTime(8, 5), Qt::LocalTime));
  writeLog(QStringLiteral("crash_80.log"), "c", QDateTime(QDate(2024, 3, 1), QTime(8, 5), Qt::LocalTime));
  initLogger();
  open();
  // A file written after the list was read is not counted.
  writeLog(QStringLiteral("crash_110.log"), "d", QDateTime(QDate(2024, 5, 2), QTime(8, 5), Qt::LocalTime));

  nav().queueDialogAnswer(false);
  QTest::mouseClick(find<QPushButton>("deleteAllButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav().queuedDialogAnswers() == 0 && !topDialog(nav()); }));
  processEvents();
  EXPECT_EQ(entriesOfLogsFolder().size(), 4) << "Cancel deletes nothing";

  waitForReload([&] {
    QTest::mouseClick(find<QPushButton>("deleteAllButton"), Qt::LeftButton);
    expectConfirm({QStringLiteral("Delete all logs?"),
                   QStringLiteral("All 3 log files will be removed. This cannot be undone."), QStringLiteral("Delete")},
                  ConfirmAnswer::Confirm);
  });
  EXPECT_TRUE(entriesOfLogsFolder().isEmpty());
  EXPECT_TRUE(screen->cards().isEmpty());
  EXPECT_TRUE(find<QLabel>("emptyLogsLabel"));
  EXPECT_FALSE(find<QPushButton>("deleteAllButton"));
}

TEST_F(CrashLogViewerTest, DeleteAllOfOneFileSaysTheLogFile) {
  writeLog(QStringLiteral("crash_100.log"), "a", QDateTime(QDate(2024, 5, 1), QTime(8, 5), Qt::LocalTime));
  initLogger();
  open();
  QTest::mouseClick(find<QPushButton>("deleteAllButton"), Qt::LeftButton);
  ASSERT_TRUE(
      expectConfirm({QStringLiteral("Delete all logs?"),
                     QStringLiteral("The log file will be removed. This cannot be undone."), QStringLiteral("Delete")},
                    ConfirmAnswer::Cancel));
  EXPECT_EQ(entriesOfLogsFolder().size(), 1);
}

TEST_F(CrashLogViewerTest, AfterDeletingTheFileBeingWrittenTheNextErrorStartsANewOne) {
  initLogger();
  logger->recordZoneError(error("first"), QStringLiteral("stack"));
  open();
  ASSERT_EQ(cardNames(), QStringList{runFile()});

  waitForReload([&] {
    nav().queueDialogAnswer(true);
    QTest::mouseClick(card(runFile())->deleteButton(), Qt::LeftButton);
  });
  EXPECT_TRUE(screen->cards().isEmpty());

  logger->recordZoneError(error("second"), QStringLiteral("stack"));
  waitForReload([&] { runAndForget(screen->load()); });
  ASSERT_EQ(screen->cards().size(), 1);
  EXPECT_EQ(cardNames(), QStringList{runFile(2)});
  EXPECT_TRUE(QString::fromUtf8(fileBytes(runFile(2))).contains(QStringLiteral("second")));
}

}  // namespace
}  // namespace tw::test
