// The recommendations screen (generation notices, the edit sheet, order,
// sign-in gates, deleting) and the report export of the job card (vessel
// check, the cap and its dialog, the company profile offer, the progress
// dialog, the save step's outcomes, failures, one export per click) with real
// report files read back.

#include "core/company/company_config_service.h"
#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/template_engine/docx_render.h"
#include "core/export/widgets/past_exports_list.h"
#include "core/jobs/uuid_generator.h"
#include "core/photos/job_photos_repository.h"
#include "docx_checks.h"
#include "hc_report_readback.h"
#include "hc_screen_support.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_recommendation_repository.h"
#include "modules/hold_condition/screens/hc_job_card_controller.h"
#include "modules/hold_condition/screens/hc_job_card_screen.h"
#include "modules/hold_condition/screens/hc_recommendations_controller.h"
#include "modules/hold_condition/screens/hc_recommendations_screen.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "past_reports_sheet_checks.h"
#include "qt_printers.h"
#include "screen_shots.h"
#include "shared/widgets/status_progress_dialog.h"
#include "shell/gestures.h"
#include "shell/notice_area.h"
#include "status_progress_recorder.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

// Both ways into the recommendations share one database and one sign-in state: controller() gives
// results without a window, openScreen() gives the widgets to click. A test may mix them, as the
// read-only test does, but each has a controller of its own with its own list.
class HcRecommendationsTest : public HcScreenTest {
 protected:
  void SetUp() override {
    HcScreenTest::SetUp();
    job = createJob(2, QStringLiteral("Recs"), HcSurveyPurpose::condition, QStringLiteral("MV Lark"));
    // Findings are attached to an area and recommendations to the job, so both are kept. The first
    // area is taken without a check, which needs a job that has at least one.
    hold = areas.listAreasForJob(job.id)[0];
  }
  // Follows the order a route would use: the job is handed over as a QVariant first, then load()
  // reads its rows. The returned list shows what was stored at the time of the call, so rows
  // written through the repository have to be there before it. A refused argument is reported but
  // does not end the helper.
  std::unique_ptr<HcRecommendationsController> controller() {
    auto c = std::make_unique<HcRecommendationsController>(database, *crashLogger, signedInCheck());
    EXPECT_TRUE(c->takeArgument(QVariant::fromValue(job)));
    c->load();
    return c;
  }
  // Registers the real screen next to plain pages for "/" and "/login", the latter because the
  // sign-in gate pushes it. The builder makes a new controller for each opening, and the job
  // travels as the route argument, so the screen gets its data the same way as in the program.
  HcRecommendationsScreen* openScreen() {
    RouteTable t = pagesTable({QStringLiteral("/"), QStringLiteral("/login")});
    t.add(routes::kHoldConditionRecommendations, [this](const RouteContext&) {
      return new HcRecommendationsScreen(new HcRecommendationsController(database, *crashLogger, signedInCheck()));
    });
    useRoutes(std::move(t));
    return ScreenFixture::open<HcRecommendationsScreen>(routes::kHoldConditionRecommendations,
                                                        QVariant::fromValue(job));
  }
  // Searches the list anew on each call, so the result fits the widgets as they are now. A card
  // pointer kept across a save or a delete may point to a widget that the reloaded list has
  // replaced.
  QList<QFrame*> cards() {
    return find<QWidget>("recommendationsWidget")->findChildren<QFrame*>(QStringLiteral("recommendationCardFrame"));
  }
  // Takes the row with the highest id, the one stored last, and dereferences it unchecked: at
  // least one recommendation has to exist.
  DbRow recommendationRow() {
    return *db().queryFirst(QStringLiteral("SELECT * FROM hc_recommendations ORDER BY id DESC LIMIT 1"));
  }
  int recommendationCount() { return count(QStringLiteral("SELECT COUNT(*) AS n FROM hc_recommendations")); }

  HcJob job;
  HcArea hold;
};

// Each count covers only what that run added. The minor finding gives nothing, the first
// significant one gives 1, and the next two give 2 rather than 3 because the earlier one is
// already covered. Three recommendations for four findings are left at the end.
TEST_F(HcRecommendationsTest, GenerationNoticesCountWhatWasAdded) {
  auto c = controller();
  addFinding(hold.id, HcSeverity::minor);
  EXPECT_EQ(c->generate(), QStringLiteral("Nothing new - all significant and critical findings are already covered"));
  addFinding(hold.id, HcSeverity::significant);
  EXPECT_EQ(c->generate(), QStringLiteral("1 recommendation added from findings"));
  addFinding(hold.id, HcSeverity::critical);
  addFinding(hold.id, HcSeverity::significant);
  EXPECT_EQ(c->generate(), QStringLiteral("2 recommendations added from findings"));
  EXPECT_EQ(c->generate(), QStringLiteral("Nothing new - all significant and critical findings are already covered"));
  ASSERT_EQ(c->recommendations().size(), 3u);
  // The critical finding was added after the first significant one, yet its recommendation leads
  // the list. That shows both that critical becomes urgent and that the list is sorted by priority
  // rather than by age. The finding id is what ties a generated recommendation to its source.
  EXPECT_EQ(c->recommendations()[0].priority, HcRecommendationPriority::urgent);
  EXPECT_TRUE(c->recommendations()[0].findingId.has_value());
}

TEST_F(HcRecommendationsTest, UrgentComesFirstAndDueDatesRead) {
  HcRecommendationRepository repo(database);
  repo.create(job.id, HcRecommendationPriority::high, QStringLiteral("Older high"), QDate(2025, 3, 7));
  // Makes the high one five seconds older, so a list in plain order of creation would put it on
  // top and fail the check below.
  clock->advance(std::chrono::seconds(5));
  repo.create(job.id, HcRecommendationPriority::urgent, QStringLiteral("Newer urgent"), std::nullopt);
  auto c = controller();
  ASSERT_EQ(c->recommendations().size(), 2u);
  EXPECT_EQ(c->recommendations()[0].text, QStringLiteral("Newer urgent"));
  EXPECT_EQ(HcRecommendationsController::dueText(c->recommendations()[1]), QStringLiteral("Due 2025-03-07"));
  // Without a date the text is empty, not a bare "Due".
  EXPECT_EQ(HcRecommendationsController::dueText(c->recommendations()[0]), QString());
}

TEST_F(HcRecommendationsTest, TheSheetAddsAManualRecommendationAndRefusesBlankText) {
  openScreen();
  EXPECT_TRUE(find<QLabel>("noRecommendationsLabel")->text().startsWith(QStringLiteral("No recommendations yet.")));
  QTest::mouseClick(find<QToolButton>("addRecommendationToolButton"), Qt::LeftButton);
  processEvents();
  QDialog* sheet = topDialog(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sheetTitleLabel"))->text(), QStringLiteral("Add Recommendation"));
  EXPECT_EQ(sheet->findChild<QComboBox*>(QStringLiteral("priorityComboBox"))->currentText(), QStringLiteral("Medium"));
  EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("dueByButton"))->text(), QStringLiteral("Due by (optional)"));
  // Three spaces are not an empty string, so this passes only if the check looks at the trimmed
  // text.
  sheet->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("   "));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Enter the recommendation text first"));
  // Comparing the pointer shows that the same sheet is still open after the refusal, with what was
  // typed still in it, and not a second one opened in its place.
  EXPECT_EQ(topDialog(nav()), sheet);
  // Above the open sheet (a window of its own that the sheet owns), in the
  // window, for the program's time.
  NoticeArea& notices = shell->notices();
  EXPECT_TRUE(notices.isVisible());
  EXPECT_TRUE(notices.isWindow());
  EXPECT_EQ(notices.overlayOwner(), sheet);
  EXPECT_TRUE(wholeOnScreen(&notices, shell.get()));
  EXPECT_GE(notices.currentNotice()->duration, kNoticeDuration);
  saveScreenShots(shell.get(), QStringLiteral("notice_over_sheet"));
  // The padding of two spaces on each side must be gone from the stored row, where the text is
  // exactly "Renew hatch seals".
  sheet->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("  Renew hatch seals  "));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  // Once the sheet has closed, the sheet pointer must not be used again; everything below reads
  // the database and the cards.
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  processEvents();
  const DbRow row = recommendationRow();
  EXPECT_EQ(row.asText(QStringLiteral("text")), QStringLiteral("Renew hatch seals"));
  EXPECT_EQ(row.asText(QStringLiteral("priority")), QStringLiteral("medium"));
  // Both columns stay NULL: no date was picked, and a recommendation typed by hand has no finding
  // behind it. The card follows the second one and leaves out its "from finding" label.
  EXPECT_FALSE(row.asText(QStringLiteral("due_by")).has_value());
  EXPECT_FALSE(row.asInt(QStringLiteral("finding_id")).has_value());
  ASSERT_EQ(cards().size(), 1);
  EXPECT_EQ(cards()[0]->findChild<QLabel*>(QStringLiteral("fromFindingLabel")), nullptr);
  EXPECT_EQ(cards()[0]->findChild<QLabel*>(QStringLiteral("priorityChipLabel"))->text(), QStringLiteral("Medium"));
}

TEST_F(HcRecommendationsTest, WritesThatAreNotStoredSaySo) {
  openScreen();
  addFinding(hold.id, HcSeverity::critical);
  // With query_only on, SQLite refuses writes on this connection but still answers reads, so the
  // screen goes on working and only the save fails. The finding above has to be stored before this
  // line, or adding it would fail too.
  db().execute(QStringLiteral("PRAGMA query_only = ON"));
  QTest::mouseClick(find<QToolButton>("addRecommendationToolButton"), Qt::LeftButton);
  processEvents();
  QDialog* sheet = topDialog(nav());
  ASSERT_TRUE(sheet);
  sheet->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Renew hatch seals"));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't save — the database is read-only."));
  EXPECT_EQ(recommendationCount(), 0);
  EXPECT_TRUE(cards().isEmpty());

  auto c = controller();
  // The critical finding matters here: without it there would be nothing to add, and the answer
  // would be "Nothing new" with no write attempted. The failure comes back as the notice text, not
  // as an exception.
  EXPECT_EQ(c->generate(), QStringLiteral("Couldn't save — the database is read-only."));
  db().execute(QStringLiteral("PRAGMA query_only = OFF"));
  EXPECT_EQ(recommendationCount(), 0);
  // The notice tells the user only that the database is read-only; the crash log has to name the
  // operation that failed.
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("Hold condition recommendations: add failed")));
}

TEST_F(HcRecommendationsTest, EditingClearsADueDateAndNeedsNoSignIn) {
  HcRecommendationRepository(database).create(job.id, HcRecommendationPriority::low, QStringLiteral("Paint"),
                                              QDate(2025, 6, 1));
  openScreen();
  // Signing out after the screen is open leaves the page in place, so whatever follows shows that
  // editing and deleting do not ask for a sign-in.
  signedIn = false;
  ASSERT_EQ(cards().size(), 1);
  EXPECT_EQ(cards()[0]->findChild<QLabel*>(QStringLiteral("dueLabel"))->text(), QStringLiteral("Due 2025-06-01"));
  QTest::mouseClick(cards()[0]->findChild<PressableRow*>(), Qt::LeftButton);
  processEvents();
  QDialog* sheet = topDialog(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sheetTitleLabel"))->text(),
            QStringLiteral("Edit Recommendation"));
  EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("dueByButton"))->text(), QStringLiteral("2025-06-01"));
  QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("clearDueDateToolButton")), Qt::LeftButton);
  EXPECT_EQ(sheet->findChild<QPushButton*>(QStringLiteral("dueByButton"))->text(), QStringLiteral("Due by (optional)"));
  // Index 3 is Urgent, as the stored row confirms below. The test relies on the order of the
  // entries in the box, so a changed order has to be followed here.
  sheet->findChild<QComboBox*>(QStringLiteral("priorityComboBox"))->setCurrentIndex(3);
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  processEvents();
  // A cleared date is stored as NULL, not as an empty text.
  EXPECT_FALSE(recommendationRow().asText(QStringLiteral("due_by")).has_value());
  EXPECT_EQ(recommendationRow().asText(QStringLiteral("priority")), QStringLiteral("urgent"));

  // The due date picker offers 1 January 2020 to 1095 days ahead.
  QTest::mouseClick(cards()[0]->findChild<PressableRow*>(), Qt::LeftButton);
  processEvents();
  QTest::mouseClick(topDialog(nav())->findChild<QPushButton*>(QStringLiteral("dueByButton")), Qt::LeftButton);
  processEvents();
  // The upper end counts from the test clock's local date, not from the real date, so the expected
  // range does not depend on the day the test runs.
  EXPECT_EQ(datePickerRange(), std::make_pair(QDate(2020, 1, 1), hc::localDate(clock->now()).addDays(1095)));
  ASSERT_TRUE(answerDatePicker(QDate(2026, 1, 15)));
  // The picker is closed by now, so the top dialog is the edit sheet again. The button shows the
  // picked date at once, while the row gets it only when the sheet is submitted.
  EXPECT_EQ(topDialog(nav())->findChild<QPushButton*>(QStringLiteral("dueByButton"))->text(),
            QStringLiteral("2026-01-15"));
  QTest::mouseClick(topDialog(nav())->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  processEvents();
  EXPECT_EQ(recommendationRow().asText(QStringLiteral("due_by")), QStringLiteral("2026-01-15"));

  // Deleting asks first and needs no sign-in either.
  processEvents();
  // Runs the swipe's action directly instead of imitating the gesture. The first round is
  // cancelled and must leave the row in place, the second is confirmed and must remove it.
  cards()[0]->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({"Delete recommendation?", "This cannot be undone.", "Delete"}, ConfirmAnswer::Cancel));
  EXPECT_EQ(recommendationCount(), 1);
  cards()[0]->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({"Delete recommendation?", "This cannot be undone.", "Delete"}, ConfirmAnswer::Confirm));
  EXPECT_EQ(recommendationCount(), 0);
}

TEST_F(HcRecommendationsTest, GenerateAndAddNeedASignIn) {
  addFinding(hold.id, HcSeverity::critical);
  openScreen();
  // The finding is there and the screen is open, so the missing sign-in is the only thing that
  // keeps the two buttons from working.
  signedIn = false;
  QTest::mouseClick(find<QPushButton>("generateButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), QStringLiteral("/login"));
  // The login page lies on top of the recommendations, so popping it brings back the same screen
  // for the next click. The count of 0 further down also shows that returning without signing in
  // does not run the action after all.
  nav().pop();
  processEvents();
  QTest::mouseClick(find<QToolButton>("addRecommendationToolButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), QStringLiteral("/login"));
  nav().pop();
  processEvents();
  EXPECT_EQ(recommendationCount(), 0);

  signedIn = true;
  // Two generations are started with no events processed between the clicks. The first covers the
  // one finding and the second finds nothing left, which is why there is one row but the notice
  // reads "Nothing new".
  QTest::mouseClick(find<QToolButton>("generateToolButton"), Qt::LeftButton);
  QTest::mouseClick(find<QPushButton>("generateButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(recommendationCount(), 1) << "a finding is covered once however often generation runs";
  EXPECT_EQ(noticeText(), QStringLiteral("Nothing new - all significant and critical findings are already covered"));
  EXPECT_EQ(cards().size(), 1);
  EXPECT_TRUE(cards()[0]->findChild<QLabel*>(QStringLiteral("fromFindingLabel")));
}

// --- the report export ---

class HcExportTest : public HcScreenTest {
 protected:
  // Saves a profile with nothing but a name, which is enough to count as set up. Otherwise the
  // offer to set up the company profile would stand in front of each export here; the test of that
  // offer overwrites it with an empty one.
  void SetUp() override {
    HcScreenTest::SetUp();
    job = createJob(2, QStringLiteral("Export"), HcSurveyPurpose::offHire, QStringLiteral("Ocean Star"));
    CompanyConfig profile;
    profile.companyName = QStringLiteral("Tidewater Surveys");
    awaitTask(company.save(profile));
  }
  // Takes the job to show as a parameter, since some tests need another vessel than the fixture's.
  // The tools hold plain pointers to fixture members, and both company pointers lead to the same
  // service, so the profile offer and the report header see the same data. They are set before the
  // screen is built on the controller.
  HcJobCardScreen* openCard(const HcJob& shown) {
    RouteTable t = pagesTable({QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/settings/company")});
    t.add(routes::kHoldConditionJob, [this](const RouteContext&) {
      auto* c = new HcJobCardController(database, storage, identity, *crashLogger, signedInCheck(), clock);
      HcReportTools tools;
      tools.engine = &engine;
      tools.reports = &reports;
      tools.company = &company;
      tools.assembly.database = &database;
      tools.assembly.company = &company;
      tools.assembly.clock = clock;
      c->setReportTools(tools);
      return new HcJobCardScreen(c);
    });
    useRoutes(std::move(t));
    return ScreenFixture::open<HcJobCardScreen>(routes::kHoldConditionJob, QVariant::fromValue(shown));
  }
  // Stores rows only; no file is written at the paths. That is enough to reach the export limit,
  // which goes by the rows of a job and module. All rows of one call get the same time as long as
  // the clock stands still.
  void addSavedReports(long long jobId, const QString& module, int n) {
    for (int i = 0; i < n; ++i) {
      ReportGeneration g;
      g.serverId = UuidGenerator::generate();
      g.jobId = jobId;
      g.moduleType = module;
      g.generatedAt = clock->now();
      g.filePath = QStringLiteral("reports/job_%1/old_%2.docx").arg(jobId).arg(i);
      g.fileBytesSize = 10;
      g.surveyType = QStringLiteral("condition");
      reports.create(g);
    }
  }
  int saved(const char* module = "hold_condition") { return reports.countForJob(job.id, QString::fromLatin1(module)); }
  // Returns as soon as the click is delivered. The export itself goes on while events run, so a
  // test has to wait for its end before it checks the outcome.
  void clickExport() { QTest::mouseClick(find<JobListTile>("exportReportTile"), Qt::LeftButton); }
  // Runs until the export has ended.
  void awaitExportEnd(HcJobCardScreen* screen) {
    // Waits for the controller's own flag, up to 30 seconds, because building and saving a
    // document takes real time. The events processed afterwards let the notice arrive and the
    // progress dialog go. A failed wait ends this helper, not the calling test.
    ASSERT_TRUE(waitUntil([&] { return !screen->controller()->isExporting(); }, std::chrono::seconds(30)));
    processEvents();
  }
  // The answers for the save dialog are queued in nextSaveFile before the click. With nothing
  // queued, the dialog counts as cancelled.
  FakeFileDialogs& dialogs() { return *env.platform().fileDialogs; }

  HcJob job;
  // Has to be declared above the engine that is built from it, because members are initialised in
  // the order of their declaration.
  ReportGenerationsRepository reports{database, storage};
  ReportEngine engine{reports, &render};
  CompanyConfigService company;
};

// The job itself is stored with three spaces as its vessel, so the check must look at the trimmed
// name. It comes before any dialog: only the notice appears.
TEST_F(HcExportTest, AVesselOfSpacesIsRefused) {
  const HcJob blank = createJob(1, QStringLiteral("No vessel"), HcSurveyPurpose::condition, QStringLiteral("   "));
  openCard(blank);
  clickExport();
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Add a vessel name to the job before exporting."));
  EXPECT_EQ(topDialog(nav()), nullptr);
}

TEST_F(HcExportTest, TheFiftiethExportsAndTheNextMeetsTheLimit) {
  addSavedReports(job.id, QStringLiteral("hold_condition"), 49);
  // Fifty reports of another module on the same job must not count towards the limit. If they did,
  // there would be 99 and the first export below would already be refused.
  addSavedReports(job.id, QStringLiteral("steel_coil"), 50);
  auto* screen = openCard(job);
  const QString copy = env.scratchDir() + QStringLiteral("/copy.docx");
  dialogs().nextSaveFile.push_back(copy);
  // Has to exist before the click, so that it hears the steps from the start of the export.
  StatusProgressRecorder progress;
  clickExport();
  clickExport();  // a second click while the first runs does nothing
  ASSERT_TRUE(waitUntil([&] { return !screen->controller()->isExporting(); }, std::chrono::seconds(30)));
  processEvents();
  // 49 and one make 50. A second export started by the second click would show up here as 51, and
  // below as a second save dialog.
  EXPECT_EQ(saved(), 50);
  EXPECT_FALSE(progress.statuses.isEmpty()) << "the progress dialog showed the steps";
  EXPECT_EQ(noticeText(), QStringLiteral("Report exported"));
  EXPECT_EQ(dialogs().calls.size(), 1);
  EXPECT_EQ(dialogs().calls[0].title, QStringLiteral("Hold Condition Report"));
  QFile file(copy);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Reads the copy written to the path chosen in the dialog, not the report kept by the program,
  // and looks for the vessel's name filled into the text.
  EXPECT_TRUE(ReadBackReport(file.readAll()).outline(false).contains(QStringLiteral("Vessel: Ocean Star")));

  clickExport();
  processEvents();
  ASSERT_TRUE(expectConfirm(
      {"Report limit reached", "You have 50 saved reports for this job. Delete one or more before exporting again.",
       "Manage Reports", "Cancel", "filled"},
      ConfirmAnswer::Cancel));
  EXPECT_EQ(saved(), 50);
}

TEST_F(HcExportTest, ManageReportsOpensThePastReportsSheetAndAfterDeletingTheExportPasses) {
  addSavedReports(job.id, QStringLiteral("hold_condition"), 50);
  auto* screen = openCard(job);
  clickExport();
  processEvents();
  ASSERT_TRUE(expectConfirm(
      {"Report limit reached", "You have 50 saved reports for this job. Delete one or more before exporting again.",
       "Manage Reports", "Cancel", "filled"},
      ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) && topDialog(nav())->objectName() == "pastReportsSheet"; }));
  QDialog* sheet = topDialog(nav());
  EXPECT_NEAR(sheet->height(), shell->height() * 0.85, 2);
  auto* list = sheet->findChild<PastExportsList*>();
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->config().embedded);
  // Deletes through the repository instead of the sheet's own list, which brings the job from 50
  // reports down to 49. The next export is then allowed and brings it back to 50.
  awaitTask(reports.deleteGeneration(reports.listForJob(job.id, QStringLiteral("hold_condition"))[0]));
  QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("closeToolButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));

  // A cancelled save still ends with "Report exported".
  clickExport();
  awaitExportEnd(screen);
  EXPECT_EQ(saved(), 50);
  EXPECT_EQ(noticeText(), QStringLiteral("Report exported"));
}

// At the smallest window the "Past Reports" sheet is as tall as what it
// lists: the empty text, one report or three whole without a scroll bar and
// no room to spare; forty reports stop at 85 % of the window and scroll.
TEST_F(HcExportTest, ThePastReportsSheetTakesTheHeightOfItsRows) {
  for (const int count : {0, 1, 3, 40}) {
    SCOPED_TRACE(count);
    // Each round gets a job of its own, so the reports of the round before do not add to the
    // number of rows.
    const HcJob shown =
        createJob(2, QStringLiteral("Sheet %1").arg(count), HcSurveyPurpose::offHire, QStringLiteral("Ocean Star"));
    for (int i = 0; i < count; ++i) {
      ReportGeneration g;
      g.serverId = UuidGenerator::generate();
      g.jobId = shown.id;
      g.moduleType = QStringLiteral("hold_condition");
      // One hour between reports gives the list a definite order by age.
      g.generatedAt = clock->now() - std::chrono::hours(i);
      g.filePath =
          QStringLiteral("reports/job_%1/Ocean_Star_2025-03-05_Hold_Condition_Report_%2.docx").arg(shown.id).arg(i + 1);
      QDir().mkpath(QFileInfo(env.path(g.filePath)).absolutePath());
      QFile file(env.path(g.filePath));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // Real files of falling size: 2097152 bytes for the first, 1048576 for the second and 699050
      // for the third, so the rows do not all show the same size. The stored size is then taken
      // from the file itself.
      file.write(QByteArray(2097152 / (i + 1), 'r'));
      file.close();
      g.fileBytesSize = file.size();
      g.surveyType = QStringLiteral("off_hire");
      reports.create(g);
    }
    openCard(shown);
    shell->resize(1000, 700);
    processEvents();
    QTest::mouseClick(find<JobListTile>("pastReportsTile"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) && topDialog(nav())->objectName() == "pastReportsSheet"; }));
    QDialog* sheet = topDialog(nav());
    EXPECT_TRUE(
        pastReportsSheetFits(sheet, shell->window(), count, count < 40 ? SheetRows::whole : SheetRows::scrolling));
    if (count == 1 || count == 3) {
      saveScreenShots(shell.get(), QStringLiteral("hc_past_reports_sheet_%1").arg(count));
      // Resizing while the sheet is open checks that it fits its rows again, and not only at the
      // moment it opens.
      shell->resize(1000, 700);
      processEvents();
      EXPECT_TRUE(pastReportsSheetFits(sheet, shell->window(), count, SheetRows::whole))
          << "after the window was resized";
    }
    // The sheet is closed before the next round, since the search for the top dialog would
    // otherwise find the old one.
    QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("closeToolButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return topDialog(nav()) == nullptr; }));
  }
}

// A vessel name of 300 characters still exports from the card, under a
// capped file name; a stored vessel photo that cannot be read is left out of
// the report and named in the notice.
TEST_F(HcExportTest, ALongVesselExportsAndAnUnreadablePhotoIsNamed) {
  // "Ocean Star " has 11 characters; 27 times that is 297, and "III" makes 300.
  const QString vessel = QStringLiteral("Ocean Star ").repeated(27) + QStringLiteral("III");
  const HcJob longJob = createJob(1, QStringLiteral("Export"), HcSurveyPurpose::offHire, vessel);
  const QString folder = QStringLiteral("photos/%1/job/%2").arg(longJob.id).arg(hc::kVesselPhotoCategory);
  QDir().mkpath(env.path(folder));
  QFile broken(env.path(folder + QStringLiteral("/photo_20250307T101500_123456.jpg")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture at all");
  broken.close();
  // The row makes the report look for the photo, and the file exists, so the failure comes from
  // its content: it has a picture's name but holds plain text.
  JobPhotosRepository(database).insertPhoto(longJob.id, QString::fromLatin1(hc::kVesselPhotoCategory),
                                            folder + QStringLiteral("/photo_20250307T101500_123456.jpg"));

  auto* screen = openCard(longJob);
  const QString copy = env.scratchDir() + QStringLiteral("/copy.docx");
  dialogs().nextSaveFile.push_back(copy);
  clickExport();
  awaitExportEnd(screen);
  EXPECT_EQ(noticeText(), QStringLiteral("Report exported. Left out 1 photo that could not be read: "
                                         "photo_20250307T101500_123456.jpg (Vessel Photos)"));
  const QList<ReportGeneration> made = reports.listForJob(longJob.id, QStringLiteral("hold_condition"));
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(test::savedUnderACappedName(env.path(made[0].filePath), QStringLiteral("Ocean_Star_Ocean_Star_"),
                                          QStringLiteral("_Hold_Condition_Report.docx"), vessel));
  QFile file(copy);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Only the file name is shortened; the report's own text carries all 300 characters.
  EXPECT_TRUE(ReadBackReport(file.readAll()).outline(false).contains(QStringLiteral("Vessel: ") + vessel));
}

TEST_F(HcExportTest, AFailedCopyKeepsItsOwnNotice) {
  auto* screen = openCard(job);
  // The parent folder does not exist, so writing the copy fails after the report has been made and
  // recorded. That order is why the notice speaks of the file while the saved count is still 1.
  dialogs().nextSaveFile.push_back(env.scratchDir() + QStringLiteral("/no/such/folder/copy.docx"));
  clickExport();
  awaitExportEnd(screen);
  ASSERT_TRUE(noticeText());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not save the file: "))) << noticeText()->toStdString();
  EXPECT_EQ(saved(), 1) << "the report itself stays saved";
}

TEST_F(HcExportTest, AnEmptyCompanyProfileIsOfferedBeforeTheProgressDialog) {
  // Replaces the profile from SetUp with an empty one, which brings up the offer.
  awaitTask(company.save(CompanyConfig{}));
  auto* screen = openCard(job);
  clickExport();
  processEvents();
  // Cancel stands for the "Skip" button here: it declines the set-up but not the export, which
  // goes on and is saved.
  ASSERT_TRUE(expectConfirm({"Company Profile",
                             "Your company profile is not set up, so this report will export without your company "
                             "name and logo.\n\nSet it up now? You can also do this later under Settings > Company "
                             "Details.",
                             "Set Up Now", "Skip", "filled"},
                            ConfirmAnswer::Cancel));
  awaitExportEnd(screen);
  EXPECT_EQ(saved(), 1);
  EXPECT_EQ(noticeText(), QStringLiteral("Report exported"));
}

TEST_F(HcExportTest, AFailingBuildClosesTheProgressDialogAndSaysWhy) {
  // Removes a table that the report has to read. The vessel check and the limit still pass, so the
  // failure falls inside the build, with the progress dialog already in use.
  db().execute(QStringLiteral("DROP TABLE hc_recommendations"));
  auto* screen = openCard(job);
  clickExport();
  awaitExportEnd(screen);
  // No dialog may stay behind after the failure, no report may be recorded, and the user is still
  // on the job card.
  EXPECT_EQ(topDialog(nav()), nullptr);
  ASSERT_TRUE(noticeText());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Report generation failed: "))) << noticeText()->toStdString();
  EXPECT_EQ(saved(), 0);
  EXPECT_EQ(currentRouteName(), routes::kHoldConditionJob);
}

}  // namespace
}  // namespace tw::test
