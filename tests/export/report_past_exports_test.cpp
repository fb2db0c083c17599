// The saved reports list driven offscreen inside a shell: loading states,
// row texts, saving a copy, swipe-delete with Undo and its staging folder.

#include "core/async/tasks.h"
#include "core/export/widgets/past_exports_list.h"
#include "core/utils/app_paths.h"
#include "core/utils/time_stamps.h"
#include "mount_sandbox.h"
#include "program_database.h"
#include "report_fixture.h"
#include "screen_shots.h"
#include "shared/jobs/widgets/report_export.h"
#include "shell/elided_text_label.h"
#include "shell/gestures.h"
#include "shell/notice_area.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <ctime>

using namespace tw;

namespace {

const QString kCoil = QStringLiteral("steel_coil");
const QString kEmpty = QStringLiteral("No reports yet.\nTap 'Export Report' to generate your first one.");

// Local time two hours ahead of UTC while it lives.
class ZoneTwoHoursAhead {
 public:
  ZoneTwoHoursAhead() : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", "XST-2");
    tzset();
  }
  ~ZoneTwoHoursAhead() {
    if (had_) {
      qputenv("TZ", saved_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  QByteArray saved_;
  bool had_;
};

class PastExportsTest : public test::ReportDbTest {
 protected:
  void SetUp() override {
    ReportDbTest::SetUp();
    shell = test::makeShell(test::pagesTable({QStringLiteral("/")}));
  }
  void TearDown() override {
    delete list.data();
    shell.reset();
  }

  QWidget* page() { return shell->navigator().currentRoute()->widget(); }
  NoticeArea& notices() { return shell->notices(); }

  // Stores a report row and, unless fileBytes is none, its file.
  ReportGeneration addReport(long long jobId, const QString& module, const std::string& stamp, const QString& name,
                             std::optional<QByteArray> fileBytes, long long size = -1) {
    ReportGeneration g;
    g.serverId = QStringLiteral("sid-%1-%2").arg(jobId).arg(name);
    g.jobId = jobId;
    g.moduleType = module;
    g.generatedAt = *parseIsoTime(stamp);
    g.filePath = QStringLiteral("reports/job_%1/%2").arg(jobId).arg(name);
    g.fileBytesSize = size >= 0 ? size : (fileBytes ? fileBytes->size() : 0);
    g.surveyType = QStringLiteral("loading");
    if (fileBytes) writeDocument(g.filePath, *fileBytes);
    g.id = repo->create(g);
    return g;
  }

  PastExportsList* showList(long long jobId = 7, const QString& module = kCoil, bool embedded = false) {
    list = new PastExportsList(PastExportsListConfig{jobId, module, kEmpty, embedded}, *repo, page());
    page()->layout()->addWidget(list);
    list->show();
    test::processEvents();
    return list;
  }

  QStringList rowTexts() {
    QStringList texts;
    for (PastExportRow* row : list->rowWidgets()) texts << row->text();
    return texts;
  }
  PastExportRow* rowFor(long long id) {
    for (PastExportRow* row : list->rowWidgets()) {
      if (row->record().generation.id == id) return row;
    }
    return nullptr;
  }
  bool noticeShows(const QString& text) { return notices().currentNotice() && notices().currentNotice()->text == text; }

  std::unique_ptr<TidewickApp> shell;
  QPointer<PastExportsList> list;
};

TEST(PastExportsEmptyText, OnePerModuleAndPlace) {
  struct Case {
    const char* module;
    bool embedded;
    const char* text;
  };
  const Case cases[] = {
      {"draft_survey", false, "No reports yet.\nTap 'Export Certificate' to generate your first one."},
      {"draft_survey", true, "No reports for this job."},
      {"steel_coil", false, "No reports yet.\nTap 'Export Report' to generate your first one."},
      {"steel_coil", true, "No reports yet.\nTap 'Export Report' to generate your first one."},
      {"hold_condition", false, "No reports yet.\nTap 'Export Report' to generate your first one."},
      {"hold_condition", true, "No reports for this job."},
      {"stowage", true, "No reports yet.\nExport a Loading Plan or Stowage Plan to generate your first one."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pastExportsEmptyText(QString::fromLatin1(c.module), c.embedded), QString::fromUtf8(c.text))
        << c.module << " " << c.embedded;
  }
}

TEST_F(PastExportsTest, ShowsTheEmptyTextWhenTheJobHasNoReportsOfTheModule) {
  addReport(7, QStringLiteral("hold_condition"), "2024-05-01T10:00:00Z", "hc.docx", "x");
  addReport(8, kCoil, "2024-05-01T10:00:00Z", "other_job.docx", "x");
  showList();
  ASSERT_TRUE(list->rows().has_value());
  EXPECT_TRUE(list->rows()->isEmpty());
  auto* empty = list->findChild<QLabel*>(QStringLiteral("emptyLabel"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->text(), kEmpty);
  EXPECT_TRUE(list->rowWidgets().isEmpty());
  EXPECT_FALSE(list->findChild<QWidget*>(QStringLiteral("loadingProgressBar"))->isVisible());
}

TEST_F(PastExportsTest, RowsShowLocalTimeSizeAndMissingFilesNewestFirst) {
  ZoneTwoHoursAhead zone;
  const auto big = addReport(7, kCoil, "2024-05-01T14:05:00Z", "Big.docx", QByteArray(1572864, 'b'));
  const auto small = addReport(7, kCoil, "2024-05-02T09:30:00Z", "Small.docx", QByteArray(1000, 's'));
  const auto missing = addReport(7, kCoil, "2024-04-30T22:10:00Z", "Gone.docx", std::nullopt, 2621440);
  addReport(7, QStringLiteral("draft_survey"), "2024-05-03T10:00:00Z", "ds.docx", "x");
  showList();

  EXPECT_EQ(rowTexts(),
            QStringList({QStringLiteral("02 May 2024, 11:30 — 0.0 MB"), QStringLiteral("01 May 2024, 16:05 — 1.5 MB"),
                         QStringLiteral("01 May 2024, 00:10 — 2.5 MB — file unavailable")}));
  const QList<PastExportRow*> rows = list->rowWidgets();
  EXPECT_EQ(rows[0]->identity(), QStringLiteral("past_export_%1").arg(small.id));
  EXPECT_EQ(rows[1]->identity(), QStringLiteral("past_export_%1").arg(big.id));
  EXPECT_EQ(rows[2]->identity(), QStringLiteral("past_export_%1").arg(missing.id));
  auto* unavailable = rows[2]->findChild<QLabel*>(QStringLiteral("pastExportTextLabel"));
  EXPECT_TRUE(unavailable->font().italic());
  EXPECT_FALSE(rows[0]->findChild<QLabel*>(QStringLiteral("pastExportTextLabel"))->font().italic());

  // Not embedded: the list scrolls by itself; embedded: never.
  EXPECT_TRUE(list->findChild<QScrollArea*>(QStringLiteral("rowsScrollArea")));
  delete list.data();
  showList(7, kCoil, true);
  EXPECT_FALSE(list->findChild<QScrollArea*>());
  EXPECT_EQ(list->rowWidgets().size(), 3);
}

TEST_F(PastExportsTest, AFailedLoadShowsItsError) {
  app->database().execute(
      QStringLiteral("INSERT INTO report_generations (server_id, job_id, module_type, "
                     "generated_at, file_path, file_bytes_size, survey_type) VALUES "
                     "('bad', 7, 'steel_coil', 'yesterday', 'reports/job_7/B.docx', 5, 'x')"));
  showList();
  ASSERT_TRUE(list->error().has_value());
  auto* error = list->findChild<QLabel*>(QStringLiteral("errorLabel"));
  EXPECT_TRUE(error->isVisible());
  EXPECT_TRUE(error->text().startsWith(QStringLiteral("Failed to load reports: "))) << error->text().toStdString();
  EXPECT_TRUE(list->rowWidgets().isEmpty());
}

TEST_F(PastExportsTest, TappingARowSavesACopyThroughTheSaveDialog) {
  const QByteArray bytes(5000, 'r');
  const auto report = addReport(7, kCoil, "2024-05-01T14:05:00Z", "Report.docx", bytes);
  showList();
  auto& dialogs = *env.platform().fileDialogs;

  // Cancelled: nothing is shown.
  QTest::mouseClick(rowFor(report.id), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return dialogs.calls.size() == 1; }));
  test::processEvents();
  EXPECT_EQ(dialogs.calls[0].kind, QStringLiteral("saveFile"));
  EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Inspection Report"));
  EXPECT_EQ(dialogs.calls[0].suggestedName, QStringLiteral("Report.docx"));
  // Named by its type, so a bare name gets ".docx".
  ASSERT_EQ(dialogs.calls[0].filters.size(), 1);
  EXPECT_EQ(dialogs.calls[0].filters[0].label, QStringLiteral("Word document"));
  EXPECT_EQ(dialogs.calls[0].filters[0].extensions, QStringList{QStringLiteral("docx")});
  EXPECT_TRUE(notices().shownTexts().isEmpty());

  // A path: an identical copy and "Saved to" with its name.
  const QString copy = env.scratchDir() + QStringLiteral("/Copy of report.docx");
  dialogs.nextSaveFile.push_back(copy);
  QTest::mouseClick(rowFor(report.id), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return noticeShows(QStringLiteral("Saved to Copy of report.docx")); }));
  EXPECT_EQ(test::readAll(copy), bytes);

  // The report's own path: it stays whole.
  dialogs.nextSaveFile.push_back(env.path(report.filePath));
  QTest::mouseClick(rowFor(report.id), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return dialogs.calls.size() == 3; }));
  ASSERT_TRUE(test::waitUntil([&] { return notices().shownTexts().size() == 2; }));
  EXPECT_EQ(notices().shownTexts().last(), QStringLiteral("Saved to Report.docx"));
  EXPECT_EQ(test::readAll(env.path(report.filePath)), bytes);

  // A copy that fails says why.
  dialogs.nextSaveFile.push_back(env.scratchDir() + QStringLiteral("/missing/folder/X.docx"));
  QTest::mouseClick(rowFor(report.id), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return notices().shownTexts().size() == 3; }));
  EXPECT_TRUE(notices().shownTexts().last().startsWith(QStringLiteral("Could not save the file: ")))
      << notices().shownTexts().last().toStdString();
}

// A copy saved onto a full USB stick: the notice says the disk is full (never
// "Saved to"), the stick holds no new file, empty or half-written, and a file
// of that name already there stays as it was.
TEST_F(PastExportsTest, ACopyOntoAFullDiskSaysSoAndLeavesNothingHalfWritten) {
  TW_IN_MOUNT_SANDBOX();
  const QString stick = test::MountSandbox::smallDisk();
  {
    QFile old(stick + QStringLiteral("/Older.docx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older report");
  }
  test::MountSandbox::fill(stick);
  const QByteArray bytes(200000, 'r');
  const auto report = addReport(7, kCoil, "2024-05-01T14:05:00Z", "Report.docx", bytes);
  showList();
  auto& dialogs = *env.platform().fileDialogs;

  for (const QString name : {"Report.docx", "Older.docx"}) {
    const qsizetype shown = notices().shownTexts().size();
    dialogs.nextSaveFile.push_back(stick + QLatin1Char('/') + name);
    QTest::mouseClick(rowFor(report.id), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return notices().shownTexts().size() > shown; })) << name.toStdString();
    EXPECT_EQ(notices().shownTexts().last(), QStringLiteral("Could not save the file: the disk is full."));
  }
  EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            (QStringList{"filler", "Older.docx"}));
  EXPECT_EQ(test::readAll(stick + QStringLiteral("/Older.docx")), "an older report");
  EXPECT_EQ(test::readAll(env.path(report.filePath)), bytes);
}

TEST_F(PastExportsTest, TappingARowWhoseFileVanishedTellsAndReloads) {
  const auto report = addReport(7, kCoil, "2024-05-01T14:05:00Z", "Report.docx", QByteArray("r"));
  showList();
  ASSERT_EQ(rowTexts().size(), 1);
  ASSERT_FALSE(rowTexts()[0].endsWith(QStringLiteral("file unavailable")));
  QFile::remove(env.path(report.filePath));

  QTest::mouseClick(rowFor(report.id), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return noticeShows(QStringLiteral("Report file no longer available")); }));
  EXPECT_EQ(notices().currentNotice()->duration, std::chrono::milliseconds(4000));
  EXPECT_TRUE(env.platform().fileDialogs->calls.isEmpty());
  ASSERT_EQ(rowTexts().size(), 1);
  EXPECT_TRUE(rowTexts()[0].endsWith(QStringLiteral(" — file unavailable")));
}

TEST_F(PastExportsTest, SwipeThenUndoBringsFileAndRowBack) {
  QByteArray bytes;
  for (int i = 0; i < 70000; ++i) bytes.append(static_cast<char>(i * 31 % 251));
  const auto keep = addReport(7, kCoil, "2024-05-02T10:00:00Z", "Keep.docx", QByteArray("k"));
  const auto report = addReport(7, kCoil, "2024-05-01T14:05:00Z", "Report.docx", bytes);
  showList();
  const QString path = env.path(report.filePath);

  rowFor(report.id)->findChild<SwipeToAct*>()->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return noticeShows(QStringLiteral("Report deleted")); }));
  // The row left at once; file and row are gone, a staged copy waits.
  EXPECT_EQ(list->rowWidgets().size(), 1);
  EXPECT_FALSE(rowFor(report.id));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(repo->countForJob(7, kCoil), 1);
  const QString staged = AppPaths::cacheDir() + QStringLiteral("/report_staging/") + report.serverId;
  EXPECT_EQ(test::readAll(staged + QStringLiteral("/Report.docx")), bytes);
  const Notice& notice = *notices().currentNotice();
  ASSERT_TRUE(notice.action);
  EXPECT_EQ(notice.action->label, QStringLiteral("Undo"));
  EXPECT_GE(notice.duration, std::chrono::hours(24 * 20)) << "it does not time out";

  ASSERT_TRUE(notices().triggerAction());
  ASSERT_TRUE(test::waitUntil([&] { return list->rowWidgets().size() == 2; }));
  EXPECT_EQ(test::readAll(path), bytes);
  const QList<ReportGeneration> rows = repo->listForJob(7, kCoil);
  ASSERT_EQ(rows.size(), 2);
  ReportGeneration restored = rows[1];
  EXPECT_NE(restored.id, report.id);
  restored.id = report.id;
  EXPECT_EQ(restored, report) << "same server id, date, path, size and survey type";
  EXPECT_EQ(rows[0].id, keep.id);
  EXPECT_FALSE(QFileInfo::exists(staged));
  EXPECT_FALSE(rowTexts()[1].endsWith(QStringLiteral("file unavailable")));
}

TEST_F(PastExportsTest, AnotherNoticeEndsTheUndoAndClearsTheStaging) {
  const auto report = addReport(7, kCoil, "2024-05-01T14:05:00Z", "Report.docx", QByteArray("r"));
  showList();
  rowFor(report.id)->findChild<SwipeToAct*>()->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return noticeShows(QStringLiteral("Report deleted")); }));
  const QString staged = AppPaths::cacheDir() + QStringLiteral("/report_staging/") + report.serverId;
  ASSERT_TRUE(QFileInfo::exists(staged));

  showNotice(page(), QStringLiteral("Something else"));
  ASSERT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(staged); }));
  test::processEvents();
  EXPECT_FALSE(QFile::exists(env.path(report.filePath)));
  EXPECT_EQ(repo->countForJob(7, kCoil), 0);
  EXPECT_TRUE(list->rowWidgets().isEmpty());
  EXPECT_TRUE(list->findChild<QLabel*>(QStringLiteral("emptyLabel"))->isVisible());
}

TEST_F(PastExportsTest, UndoOfAReportWithoutFileRestoresTheRowOnly) {
  const auto report = addReport(7, kCoil, "2024-05-01T14:05:00Z", "Gone.docx", std::nullopt, 1000);
  showList();
  rowFor(report.id)->findChild<SwipeToAct*>()->trigger();
  ASSERT_TRUE(test::waitUntil([&] { return noticeShows(QStringLiteral("Report deleted")); }));
  EXPECT_EQ(repo->countForJob(7, kCoil), 0);
  ASSERT_TRUE(notices().triggerAction());
  ASSERT_TRUE(test::waitUntil([&] { return list->rowWidgets().size() == 1; }));
  EXPECT_FALSE(QFile::exists(env.path(report.filePath)));
  EXPECT_TRUE(rowTexts()[0].endsWith(QStringLiteral(" — file unavailable")));
  EXPECT_EQ(repo->listForJob(7, kCoil)[0].serverId, report.serverId);
}

TEST_F(PastExportsTest, OnlyADragTowardTheStartEdgeDeletes) {
  const auto report = addReport(7, kCoil, "2024-05-01T14:05:00Z", "Report.docx", QByteArray("r"));
  showList();
  shell->resize(1280, 820);
  PastExportRow* row = rowFor(report.id);
  ASSERT_TRUE(row);
  const int y = row->height() / 2;
  const auto drag = [&](int fromX, int toX) {
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(fromX, y));
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(row, QPoint(fromX + (toX - fromX) * step / 10, y));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(toX, y));
    test::processEvents();
  };

  drag(20, row->width() - 20);  // start to end: nothing happens
  EXPECT_FALSE(notices().currentNotice());
  EXPECT_EQ(repo->countForJob(7, kCoil), 1);
  EXPECT_TRUE(env.platform().fileDialogs->calls.isEmpty()) << "a drag is not a tap";

  drag(row->width() - 20, 20);  // end to start: deleted
  ASSERT_TRUE(test::waitUntil([&] { return noticeShows(QStringLiteral("Report deleted")); }));
  EXPECT_EQ(repo->countForJob(7, kCoil), 0);
}

// The saved reports of a job on the program's database, in a "Past Reports"
// sheet of the job card: each row holds the report's
// name over its date and size, as tall as those two texts, the rows stacked
// at the top of the sheet with its free room below them.
class PastReportsSheetTest : public PastExportsTest {
 protected:
  void SetUp() override {
    PastExportsTest::SetUp();
    repo.reset();
    app = test::openProgramDatabase(env.scratchDir() + QStringLiteral("/tidewick_desktop.db"));
    app->database().execute(
        QStringLiteral("INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at, job_uuid) "
                       "VALUES (7, 'j', '2026-12-17', 'draft_survey', 'n/a', 't', 't', 'uuid-7')"));
    repo = std::make_unique<ReportGenerationsRepository>(*app);
  }
  PastExportsList* sheetList() const {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      for (auto* list : w->findChildren<PastExportsList*>()) {
        if (list->isVisible() && list->rows()) return list;
      }
    }
    return nullptr;
  }
};

TEST_F(PastReportsSheetTest, RowsShowTheReportsNameAndDateInTheHeightOfTheirText) {
  ZoneTwoHoursAhead zone;
  const QString longName =
      QStringLiteral("Draft_Survey_Certificate_MV_") + QString(120, QLatin1Char('W')) + QStringLiteral("_Final.docx");
  addReport(7, QStringLiteral("draft_survey"), "2026-12-17T12:59:00Z", QStringLiteral("Draft_Survey_Certificate.docx"),
            QByteArray(104858, 'd'));
  addReport(7, QStringLiteral("draft_survey"), "2026-12-16T08:00:00Z", longName, QByteArray(10, 'd'));
  shell->resize(1000, 700);
  test::processEvents();
  PastReportsSheetLook look;
  look.moduleType = QStringLiteral("draft_survey");
  look.emptyText = QStringLiteral("No reports yet.\nTap 'Export Certificate' to generate your first one.");
  runAndForget(showJobPastReports(page(), 7, repo.get(), look));
  PastExportsList* sheet = nullptr;
  ASSERT_TRUE(test::waitUntil([&] { return (sheet = sheetList()) != nullptr; }));
  // Held at 85 % of the window, far more room than two rows take: the rows
  // keep their own height at the top.
  sheet->window()->setFixedHeight(shell->window()->height() * 85 / 100);
  test::processEvents();

  const QList<PastExportRow*> rows = sheet->rowWidgets();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->name(), QStringLiteral("Draft_Survey_Certificate.docx"));
  EXPECT_EQ(rows[0]->text(), QStringLiteral("17 Dec 2026, 14:59 — 0.1 MB"));
  EXPECT_EQ(rows[1]->name(), longName);
  EXPECT_EQ(rows[1]->text(), QStringLiteral("16 Dec 2026, 10:00 — 0.0 MB"));
  int bottom = 0;
  for (PastExportRow* row : rows) {
    SCOPED_TRACE(row->name().toStdString());
    auto* name = row->findChild<ElidedTextLabel*>(QStringLiteral("pastExportNameLabel"));
    auto* date = row->findChild<QLabel*>(QStringLiteral("pastExportTextLabel"));
    ASSERT_TRUE(name && date);
    EXPECT_TRUE(name->isVisible());
    EXPECT_TRUE(date->isVisible());
    // The name above the date, both inside the row.
    EXPECT_LT(name->geometry().bottom(), date->geometry().top());
    EXPECT_TRUE(row->rect().contains(name->geometry()));
    EXPECT_TRUE(row->rect().contains(date->geometry()));
    // As tall as the two texts with the row's 6 px above and below and 2
    // between: the name's lines at its width, the date's one line.
    const int text = name->heightForWidth(name->width()) + date->fontMetrics().height();
    EXPECT_GE(row->height(), text + 14);
    EXPECT_LE(row->height(), text + 14 + 4);
    EXPECT_EQ(row->y(), bottom) << "rows stack from the top";
    bottom = row->geometry().bottom() + 1;
  }
  // The long name wraps to two lines and is cut there.
  EXPECT_TRUE(rows[1]->findChild<ElidedTextLabel*>(QStringLiteral("pastExportNameLabel"))->isElided());
  // The sheet had room to spare: it stays below the rows.
  EXPECT_GT(sheet->height(), bottom + 100);

  test::saveScreenShots(shell.get(), QStringLiteral("past_reports_sheet"));
  QToolButton* close = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!close) close = w->findChild<QToolButton*>(QStringLiteral("closeSheetButton"));
  }
  ASSERT_TRUE(close);
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return sheetList() == nullptr; }));
}

// The draft survey job card's sheet is as tall as what it lists: it opens
// while the rows load, then grows to show them all whole without a scroll
// bar; a list taller than the sheet may be stops at the sheet's greatest
// height and scrolls.
TEST_F(PastReportsSheetTest, TheSheetGrowsToShowItsLoadedRowsUpToItsGreatestHeight) {
  app->database().execute(
      QStringLiteral("INSERT INTO jobs (id, name, date, cargo_type, mode, created_at, updated_at, job_uuid) "
                     "VALUES (8, 'k', '2026-12-17', 'draft_survey', 'n/a', 't', 't', 'uuid-8')"));
  for (int i = 0; i < 3; ++i) {
    addReport(7, QStringLiteral("draft_survey"), "2026-12-1" + std::to_string(i) + "T08:00:00Z",
              QStringLiteral("Draft_Survey_Certificate_%1.docx").arg(i), QByteArray(1000, 'd'));
  }
  for (int i = 0; i < 40; ++i) {
    addReport(8, QStringLiteral("draft_survey"), "2026-11-" + std::to_string(10 + i % 20) + "T08:00:00Z",
              QStringLiteral("Certificate_%1.docx").arg(i), QByteArray(1000, 'd'));
  }
  shell->resize(1000, 700);
  test::processEvents();
  const int greatest = shell->window()->height() * 85 / 100;

  for (const long long jobId : {7LL, 8LL}) {
    SCOPED_TRACE(jobId);
    PastReportsSheetLook look;
    look.moduleType = QStringLiteral("draft_survey");
    look.emptyText = QStringLiteral("No reports yet.\nTap 'Export Certificate' to generate your first one.");
    runAndForget(showJobPastReports(page(), jobId, repo.get(), look));
    PastExportsList* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = sheetList()) != nullptr; }));
    QWidget* window = sheet->window();
    auto* area = sheet->findChild<QScrollArea*>(QStringLiteral("rowsScrollArea"));
    ASSERT_TRUE(area);
    QWidget* viewport = area->viewport();
    const auto inView = [&](const PastExportRow* row) {
      return viewport->rect().contains(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()));
    };
    const auto allInView = [&] {
      const QList<PastExportRow*> rows = sheet->rowWidgets();
      return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), inView);
    };

    if (jobId == 7) {
      ASSERT_TRUE(test::waitUntil(allInView)) << "viewport " << viewport->height() << " px high";
      test::processEvents();
      EXPECT_TRUE(allInView());
      EXPECT_FALSE(area->verticalScrollBar()->isVisible());
      EXPECT_LT(window->height(), greatest - 100) << "as tall as three rows, not the greatest height";
      for (PastExportRow* row : sheet->rowWidgets()) {
        SCOPED_TRACE(row->name().toStdString());
        auto* name = row->findChild<ElidedTextLabel*>(QStringLiteral("pastExportNameLabel"));
        auto* date = row->findChild<QLabel*>(QStringLiteral("pastExportTextLabel"));
        EXPECT_TRUE(row->isVisible());
        // Rows keep the height of their texts.
        const int text = name->heightForWidth(name->width()) + date->fontMetrics().height();
        EXPECT_GE(row->height(), text + 14);
        EXPECT_LE(row->height(), text + 14 + 4);
      }
      test::saveScreenShots(shell.get(), QStringLiteral("past_reports_sheet_fitted"));
    } else {
      ASSERT_TRUE(test::waitUntil([&] { return window->height() == greatest; }))
          << "sheet " << window->height() << " px high";
      test::processEvents();
      EXPECT_TRUE(area->verticalScrollBar()->isVisible());
      EXPECT_TRUE(inView(sheet->rowWidgets().first()));
      EXPECT_FALSE(inView(sheet->rowWidgets().last()));
    }
    // Anchored to the bottom of the window, inside it.
    EXPECT_EQ(window->geometry().bottom(), shell->window()->geometry().bottom());
    EXPECT_TRUE(shell->window()->geometry().contains(window->geometry()));

    window->findChild<QToolButton*>(QStringLiteral("closeSheetButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return sheetList() == nullptr; }));
  }
}

}  // namespace
