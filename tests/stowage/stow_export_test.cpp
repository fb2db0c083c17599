// A stowage job's export page on a real database and documents folder: the
// gaps of each document, the sweep switch, the report limit, a saved and
// recorded report with its notice and a list read again, a cancelled save
// dialog, gaps appearing after the page loaded, a failing build, and a double
// tap making one report.

#include "core/async/tasks.h"
#include "core/company/company_config_service.h"
#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/export/template_engine/docx_render.h"
#include "core/export/widgets/past_exports_list.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/screens/stow_export_controller.h"
#include "modules/stowage/screens/stow_export_screen.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "modules/stowage/widgets/stow_list_tile.h"
#include "screen_shots.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/status_progress_dialog.h"
#include "stow_screen_support.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QThread>

namespace tw::test {
namespace {

// Runs the export page and its controller on fixture services, with the template renderer and the
// save dialog as the two points a test can steer. A test stores a job, then loads a bare
// controller or opens the screen through its route, starts an export without waiting for it and
// pumps events until a notice shows how it ended. The outcome is read from the notice, the report
// rows and the files on disk. Where a wait accepts whatever notice is showing, the previous one
// has to be hidden first.
class StowExportTest : public StowScreenTest {
 protected:
  // The base SetUp goes first because the repository built here needs *app. The engine's render
  // callback looks at failRender on each build, so a test can break and mend rendering between two
  // exports of one page.
  void SetUp() override {
    StowScreenTest::SetUp();
    reports = std::make_unique<ReportGenerationsRepository>(*app);
    engine = std::make_unique<ReportEngine>(*reports, [this](QByteArray bytes, Json values, ReportImages images) {
      if (failRender) throw std::runtime_error("the template is damaged");
      return render(std::move(bytes), std::move(values), std::move(images));
    });
    CompanyConfig profile;
    profile.companyName = QStringLiteral("Harbour Surveys");
    awaitTask(company.save(profile));
  }

  // Hands out plain pointers into the fixture: controllers built from it share one database, one
  // report repository and one engine, and must not be used once the fixture is gone.
  StowExportServices services() {
    return {app.get(), &identity, StowExportSources{app.get(), &company}, reports.get(), engine.get()};
  }

  // A job with a vessel and the PLAN tonnage of one cell (and FINAL when asked).
  StowJob readyJob(bool withFinal = false) {
    const StowJob job = createJob(QStringLiteral("Scrap"), QStringLiteral("MV Ocean"), {}, QDate(2026, 3, 15), 2);
    const auto holds = StowHoldRepository(*app).holdsForJob(job.id);
    // Only the first of the two holds gets a capacity and cargo. One PLAN cell is enough to clear
    // the tonnage gap.
    StowHoldRepository(*app).updateHold(holds[0].id, 5000.0);
    grade = StowGradeRepository(*app).insertGrade(job.id, QStringLiteral("HMS"), 0xFF1565C0, 1.2, 0);
    StowEntryRepository(*app).upsertCell(job.id, holds[0].id, grade, StowDataset::plan, 0, 3000.0);
    // Same hold, grade and layer as the PLAN cell; the dataset alone keeps the two figures apart.
    if (withFinal) StowEntryRepository(*app).upsertCell(job.id, holds[0].id, grade, StowDataset::finalData, 0, 2990.5);
    return job;
  }

  // Writes rows straight into the table, with no build and no file on disk. reportRows runs on
  // across calls, which keeps server_id distinct: 3 stowage rows and then 47 more give r-stowage-1
  // to r-stowage-50, although the file names start again at old0.
  void addReports(long long jobId, const QString& module, int n) {
    for (int i = 0; i < n; ++i) {
      db().insert(QStringLiteral("report_generations"),
                  DbRow({{QStringLiteral("server_id"), QStringLiteral("r-%1-%2").arg(module).arg(++reportRows)},
                         {QStringLiteral("job_id"), jobId},
                         {QStringLiteral("module_type"), module},
                         {QStringLiteral("generated_at"), QStringLiteral("2026-03-15T10:00:00.000Z")},
                         {QStringLiteral("file_path"), QStringLiteral("reports/job_%1/old%2.docx").arg(jobId).arg(i)},
                         {QStringLiteral("file_bytes_size"), 10LL},
                         {QStringLiteral("survey_type"), QStringLiteral("loading_plan")}}));
    }
  }

  // The route's factory makes a new screen and controller on each opening. The processEvents at
  // the end lets the page load, so callers can look at its tiles straight away.
  StowExportScreen* openExport(const QVariant& argument) {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(routes::kStowageExport,
              [this](const RouteContext&) { return new StowExportScreen(new StowExportController(services())); });
    useRoutes(std::move(table));
    auto* screen = open<StowExportScreen>(routes::kStowageExport, argument);
    processEvents();
    return screen;
  }

  // Gives up after 3000 rounds of at least 2 ms, about six seconds. A timeout is not reported, so
  // the caller has to assert the condition again afterwards.
  void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      processEvents();
      QThread::msleep(2);
    }
  }
  // Reports of other modules on the same job stay out of this count.
  long long stowReports(long long jobId) { return reports->countForJob(jobId, QStringLiteral("stowage")); }
  FakeFileDialogs& files() { return *env.platform().fileDialogs; }

  std::unique_ptr<ReportGenerationsRepository> reports;
  // Built over *reports, so it is declared after it and destroyed before it.
  std::unique_ptr<ReportEngine> engine;
  CompanyConfigService company;
  // Read when a document is rendered, so it has to be set before the export that should fail is
  // started.
  bool failRender = false;
  long long grade = 0;
  int reportRows = 0;
};

TEST_F(StowExportTest, EachRowSaysWhatItNeedsAndTheSwitchFollowsThePlan) {
  const StowJob bare = createJob(QStringLiteral("Bare"), {}, {}, QDate(2026, 3, 15), 2);
  StowExportController page(services());
  // Text is refused even when it reads as a number, and the same controller still accepts a proper
  // id afterwards.
  EXPECT_FALSE(page.takeArgument(QVariant(QStringLiteral("1"))));
  ASSERT_TRUE(page.takeArgument(QVariant::fromValue<qlonglong>(bare.id)));
  awaitTask(page.load());
  EXPECT_FALSE(page.isLoading());
  EXPECT_EQ(StowExportController::reason(page.planGaps()),
            QStringLiteral("Needs: Vessel name (Setup), At least one PLAN tonnage entry"));
  EXPECT_EQ(StowExportController::reason(page.finalGaps()),
            QStringLiteral("Needs: Vessel name (Setup), At least one FINAL tonnage entry"));
  EXPECT_FALSE(page.canExportLoadingPlan());
  EXPECT_FALSE(page.canExportStowagePlan());
  // While the loading plan has gaps, switching the sweep on has no effect: it still reads back as
  // false.
  page.setIncludeSweep(true);
  EXPECT_FALSE(page.includeSweep());
  EXPECT_FALSE(page.beginExport(true));

  const StowJob plan = readyJob();
  StowExportController ready(services());
  ready.takeArgument(QVariant::fromValue<qlonglong>(plan.id));
  awaitTask(ready.load());
  // PLAN tonnage alone opens the loading plan and the sweep switch; the stowage plan keeps waiting
  // for FINAL tonnage.
  EXPECT_TRUE(ready.canExportLoadingPlan());
  EXPECT_FALSE(ready.canExportStowagePlan());
  EXPECT_EQ(StowExportController::reason(ready.finalGaps()), QStringLiteral("Needs: At least one FINAL tonnage entry"));
  ready.setIncludeSweep(true);
  EXPECT_TRUE(ready.includeSweep());

  // A job that no longer exists leaves the page loading.
  StowExportController gone(services());
  gone.takeArgument(QVariant::fromValue<qlonglong>(9999));
  awaitTask(gone.load());
  EXPECT_TRUE(gone.isLoading());
}

TEST_F(StowExportTest, TheScreenShowsBothRowsDisabledForAnUnreadyJob) {
  const StowJob bare = createJob(QStringLiteral("Bare"), {}, {}, QDate(2026, 3, 15), 2);
  auto* screen = openExport(QVariant::fromValue<qlonglong>(bare.id));
  ASSERT_TRUE(screen);
  auto* plan = find<StowListTile>("loadingPlanTile");
  auto* final = find<StowListTile>("stowagePlanTile");
  EXPECT_FALSE(plan->isEnabled());
  EXPECT_FALSE(final->isEnabled());
  EXPECT_EQ(plan->subtitleLabel()->text(),
            QStringLiteral("Needs: Vessel name (Setup), At least one PLAN tonnage entry"));
  EXPECT_EQ(final->subtitleLabel()->text(),
            QStringLiteral("Needs: Vessel name (Setup), At least one FINAL tonnage entry"));
  EXPECT_FALSE(find<QCheckBox>("includeSweepCheckBox")->isEnabled());
  EXPECT_FALSE(find<QCheckBox>("includeSweepCheckBox")->isChecked());
  EXPECT_EQ(screen->pastExports()->config().emptyText,
            QStringLiteral("No reports yet.\nExport a Loading Plan or Stowage Plan to generate your first one."));

  // A wrong argument leaves the page on its progress indicator.
  auto* waiting = openExport(QVariant(QStringLiteral("7")));
  // Looked up inside this screen, since the page opened earlier in the test has widgets of the
  // same names.
  EXPECT_EQ(findIn<LoadStatePages>(waiting, "loadPagesStackedWidget")->currentIndex(), 0);
}

TEST_F(StowExportTest, AnExportSavesRecordsOffersTheFileAndReadsTheListAgain) {
  const StowJob job = readyJob(true);
  auto* screen = openExport(QVariant::fromValue<qlonglong>(job.id));
  ASSERT_TRUE(screen);
  EXPECT_TRUE(find<StowListTile>("stowagePlanTile")->isEnabled());
  EXPECT_EQ(find<StowListTile>("loadingPlanTile")->subtitleLabel()->text(),
            QStringLiteral("Proposed distribution from the PLAN dataset"));
  find<QCheckBox>("includeSweepCheckBox")->click();
  EXPECT_TRUE(screen->controller()->includeSweep());
  // The number in listKey goes up with each saved report: past_0 on opening, past_1 after the
  // first export, past_2 after the second.
  EXPECT_EQ(screen->pastExports()->property("listKey"), QStringLiteral("past_0"));

  const QString copy = env.scratchDir() + QStringLiteral("/copy.docx");
  files().nextSaveFile.push_back(copy);
  // true asks for the Loading Plan, false for the Stowage Plan. The call returns before the export
  // has ended, hence the wait for the notice.
  runAndForget(screen->exportDocument(true));
  processEvents();
  waitUntil([&] { return noticeText() == QStringLiteral("Loading Plan exported"); });
  EXPECT_EQ(noticeText(), QStringLiteral("Loading Plan exported"));
  EXPECT_EQ(topDialog<StatusProgressDialog>(nav()), nullptr);
  // By the time the notice shows, the report is recorded, so the query has a row to dereference;
  // asked earlier, it could come back empty.
  const DbRow row = *db().queryFirst(
      QStringLiteral("SELECT module_type, survey_type, file_path FROM report_generations WHERE job_id = ?"), {job.id});
  EXPECT_EQ(row.asText(QStringLiteral("module_type")), QStringLiteral("stowage"));
  EXPECT_EQ(row.asText(QStringLiteral("survey_type")), QStringLiteral("loading_plan"));
  const QString path = *row.asText(QStringLiteral("file_path"));
  EXPECT_TRUE(path.startsWith(QStringLiteral("reports/job_%1/").arg(job.id))) << path.toStdString();
  // file_path is relative to the documents folder and has to be joined with it. The copy picked in
  // the dialog is a second file under its own full path.
  EXPECT_TRUE(QFileInfo::exists(env.documentsDir() + QLatin1Char('/') + path));
  EXPECT_TRUE(QFileInfo::exists(copy));
  ASSERT_EQ(files().calls.size(), 1);
  EXPECT_EQ(files().calls[0].title, QStringLiteral("Loading Plan"));
  EXPECT_EQ(screen->pastExports()->property("listKey"), QStringLiteral("past_1"));
  waitUntil([&] { return screen->pastExports()->rows().has_value(); });
  ASSERT_TRUE(screen->pastExports()->rows());
  EXPECT_EQ(screen->pastExports()->rows()->size(), 1);
  EXPECT_TRUE(screen->controller()->includeSweep()) << "kept across exports";
  EXPECT_FALSE(screen->controller()->isBusy());

  // A cancelled save dialog: the report stays saved and listed, the notice still shows.
  hideNotice(screen);
  // The one queued path went to the first export, so this dialog gets no file name. The count and
  // the list key go up all the same.
  runAndForget(screen->exportDocument(false));
  waitUntil([&] { return noticeText() == QStringLiteral("Stowage Plan exported"); });
  EXPECT_EQ(noticeText(), QStringLiteral("Stowage Plan exported"));
  EXPECT_EQ(stowReports(job.id), 2);
  EXPECT_EQ(screen->pastExports()->property("listKey"), QStringLiteral("past_2"));
}

TEST_F(StowExportTest, AFailedCopyKeepsItsOwnNotice) {
  const StowJob job = readyJob();
  auto* screen = openExport(QVariant::fromValue<qlonglong>(job.id));
  // The parent folder does not exist, so writing the copy fails after the document itself has been
  // stored.
  files().nextSaveFile.push_back(env.scratchDir() + QStringLiteral("/no/such/folder/copy.docx"));
  runAndForget(screen->exportDocument(true));
  waitUntil([&] { return !screen->controller()->isBusy() && noticeText().has_value(); });
  // Gives a late success notice the chance to appear, so that the check below would catch it
  // replacing the failure text.
  processEvents();
  ASSERT_TRUE(noticeText());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not save the file: "))) << noticeText()->toStdString();
  EXPECT_EQ(stowReports(job.id), 1) << "the document itself stays saved";
  EXPECT_FALSE(screen->controller()->isBusy());
}

TEST_F(StowExportTest, FiftySavedStowageReportsStopTheExport) {
  const StowJob job = readyJob();
  // 49 stowage reports leave room for one, and the 50 of another module must not use it up: the
  // first export brings the count to 50, the second finds 50 and is stopped.
  addReports(job.id, QStringLiteral("stowage"), 49);
  addReports(job.id, QStringLiteral("draft_survey"), 50);
  auto* screen = openExport(QVariant::fromValue<qlonglong>(job.id));
  runAndForget(screen->exportDocument(true));
  waitUntil([&] { return noticeText() == QStringLiteral("Loading Plan exported"); });
  EXPECT_EQ(stowReports(job.id), 50);

  runAndForget(screen->exportDocument(true));
  processEvents();
  EXPECT_EQ(noticeText(),
            QStringLiteral("Report limit reached for this job. Delete old reports below to export more."));
  EXPECT_EQ(shell->notices().currentNotice()->duration, std::chrono::milliseconds(4000));
  EXPECT_EQ(topDialog<StatusProgressDialog>(nav()), nullptr);
  EXPECT_EQ(stowReports(job.id), 50);
  EXPECT_FALSE(screen->controller()->isBusy());
}

TEST_F(StowExportTest, GapsAfterLoadingAFailingBuildAndADoubleTap) {
  const StowJob job = readyJob();
  auto* screen = openExport(QVariant::fromValue<qlonglong>(job.id));

  // The tonnage went after the page loaded: "Needs: ", nothing saved.
  db().execute(QStringLiteral("UPDATE stow_entries SET tonnage_mt = NULL"));
  // The page loaded with 3000 mt in its PLAN cell and is not reloaded, so the gap can be found
  // only by reading the stored data again during the export.
  runAndForget(screen->exportDocument(true));
  waitUntil([&] { return noticeText().has_value(); });
  EXPECT_EQ(noticeText(), QStringLiteral("Needs: At least one PLAN tonnage entry"));
  EXPECT_EQ(topDialog<StatusProgressDialog>(nav()), nullptr);
  EXPECT_EQ(stowReports(job.id), 0);
  EXPECT_FALSE(screen->controller()->isBusy());

  // A failing build.
  db().execute(QStringLiteral("UPDATE stow_entries SET tonnage_mt = 3000"));
  failRender = true;
  // The "Needs: " notice is still up. The wait below takes any notice and would end at once on the
  // old text.
  hideNotice(screen);
  runAndForget(screen->exportDocument(true));
  waitUntil([&] { return noticeText().has_value(); });
  EXPECT_EQ(noticeText(), QStringLiteral("Export failed: the template is damaged"));
  EXPECT_EQ(topDialog<StatusProgressDialog>(nav()), nullptr);
  EXPECT_EQ(stowReports(job.id), 0);

  // The saved reports cannot even be counted: the failure is shown and the page takes input again.
  failRender = false;
  // Renaming makes queries on the table fail without losing its rows; the name is put back below
  // because the last count needs it.
  db().execute(QStringLiteral("ALTER TABLE report_generations RENAME TO report_generations_gone"));
  hideNotice(screen);
  runAndForget(screen->exportDocument(true));
  waitUntil([&] { return noticeText().has_value(); });
  ASSERT_TRUE(noticeText());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Export failed: "))) << noticeText()->toStdString();
  EXPECT_FALSE(screen->controller()->isBusy());
  db().execute(QStringLiteral("ALTER TABLE report_generations_gone RENAME TO report_generations"));

  // Two quick taps make one report.
  hideNotice(screen);
  runAndForget(screen->exportDocument(true));
  runAndForget(screen->exportDocument(true));
  // A third start of the same export, this time through the tile. All three come before the first
  // wait, and the later two must add no report.
  QTest::mouseClick(find<StowListTile>("loadingPlanTile"), Qt::LeftButton);
  waitUntil([&] { return noticeText() == QStringLiteral("Loading Plan exported"); });
  processEvents();
  EXPECT_EQ(stowReports(job.id), 1);
}

// Pictures of the page with three saved reports, then at the limit with its
// notice, at both window sizes; only when TW_SCREENSHOT_DIR names a folder.
TEST_F(StowExportTest, PageWithReportsAndTheLimitShots) {
  if (qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "TW_SCREENSHOT_DIR not set";
  const StowJob job = readyJob(true);
  addReports(job.id, QStringLiteral("stowage"), 3);
  ASSERT_TRUE(openExport(QVariant::fromValue<qlonglong>(job.id)));
  // A missing list ends the wait too, so the pictures are taken either way.
  waitUntil(
      [&] { return !find<PastExportsList>("pastExportsList") || find<PastExportsList>("pastExportsList")->rows(); });
  saveScreenShots(shell.get(), QStringLiteral("card_stow_export"));
  // 3 + 47 = 50 reaches the limit although the page loaded with three reports. The count is taken
  // at the click, which brings up the limit notice.
  addReports(job.id, QStringLiteral("stowage"), 47);
  QTest::mouseClick(find<StowListTile>("loadingPlanTile"), Qt::LeftButton);
  waitUntil([&] { return noticeText().has_value(); });
  saveScreenShots(shell.get(), QStringLiteral("card_stow_export_limit"));
}

}  // namespace
}  // namespace tw::test
