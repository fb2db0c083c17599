// The coil inspection home and the past jobs screens on a real database with
// a clock that stands still: the active jobs and their texts, relative start
// times, the version taps, deleting (also when it fails), exporting, the
// completed jobs list and one job's detail with its reactivation; then the
// screens offscreen.

#include "coil_test_support.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/past_exports_list.h"
#include "core/logging/crash_logger.h"
#include "features/auth/auth_routes.h"
#include "features/debug/debug_routes.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_home_controller.h"
#include "modules/steel_coil/v2/screens/coil_home_screen.h"
#include "modules/steel_coil/v2/screens/coil_past_jobs_controller.h"
#include "modules/steel_coil/v2/screens/coil_past_jobs_screen.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/widgets/load_error_panel.h"
#include "shell/gestures.h"
#include "shell/screen_frame.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace tw::test {
namespace {

using namespace std::chrono_literals;
using coil::CoilHomeController;
using coil::PastJobDetailController;
using coil::PastJobsController;

// Tests the same controllers at two levels. Some tests build a controller directly, await its load
// and compare its texts; others call useHomeRoutes() and click through real screens in the
// offscreen shell. Both read one database, whose tables and triggers the tests alter to force
// failures, and share the test's clock and the signedIn switch. The logger must exist before a
// controller is made, and the shell must go before the logger does.
class CoilHomeTest : public CoilDatabaseTest, protected ScreenFixture {
 protected:
  // The controllers take the logger by reference, so it is created and its init awaited before a
  // test body can dereference the pointer.
  void SetUp() override {
    crashLogger = std::make_unique<CrashLogger>(env.scratchDir() + QStringLiteral("/logs"), clock);
    awaitTask(crashLogger->init());
  }
  // The screens in the shell work with crashLogger, exportFlow and the database, so the shell goes
  // first, and pending events are run while those still exist.
  void TearDown() override {
    shell.reset();
    processEvents();
  }
  // Returns the job as it was when created. A later setStatus() does not reach this copy, so tests
  // that need the completed job read it again with getJobById().
  coil::Job makeJob(const QString& name, QString vessel = {}, QString port = {},
                    coil::JobMode mode = coil::JobMode::barcode) {
    coil::JobFields fields;
    fields.name = name;
    fields.vessel = vessel;
    fields.port = port;
    fields.date = QDate(2024, 5, 1);
    return jobs.createJob(fields, mode, VesselDetails(0));
  }
  // Hands back a controller whose load has finished, failed or not. The sign-in lambda reads
  // signedIn whenever it is called, so a test may flip the flag afterwards.
  std::unique_ptr<CoilHomeController> makeHome() {
    auto home = std::make_unique<CoilHomeController>(*database, *crashLogger, [this] { return signedIn; });
    awaitTask(home->load());
    return home;
  }
  // Login, new job, job and debug log routes are plain pages, because the tests check only that
  // navigation arrives there. The home and the two past job routes get real screens, each with a
  // new controller per opening.
  void useHomeRoutes() {
    RouteTable table = pagesTable({QStringLiteral("/"), QString(routes::kLogin), QString(routes::kCoilNew),
                                   QString(routes::kCoilJob), QString(routes::kDebugLogs)});
    table.add(routes::kCoil, [this](const RouteContext&) {
      auto* home = new coil::CoilInspectionHomeScreen(
          new CoilHomeController(*database, *crashLogger, [this] { return signedIn; }));
      // The screen calls back into the fixture's exportFlow, which therefore has to outlive it.
      home->setExportJob([this](QWidget* screen, long long jobId) { return exportFlow.exportJob(screen, jobId); });
      return home;
    });
    table.add(routes::kCoilPastJobs, [this](const RouteContext&) {
      return new coil::PastJobsScreen(new PastJobsController(*database, *crashLogger));
    });
    table.add(routes::kCoilPastJobDetail, [this](const RouteContext&) {
      return new coil::PastJobDetailScreen(new PastJobDetailController(*database, *crashLogger, &reports));
    });
    useRoutes(std::move(table));
  }
  // Searches the active jobs list alone and gives null when no row has that name. The list widget
  // itself must exist, so the home has to be open.
  QWidget* card(const QString& name) const { return find<QWidget>("activeJobsWidget")->findChild<QWidget*>(name); }

  // The program's job export over this test's database.
  BundleExportFlow makeExportFlow() {
    BundleExportCollaborators c;
    JobBundleCollaborators writerParts;
    // Borrowed, not owned: the base class keeps the database, which exists before this function
    // runs as a member initializer and goes after the members do.
    writerParts.database = database.get();
    const QString documents = env.documentsDir();
    writerParts.documentsRoot = [documents] { return documents; };
    // Each call builds a new writer from a copy of the parts, so the lambda does not refer to this
    // function's locals once it has returned.
    c.writerFactory = [writerParts] { return std::make_unique<JobBundleWriter>(writerParts); };
    c.database = [this]() -> SqliteDatabase& { return db(); };
    c.documentsRoot = [documents] { return documents; };
    return BundleExportFlow(std::move(c));
  }

  std::unique_ptr<CrashLogger> crashLogger;
  coil::CoilRepository coils{*database, storage};
  // Initialized through a member function while the object is still being built, so
  // makeExportFlow() may use what the base classes provide, but no member declared below this one.
  BundleExportFlow exportFlow = makeExportFlow();
  bool signedIn = true;
};

TEST_F(CoilHomeTest, WithoutActiveJobsTheHeaderCountsNone) {
  const coil::Job done = makeJob(QStringLiteral("Old"));
  jobs.setStatus(done.id, coil::JobStatus::completed);
  auto home = makeHome();
  EXPECT_FALSE(home->isLoading());
  EXPECT_EQ(home->activeHeader(), QStringLiteral("Active Jobs (0)"));
  // The completed job is missing from the active list yet still counted, so the header's zero does
  // not mean the job was lost.
  EXPECT_EQ(home->completedCount(), 1);
}

TEST_F(CoilHomeTest, CardTextsCountCoilsAndLeaveOutMissingParts) {
  const coil::Job one = makeJob(QStringLiteral("Berth 7"), QStringLiteral("Ardent"), QStringLiteral("Gdansk"));
  coils.createCoil(one.id);
  const coil::Job none = makeJob(QStringLiteral("Berth 8"), QString(), QString(), coil::JobMode::data);
  // Advanced after both jobs were created, so their stored start lies exactly three hours back
  // when the subtitle is worked out.
  clock->advance(3h);
  auto home = makeHome();
  EXPECT_EQ(home->subtitle(one), QStringLiteral("Ardent · 1 coil · Barcode mode · Started 3 hours ago · Gdansk"));
  // With vessel and port empty, their separators go too: the text starts at the coil count and
  // ends at the start time, with no stray dots.
  EXPECT_EQ(home->subtitle(none), QStringLiteral("0 coils · Data mode · Started 3 hours ago"));
  EXPECT_EQ(
      home->deleteQuestion(one).text,
      QStringLiteral("This deletes the job and all 1 coil with their photos and damages. This cannot be undone."));
  EXPECT_EQ(home->deleteQuestion(one).title, QStringLiteral("Delete job Berth 7?"));
}

TEST_F(CoilHomeTest, RelativeStartTimesTruncate) {
  // The expected texts depend on elapsed time and not on the calendar: "yesterday" runs from 24
  // hours to just under 48, whatever the time of day. A start 10 seconds in the future, as after a
  // clock change, reads "just now". 59 min 59 s gives 59 minutes, since the remainder is dropped
  // and not rounded.
  const TimePoint start = clock->now();
  struct Case {
    std::chrono::seconds elapsed;
    QString text;
  };
  const Case cases[] = {
      {-10s, QStringLiteral("just now")},    {59s, QStringLiteral("just now")},
      {60s, QStringLiteral("1 minute ago")}, {59min + 59s, QStringLiteral("59 minutes ago")},
      {60min, QStringLiteral("1 hour ago")}, {23h + 59min, QStringLiteral("23 hours ago")},
      {24h, QStringLiteral("yesterday")},    {47h + 59min, QStringLiteral("yesterday")},
      {48h, QStringLiteral("2 days ago")},   {24h * 10, QStringLiteral("10 days ago")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CoilHomeController::relativeTime(start, start + c.elapsed), c.text) << c.elapsed.count();
}

TEST_F(CoilHomeTest, FiveQuickTapsOpenTheLogViewer) {
  CoilHomeController home(*database, *crashLogger, [] { return true; });
  // Moves the clock before each tap and returns how many of the n taps asked for the log viewer,
  // so 1 means that exactly one did.
  const auto taps = [&](int n, std::chrono::milliseconds apart) {
    int opened = 0;
    for (int i = 0; i < n; ++i) {
      clock->advance(apart);
      if (home.tapVersion()) ++opened;
    }
    return opened;
  };
  // Five taps 1.5 s apart span 6 s and still count as quick, while the longer gap below breaks the
  // series: what matters is the pause between neighbouring taps, not the total time.
  EXPECT_EQ(taps(5, 1500ms), 1);
  EXPECT_EQ(taps(4, 1500ms), 0);
  // Together with the helper's own 1.5 s this makes a gap of 4.5 s. Without a restart the first of
  // the next four taps would be the fifth in a row and open the viewer; instead they count as one
  // to four, and the single tap after them opens it.
  clock->advance(3s);
  EXPECT_EQ(taps(4, 1500ms), 0) << "the pause starts the count again";
  EXPECT_EQ(taps(1, 1500ms), 1);
  EXPECT_EQ(taps(4, 100ms), 0) << "the tap after opening counts as the first";
}

TEST_F(CoilHomeTest, CreatingNeedsASignIn) {
  CoilHomeController home(*database, *crashLogger, [this] { return signedIn; });
  signedIn = false;
  // One controller answers both ways, so the sign-in is asked on each call and not remembered from
  // construction.
  EXPECT_EQ(home.createJobRoute(), QString(routes::kLogin));
  signedIn = true;
  EXPECT_EQ(home.createJobRoute(), QString(routes::kCoilNew));
}

TEST_F(CoilHomeTest, AFailedDeleteBringsTheJobBackWithItsNotice) {
  const coil::Job job = makeJob(QStringLiteral("Berth 7"));
  auto home = makeHome();
  // The trigger aborts the DELETE inside SQLite, so the controller meets a genuine database error.
  // Dropping it later lets the same controller delete the same job, which shows that the failure
  // left nothing stuck.
  db().execute(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON jobs BEGIN SELECT RAISE(ABORT, 'locked'); END"));
  // The home returns a notice for both outcomes, so the text has to be compared to tell failure
  // from success.
  const QString notice = awaitTask(home->deleteJob(job));
  EXPECT_TRUE(notice.startsWith(QStringLiteral("Could not delete job: "))) << notice.toStdString();
  ASSERT_EQ(home->jobs().size(), 1);
  db().execute(QStringLiteral("DROP TRIGGER keep"));
  EXPECT_EQ(awaitTask(home->deleteJob(job)), QStringLiteral("Job \"Berth 7\" deleted"));
  EXPECT_TRUE(home->jobs().isEmpty());
}

TEST_F(CoilHomeTest, AFailedLoadShowsItsErrorUntilRetried) {
  makeJob(QStringLiteral("Berth 7"));
  // Renaming the coils table breaks loading while the job row stays intact, so putting the name
  // back is all that retryLoad() needs to succeed.
  db().execute(QStringLiteral("ALTER TABLE coils RENAME TO coils_away"));
  auto home = makeHome();
  // A failed load must also end the loading state, or the home would wait forever instead of
  // offering a retry.
  EXPECT_FALSE(home->isLoading());
  EXPECT_FALSE(home->error().isEmpty());
  db().execute(QStringLiteral("ALTER TABLE coils_away RENAME TO coils"));
  awaitTask(home->retryLoad());
  EXPECT_TRUE(home->error().isEmpty());
  EXPECT_EQ(home->jobs().size(), 1);
}

TEST_F(CoilHomeTest, TheHomeScreenSwipesTapsAndGatesCreation) {
  const coil::Job job = makeJob(QStringLiteral("Berth 7"), QStringLiteral("Ardent"));
  useHomeRoutes();
  open<coil::CoilInspectionHomeScreen>(QString(routes::kCoil));
  processEvents();
  EXPECT_EQ(find<QLabel>("activeJobsHeadingLabel")->text(), QStringLiteral("Active Jobs (1)"));
  EXPECT_EQ(find<QLabel>("versionLabel")->text(), QStringLiteral("Tidewick 2.3.0+41"));
  const QString cardName = QStringLiteral("job-%1").arg(job.id);
  // Every closed dialog reloads the list, so the card is looked up anew each time.
  const auto shownCard = [&]() {
    QWidget* row = card(cardName);
    return row && !row->isHidden() ? row : nullptr;
  };
  ASSERT_TRUE(shownCard());

  // Delete from the trailing edge, cancelled: the job stays.
  shownCard()->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job Berth 7?"),
                             QStringLiteral("This deletes the job and all 0 coils with their photos and damages. "
                                            "This cannot be undone."),
                             QStringLiteral("Delete")},
                            ConfirmAnswer::Cancel));
  processEvents();
  ASSERT_TRUE(shownCard());
  EXPECT_TRUE(jobs.getJobById(job.id).has_value());

  // Export from the leading edge: refused for a coil job, the card stays.
  shownCard()->findChild<SwipeToAct*>()->triggerLeading();
  // The wait's own result is ignored, as the comparison after it fails with the actual text if no
  // notice came.
  waitUntil([&] { return noticeText().has_value(); });
  EXPECT_EQ(noticeText(), QStringLiteral("This job is from a module (coil) that is not available on this app."));
  processEvents();
  EXPECT_TRUE(shownCard());
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kCoil));

  // Changed while the home is already open: the button has to ask for the sign-in at the click.
  signedIn = false;
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kLogin));
  nav().pop();
  processEvents();

  for (int i = 0; i < 5; ++i) {
    // The test's clock does not move by itself, so each click is placed 500 ms after the one
    // before, well within the pause allowed between taps.
    clock->advance(500ms);
    QTest::mouseClick(find<QLabel>("versionLabel"), Qt::LeftButton);
  }
  processEvents();
  EXPECT_EQ(nav().routeNames().last(), QString(routes::kDebugLogs));
  nav().pop();
  processEvents();

  // Delete confirmed: gone with its notice.
  shownCard()->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job Berth 7?"),
                             QStringLiteral("This deletes the job and all 0 coils with their photos and damages. "
                                            "This cannot be undone."),
                             QStringLiteral("Delete")},
                            ConfirmAnswer::Confirm));
  // The row goes first, the job's folders after it.
  const QString deleted = QStringLiteral("Job \"Berth 7\" deleted");
  // Waits for this very text, because a notice from the refused export could satisfy a check that
  // merely asks for some notice.
  waitUntil([&] { return noticeText() == deleted; });
  EXPECT_FALSE(jobs.getJobById(job.id).has_value());
  EXPECT_EQ(noticeText(), QStringLiteral("Job \"Berth 7\" deleted"));
  EXPECT_EQ(find<QLabel>("activeJobsHeadingLabel")->text(), QStringLiteral("Active Jobs (0)"));
  EXPECT_TRUE(find<QLabel>("noActiveJobsLabel")->isVisible());
}

TEST_F(CoilHomeTest, TheHomeShowsItsLoadErrorWithRetry) {
  makeJob(QStringLiteral("Berth 7"));
  db().execute(QStringLiteral("ALTER TABLE coils RENAME TO coils_away"));
  useHomeRoutes();
  open<coil::CoilInspectionHomeScreen>(QString(routes::kCoil));
  processEvents();
  auto* panel = find<QWidget>("loadErrorPageWidget")->findChild<LoadErrorPanel*>();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  db().execute(QStringLiteral("ALTER TABLE coils_away RENAME TO coils"));
  // The button is found by type alone, so another button added to LoadErrorPanel could be the one
  // clicked here. The table has its name back before the click, as the retry loads at once.
  QTest::mouseClick(panel->findChild<QPushButton*>(), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(find<QLabel>("activeJobsHeadingLabel")->text(), QStringLiteral("Active Jobs (1)"));
}

TEST_F(CoilHomeTest, PastJobsShowDisplayNamesCountsAndDates) {
  // Loaded before any job exists, to cover the empty list. It keeps that result; the jobs made
  // below are read by a second controller.
  PastJobsController empty(*database, *crashLogger);
  awaitTask(empty.load());
  EXPECT_TRUE(empty.jobs().isEmpty());

  const coil::Job named = makeJob(QStringLiteral("Berth 7"), QString(), QStringLiteral("Gdansk"));
  const coil::Job vessel = makeJob(QStringLiteral("Berth 8"), QStringLiteral("Ardent"));
  coils.createCoil(named.id);
  jobs.setStatus(named.id, coil::JobStatus::completed);
  jobs.setStatus(vessel.id, coil::JobStatus::completed);
  // A completion time lost: the last change dates the card instead.
  db().execute(QStringLiteral("UPDATE jobs SET completed_at = NULL, updated_at = '2024-03-07T10:00:00.000Z' "
                              "WHERE id = ?"),
               {vessel.id});
  PastJobsController list(*database, *crashLogger);
  awaitTask(list.load());
  ASSERT_EQ(list.jobs().size(), 2);
  // The two jobs are told apart by id, so the test does not rely on how the list is sorted. The
  // size check above must hold first, since front() and back() need elements.
  const coil::Job& first = list.jobs().front().id == named.id ? list.jobs().front() : list.jobs().back();
  const coil::Job& second = list.jobs().front().id == named.id ? list.jobs().back() : list.jobs().front();
  EXPECT_EQ(coil::pastJobDisplayName(first), QStringLiteral("Berth 7"));
  // The vessel wins over the job's name when there is one; "Berth 7" above is shown by name for
  // want of a vessel.
  EXPECT_EQ(coil::pastJobDisplayName(second), QStringLiteral("Ardent"));
  // This completion time came from the clock and not from a literal, so the expected date is
  // formatted from the stored value. The second job's date is fixed by the UPDATE: 2024-03-07
  // becomes 07 Mar 2024.
  EXPECT_EQ(list.subtitle(first),
            QStringLiteral("1 coil · Gdansk · Discharging · Completed ") + coil::pastJobDateText(*first.completedAt));
  EXPECT_EQ(list.subtitle(second), QStringLiteral("0 coils · Discharging · Completed 07 Mar 2024"));
  EXPECT_EQ(list.deleteQuestion(first).text,
            QStringLiteral("Berth 7 will be permanently removed, along with its 1 coil, all photos, and every "
                           "report. This can't be undone."));

  PastJobDetailController detail(*database, *crashLogger, &reports);
  ASSERT_TRUE(detail.takeArgument(QVariant::fromValue(second)));
  awaitTask(detail.load());
  EXPECT_EQ(detail.title(), QStringLiteral("Ardent"));
  QStringList labels;
  for (const auto& row : detail.summaryRows()) labels << row.label;
  // Six rows and no "Completed", because this job lost its completion time. The job with one,
  // checked further down, gets that label as an extra last row.
  EXPECT_EQ(labels, (QStringList{"Vessel", "Port", "Date", "Survey type", "Holds", "Coils"}));
  // The detail keeps the row of a missing port and fills it with a dash, whereas the list's
  // subtitle leaves the part out.
  EXPECT_EQ(detail.summaryRows()[1].value, QStringLiteral("—"));
  EXPECT_EQ(detail.summaryRows()[2].value, QStringLiteral("01 May 2024"));

  PastJobDetailController withCoil(*database, *crashLogger, &reports);
  withCoil.takeArgument(QVariant::fromValue(first));
  awaitTask(withCoil.load());
  EXPECT_EQ(withCoil.summaryRows().last().label, QStringLiteral("Completed"));
  EXPECT_EQ(withCoil.summaryRows()[5].value, QStringLiteral("1 coil"));
}

TEST_F(CoilHomeTest, AFailedPastJobDeleteBringsItBack) {
  const coil::Job job = makeJob(QStringLiteral("Berth 7"));
  jobs.setStatus(job.id, coil::JobStatus::completed);
  PastJobsController list(*database, *crashLogger);
  awaitTask(list.load());
  db().execute(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON jobs BEGIN SELECT RAISE(ABORT, 'locked'); END"));
  // Unlike the home's deleteJob(), this one returns a text on failure alone; an empty optional
  // means the job is gone.
  const auto failure = awaitTask(list.deleteJob(job));
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->startsWith(QStringLiteral("Could not delete job: ")));
  EXPECT_EQ(list.jobs().size(), 1);
  db().execute(QStringLiteral("DROP TRIGGER keep"));
  EXPECT_FALSE(awaitTask(list.deleteJob(job)).has_value());
  EXPECT_TRUE(list.jobs().isEmpty());
}

TEST_F(CoilHomeTest, AFailedReactivationEnablesTheButtonAgain) {
  const coil::Job job = makeJob(QStringLiteral("Berth 7"));
  jobs.setStatus(job.id, coil::JobStatus::completed);
  PastJobDetailController detail(*database, *crashLogger, &reports);
  // Read again from the database, since job still holds the status from before it was completed.
  detail.takeArgument(QVariant::fromValue(*jobs.getJobById(job.id)));
  // Created after setStatus(), which updates the jobs table itself and would be aborted by this
  // trigger too.
  db().execute(QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE ON jobs BEGIN SELECT RAISE(ABORT, 'locked'); END"));
  const auto failure = awaitTask(detail.reactivate());
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->startsWith(QStringLiteral("Could not reactivate job: ")));
  EXPECT_FALSE(detail.isReactivating());
  // The stored status shows that the failed attempt changed nothing, so pressing the button again
  // starts from the same state.
  EXPECT_EQ(jobs.getJobById(job.id)->status, coil::JobStatus::completed);
}

TEST_F(CoilHomeTest, ReactivatingReturnsToTheHomeOrTheFirstRoute) {
  const coil::Job job = makeJob(QStringLiteral("Berth 7"));
  jobs.setStatus(job.id, coil::JobStatus::completed);
  useHomeRoutes();
  // The home goes below the past jobs list on purpose: the stack becomes first route, home, list,
  // detail, and reactivating must drop the upper two. The home loads now, while the job is
  // completed, so its later count of one proves a reload.
  open<coil::CoilInspectionHomeScreen>(QString(routes::kCoil));
  open<coil::PastJobsScreen>(QString(routes::kCoilPastJobs));
  processEvents();
  QWidget* row = find<QWidget>("pastJobsColumnWidget")->findChild<QWidget*>(QStringLiteral("past-job-%1").arg(job.id));
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton);
  processEvents();
  ASSERT_EQ(nav().routeNames().last(), QString(routes::kCoilPastJobDetail));
  auto* detail = qobject_cast<coil::PastJobDetailScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(detail);
  auto* button = detail->findChild<QPushButton*>(QStringLiteral("reactivateButton"));
  QTest::mouseClick(button, Qt::LeftButton);
  processEvents();
  const ExpectedConfirm question{
      QStringLiteral("Reactivate this job?"),
      QStringLiteral("It will appear in your Active Jobs list and you can edit it again. Coils, photos, and prior "
                     "export history are kept."),
      QStringLiteral("Reactivate"), QStringLiteral("Cancel"), QStringLiteral("filled")};
  // Dismissing the question must leave the button usable, which the second click on it relies on.
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Dismiss));
  EXPECT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
  processEvents();
  EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), QString(routes::kCoil)}));
  auto* home = qobject_cast<coil::CoilInspectionHomeScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(home);
  EXPECT_EQ(home->findChild<QLabel*>(QStringLiteral("activeJobsHeadingLabel"))->text(),
            QStringLiteral("Active Jobs (1)"));

  // Without the home below, back to the first route.
  jobs.setStatus(job.id, coil::JobStatus::completed);
  nav().popUntil(QStringLiteral("/"));
  processEvents();
  // Opened straight above the first route, so there is no home to return to and the stack must
  // shrink to "/" alone.
  open<coil::PastJobDetailScreen>(QString(routes::kCoilPastJobDetail), QVariant::fromValue(*jobs.getJobById(job.id)));
  processEvents();
  QTest::mouseClick(find<QPushButton>("reactivateButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
  processEvents();
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
}

TEST_F(CoilHomeTest, ThePastJobsListShowsItsEmptyStateAndDetailItsJob) {
  useHomeRoutes();
  open<coil::PastJobsScreen>(QString(routes::kCoilPastJobs));
  processEvents();
  EXPECT_EQ(find<QStackedWidget>("pastJobsPagesStackedWidget")->currentWidget(), find<QWidget>("emptyStateWidget"));
  EXPECT_EQ(find<QLabel>("emptyTitleLabel")->text(), QStringLiteral("No completed jobs yet"));

  // An int is no Job, so the detail has nothing to show and falls back to its not-found text.
  open<coil::PastJobDetailScreen>(QString(routes::kCoilPastJobDetail), QVariant(5));
  processEvents();
  EXPECT_TRUE(find<QLabel>("jobNotFoundLabel")->isVisible());

  const coil::Job job = makeJob(QStringLiteral("Berth 7"), QStringLiteral("Ardent"));
  jobs.setStatus(job.id, coil::JobStatus::completed);
  open<coil::PastJobDetailScreen>(QString(routes::kCoilPastJobDetail), QVariant::fromValue(*jobs.getJobById(job.id)));
  processEvents();
  EXPECT_EQ(find<QLabel>("coilsValueLabel")->text(), QStringLiteral("0 coils"));
  auto* reports = find<PastExportsList>("pastExportsList");
  ASSERT_TRUE(reports);
  // The list is embedded in the detail screen and bound to this module's type. Having no error
  // shows that it could read the reports of a job that was never exported.
  EXPECT_EQ(reports->config().moduleType, QStringLiteral("steel_coil"));
  EXPECT_TRUE(reports->config().embedded);
  EXPECT_FALSE(reports->error().has_value());
}

// Pictures for a person to look at: with TW_SCREENSHOT_DIR set, the home with
// two active jobs, the past jobs list and one past job at 1280 x 820 and
// 1000 x 700.
TEST_F(CoilHomeTest, Screenshots) {
  // Skipped before any job is created, so an ordinary run spends no time on pictures.
  if (qEnvironmentVariable("TW_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  const coil::Job first = makeJob(QStringLiteral("Berth 7"), QStringLiteral("Ardent"), QStringLiteral("Gdansk"));
  coils.createCoil(first.id);
  // Without vessel, port or coils, this card shows the shortest subtitle next to the full one of
  // Berth 7.
  makeJob(QStringLiteral("Berth 9"));
  const coil::Job done = makeJob(QStringLiteral("Berth 8"), QStringLiteral("Lark"), QStringLiteral("Antwerp"));
  coils.createCoil(done.id);
  jobs.setStatus(done.id, coil::JobStatus::completed);
  useHomeRoutes();
  open<coil::CoilInspectionHomeScreen>(QString(routes::kCoil));
  processEvents(10);
  saveScreenShots(shell.get(), QStringLiteral("coil_home"));
  open<coil::PastJobsScreen>(QString(routes::kCoilPastJobs));
  processEvents(10);
  saveScreenShots(shell.get(), QStringLiteral("coil_past_jobs"));
  open<coil::PastJobDetailScreen>(QString(routes::kCoilPastJobDetail), QVariant::fromValue(*jobs.getJobById(done.id)));
  processEvents(10);
  saveScreenShots(shell.get(), QStringLiteral("coil_past_job_detail"));
}

}  // namespace
}  // namespace tw::test
