// The draft survey home over a real database, sync state and sync engine
// against the sync server double: the list's texts, the merged-changes
// banner, pull to refresh with sync off and on, swipe to delete and a failing
// delete, the sign-in gate of create and copy, copying, the job card's reload
// marker, the load error with Retry and the order of overlapping loads.

#include "../sync/sync_devices.h"
#include "core/async/tasks.h"
#include "core/guide/module_guide.h"
#include "core/utils/time_stamps.h"
#include "input_support.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_create_job_controller.h"
#include "modules/draft_survey/screens/ds_create_job_screen.h"
#include "modules/draft_survey/screens/ds_home_controller.h"
#include "modules/draft_survey/screens/ds_home_screen.h"
#include "modules/draft_survey/screens/ds_job_card_controller.h"
#include "modules/draft_survey/screens/ds_job_card_screen.h"
#include "modules/draft_survey/widgets/ds_job_sheets.h"
#include "modules/draft_survey/widgets/ds_merged_changes_banner.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/port_field.h"
#include "shared/widgets/sync_indicators.h"
#include "shell/gestures.h"
#include "shell/kit_dialog.h"
#include "shell/notice_area.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

namespace tw::test {
namespace {

using namespace std::chrono_literals;

class DsHomeTest : public TwoDevicesTest, protected ScreenFixture {
 protected:
  // The log is initialised before any screen exists, because services() hands out a plain pointer
  // to it and crashLogText() reads its files back.
  void SetUp() override {
    laptop = device(QStringLiteral("Laptop"));
    crashLogger = std::make_unique<CrashLogger>(env.scratchDir() + QStringLiteral("/logs"));
    awaitTask(crashLogger->init());
  }
  // The shell goes first, while the laptop and the crash log still exist: the controllers of its
  // screens hold plain pointers to both. Events still queued then run before the fixture's members
  // are destroyed.
  void TearDown() override {
    shell.reset();
    processEvents();
  }

  // The controller gets pointers into the device, so `d` has to outlive it. Sign-in, user id and
  // documents folder are asked of the device at each call, so a sign-in after the home was opened
  // counts. An empty `reader` leaves the controller to read the jobs from the database itself.
  DsHomeController::Services services(SyncDevice& d) {
    DsHomeController::Services s;
    s.database = &d.app;
    s.identity = &d.identity;
    s.engine = &d.engine;
    s.state = &d.state;
    s.crashLogger = crashLogger.get();
    s.signedIn = [&d] { return d.auth.isSignedIn(); };
    s.userId = [&d] { return d.auth.signedInUserId(); };
    s.documentsRoot = [&d] { return d.docs; };
    s.reader = reader;
    return s;
  }

  // The home on its route over the hub, with stand-ins for the screens it opens.
  DsHomeScreen* openHome() {
    RouteTable t = pagesTable({QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/draft-survey/new"),
                               QStringLiteral("/draft-survey/past-jobs"), QStringLiteral("/guide")});
    // The job is recorded each time the route builds its page, before that page exists. The size
    // of `opened` is therefore the number of times a card was opened, reloads included, and each
    // entry is the job exactly as the home passed it.
    t.add(routes::kDraftSurveyJob, [this](const RouteContext& ctx) -> QWidget* {
      opened.push_back(ctx.arguments.value<DsJob>());
      if (realPages) return new DsJobCardScreen(new DsJobCardController(cardServices()));
      return namedPage(ctx);
    });
    // Read while the table is built, so `realPages` has to be set before openHome(). The real form
    // takes the place of the plain page named for the same route above; the job route asks the
    // flag at each push instead.
    if (realPages) {
      t.add(routes::kDraftSurveyNew, [this](const RouteContext&) {
        return new DsCreateJobScreen(new DsCreateJobController(laptop->app, edits.clock));
      });
    }
    t.add(routes::kDraftSurvey, [this](const RouteContext&) {
      DsHomeFlows flows;
      flows.importJob = [this](QPointer<QWidget>) -> QCoro::Task<> {
        ++imports;
        co_return;
      };
      flows.exportJob = [this](QWidget*, long long jobId) -> QCoro::Task<> {
        exported.push_back(jobId);
        co_return;
      };
      // With `programSheets` set the flow keeps its default, which shows the real actions sheet.
      // Otherwise the sheet is skipped and `choice` is returned at once; left unset, it reports
      // that nothing was chosen.
      if (!programSheets) {
        flows.jobActions = [this](QWidget*, DsJob) -> QCoro::Task<std::optional<DsHomeJobChoice>> { co_return choice; };
      }
      // The id is noted before the sheet opens, so a test can tell that the flow was called apart
      // from what the sheet shows.
      flows.syncSheet = [this](QWidget* screen, DsJob job) {
        syncSheets.push_back(job.id);
        // The program's sheet on this device's state.
        runAndForget(showDsSyncSheet(screen, job, laptop->state, [this]() { return laptop->engine.syncNow(); }));
      };
      return new DsHomeScreen(new DsHomeController(services(*laptop)), flows);
    });
    // The routes have to be in place before the home is opened. The events run afterwards let the
    // first load fill the widgets, which is why tests can check the list straight after
    // openHome().
    useRoutes(std::move(t));
    auto* home = open<DsHomeScreen>(routes::kDraftSurvey);
    processEvents();
    return home;
  }

  // The job card on this device's database, sync state, open jobs and engine.
  DsJobCardServices cardServices() {
    // The card shares the sync state and the open jobs with the laptop's sync engine. That link is
    // what makes a pulled change wait while the card is open, so separate objects here would break
    // the reload test that starts from Create Job.
    DsJobCardServices s;
    s.database = &laptop->app;
    s.identity = &laptop->identity;
    s.syncState = &laptop->state;
    s.openJobs = &laptop->open;
    s.signedIn = [this] { return laptop->auth.isSignedIn(); };
    s.signedInUserId = [this] { return laptop->auth.signedInUserId(); };
    s.syncNow = [this] { return laptop->engine.syncNow(); };
    s.syncJob = [this](long long jobId) { return laptop->engine.syncJob(jobId); };
    return s;
  }
  // With TW_SCREENSHOT_DIR set, the window as it is now at both sizes.
  void shot(const QString& name) { saveScreenShots(shell.get(), name); }
  // The texts of the header card of the job card on top.
  QStringList cardHeader() const {
    // An empty list is returned when there is no route or the top one is not a real job card.
    // Tests can therefore poll this while pages are still changing.
    QStringList lines;
    QWidget* top = nav().currentRoute() ? nav().currentRoute()->widget() : nullptr;
    if (!qobject_cast<DsJobCardScreen*>(top)) return lines;
    // isVisibleTo() leaves out header lines the card itself has hidden, and does not depend on the
    // window being on screen.
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->objectName().startsWith(QStringLiteral("headerLine")) && label->isVisibleTo(top))
        lines << label->text();
    return lines;
  }

  long long addJob(const QString& name, const QString& vessel = QStringLiteral("MV Star"),
                   const QString& port = QStringLiteral("Santos"), DsOperation operation = DsOperation::loading) {
    // The clock moves on before each job, so every job has a later time than the one before it.
    // The newest-first order of the list rests on this; with equal times it would not be settled.
    edits.tick();
    DsJobHeader header{name, vessel, port, QDate(2025, 3, 1), operation};
    return laptop->jobs().createJob(header, QString(), QString(), QString()).id;
  }
  QString route() const { return nav().currentRoute() ? nav().currentRoute()->name() : QString(); }
  // The titles come in the order of the widget tree, so comparing the list checks the order of the
  // cards as well as their names.
  QStringList cardTitles() const {
    QStringList titles;
    for (JobListTile* tile : find<QWidget>("jobsWidget")->findChildren<JobListTile*>(QStringLiteral("jobTile"))) {
      if (tile->parentWidget() && tile->parentWidget()->parentWidget()) titles << tile->titleLabel()->text();
    }
    return titles;
  }
  // Finds the first tile with exactly this title, or null when there is none. The tests look the
  // tile up again at each step instead of keeping the pointer across a reload of the list.
  JobListTile* card(const QString& name) const {
    for (JobListTile* tile : find<QWidget>("jobsWidget")->findChildren<JobListTile*>(QStringLiteral("jobTile")))
      if (tile->titleLabel()->text() == name) return tile;
    return nullptr;
  }
  // Counts the rows of the table itself, completed jobs included, so a test can tell a job that
  // was really deleted or never created from one the list merely does not show.
  long long jobCount() { return laptop->count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs")); }
  // Joins the text of all log files, so a search does not depend on which file an error was
  // written to.
  QString crashLogText() {
    QString text;
    for (const LogFileEntry& entry : awaitTask(crashLogger->listLogs()))
      text += awaitTask(crashLogger->readLog(entry.name));
    return text;
  }

  std::unique_ptr<SyncDevice> laptop;
  std::unique_ptr<CrashLogger> crashLogger;
  // Replaces the home's read of the database when set. It serves to make loads fail or finish out
  // of order.
  DsHomeController::Reader reader;
  // What the user is taken to have picked in the job actions sheet.
  std::optional<DsHomeJobChoice> choice;
  bool programSheets = false;  // the job actions sheet itself instead of `choice`
  bool realPages = false;      // the new job form and the job card themselves
  std::vector<DsJob> opened;
  std::vector<long long> exported;
  std::vector<long long> syncSheets;
  int imports = 0;
};

// The parts are joined as vessel, operation, port. The operation is always there, and a missing
// value and an empty text are both left out: an empty vessel with the port Santos gives "Loading -
// Santos", with no leading dash.
TEST(DsHomeTexts, SubtitlesLeaveOutBlankVesselAndPort) {
  struct Case {
    std::optional<QString> vessel;
    std::optional<QString> port;
    DsOperation operation;
    const char* expected;
  } cases[] = {
      {std::nullopt, std::nullopt, DsOperation::loading, "Loading"},
      {std::nullopt, std::nullopt, DsOperation::discharge, "Discharge"},
      {QStringLiteral("MV Star"), std::nullopt, DsOperation::loading, "MV Star - Loading"},
      {QStringLiteral("MV Star"), QStringLiteral("Santos"), DsOperation::discharge, "MV Star - Discharge - Santos"},
      {QString(), QStringLiteral("Santos"), DsOperation::loading, "Loading - Santos"},
  };
  for (const Case& c : cases) {
    DsJob job;
    job.vessel = c.vessel;
    job.port = c.port;
    job.operation = c.operation;
    EXPECT_EQ(DsHomeController::jobSubtitle(job), QString::fromUtf8(c.expected));
  }
}

// The sentence names the jobs and counts them, but not the device the edits came from: "Desk" is
// in the notices and in none of the expected texts.
TEST(DsHomeTexts, MergedChangesSentence) {
  EXPECT_EQ(DsMergedChangesBanner::sentence({{QStringLiteral("Desk"), 4, QStringLiteral("Alpha")}}),
            QStringLiteral("Changes merged on 1 job — Alpha. Both devices had edits; everything is in the entry "
                           "history."));
  // The "%1" in the second name has to come out as typed. If the names were put in before a
  // further QString::arg() call, that call would take it for a placeholder.
  EXPECT_EQ(DsMergedChangesBanner::sentence(
                {{std::nullopt, 4, QStringLiteral("Alpha")}, {QStringLiteral("Desk"), 9, QStringLiteral("Beta %1")}}),
            QStringLiteral("Changes merged on 2 jobs — Alpha, Beta %1. Both devices had edits; everything is in the "
                           "entry history."));
  // Jobs deleted here and kept because another device changed them afterwards.
  const auto kept = ConflictNotice::Kind::keptAfterDelete;
  EXPECT_EQ(DsMergedChangesBanner::sentence({{QStringLiteral("Desk"), 5, QStringLiteral("Gamma"), kept}}),
            QStringLiteral("Delete undone on 1 job — Gamma. It was changed on another device and kept."));
  // The two kinds are mixed on purpose. Merged jobs come first although a kept one heads the list,
  // each kind has its own count (1 merged, 2 kept), and two kept jobs turn "It was" into "They
  // were". Within a kind the order of the notices stays.
  EXPECT_EQ(DsMergedChangesBanner::sentence({{QStringLiteral("Desk"), 5, QStringLiteral("Gamma"), kept},
                                             {std::nullopt, 4, QStringLiteral("Alpha")},
                                             {std::nullopt, 6, QStringLiteral("Delta"), kept}}),
            QStringLiteral("Changes merged on 1 job — Alpha. Both devices had edits; everything is in the entry "
                           "history. Delete undone on 2 jobs — Gamma, Delta. They were changed on another device and "
                           "kept."));
}

TEST_F(DsHomeTest, NoActiveJobsShowsTheEmptyCardAndTheCompletedCount) {
  const long long done = addJob(QStringLiteral("Done"));
  // A completed job leaves the active list and counts only in the completed figure, so the heading
  // says 0 and the count says 1.
  laptop->jobs().completeJob(done);
  openHome();
  EXPECT_EQ(find<QLabel>("activeJobsHeadingLabel")->text(), QStringLiteral("Active Jobs (0)"));
  EXPECT_EQ(find<QLabel>("noJobsLabel")->text(),
            QStringLiteral("No active jobs.\nTap \"Create New Job\" to start one."));
  EXPECT_EQ(find<QLabel>("completedCountLabel")->text(), QStringLiteral("1"));
  EXPECT_TRUE(find<QPushButton>("createJobButton")->isVisible());
}

TEST_F(DsHomeTest, CardsShowNameSecondLineAndGlyphNewestFirst) {
  // The name holds markup on purpose: the title label has to show "<b>" as typed, which the check
  // for plain text below secures. Without vessel and port the second line is the operation alone.
  addJob(QStringLiteral("First <b>"), QString(), QString(), DsOperation::discharge);
  addJob(QStringLiteral("Second"), QStringLiteral("MV Star"), QString());
  openHome();
  EXPECT_EQ(find<QLabel>("activeJobsHeadingLabel")->text(), QStringLiteral("Active Jobs (2)"));
  EXPECT_EQ(cardTitles(), (QStringList{QStringLiteral("Second"), QStringLiteral("First <b>")}));
  EXPECT_EQ(card(QStringLiteral("First <b>"))->titleLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(card(QStringLiteral("First <b>"))->subtitleLabel()->fullText(), QStringLiteral("Discharge"));
  EXPECT_EQ(card(QStringLiteral("Second"))->subtitleLabel()->fullText(), QStringLiteral("MV Star - Loading"));
  auto* glyph = card(QStringLiteral("Second"))->findChild<SyncGlyph*>(QStringLiteral("jobSyncGlyph"));
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->icon()->glyphSize(), 18);
}

TEST_F(DsHomeTest, BannerShowsMergedChangesAndOkAcknowledges) {
  openHome();
  auto* banner = find<DsMergedChangesBanner>("mergedChangesBannerFrame");
  ASSERT_TRUE(banner);
  EXPECT_FALSE(banner->isVisible());
  // No events are run between this and the next check, so the banner has to follow the sync state
  // directly and not wait for a reload of the list.
  laptop->state.addConflictNotice({QStringLiteral("Desk"), 3, QStringLiteral("Alpha")});
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->text(), DsMergedChangesBanner::sentence(laptop->state.conflictNotices()));
  QTest::mouseClick(find<QPushButton>("acknowledgeMergeButton"), Qt::LeftButton);
  // OK has to empty the notices in the sync state. Hiding only the banner would let the same
  // notices come back the next time it is filled.
  EXPECT_TRUE(laptop->state.conflictNotices().empty());
  EXPECT_FALSE(banner->isVisible());
}

// Being signed in does not turn sync on: the phase is still disabled. The pull must then pick up
// the job added after the first load without sending the server a single request.
TEST_F(DsHomeTest, PullWithSyncOffOnlyReloads) {
  laptop->signIn();
  DsHomeController home(services(*laptop));
  awaitTask(home.load());
  addJob(QStringLiteral("Later"));
  ASSERT_EQ(laptop->state.phase(), SyncPhase::disabled);
  awaitTask(home.pullToRefresh());
  ASSERT_EQ(home.jobs().size(), 1u);
  EXPECT_TRUE(server.requests().empty());
}

// The desk's job is on the server but not yet on the laptop, so the first load finds nothing. The
// list is checked as soon as the pull's task ends, so that task has to cover both the sync cycle
// and the reload after it.
TEST_F(DsHomeTest, PullWithSyncOnWaitsForTheCycle) {
  laptop->join();
  auto desk = device(QStringLiteral("Desk"));
  desk->join();
  desk->createJob(QStringLiteral("From the desk"), QStringLiteral("Alpha"));
  desk->sync();
  DsHomeController home(services(*laptop));
  awaitTask(home.load());
  EXPECT_TRUE(home.jobs().empty());
  awaitTask(home.pullToRefresh());
  ASSERT_EQ(home.jobs().size(), 1u);
  EXPECT_EQ(home.jobs()[0].name, QStringLiteral("From the desk"));
}

TEST_F(DsHomeTest, SwipeAnsweredCancelKeepsTheCardAndDeleteRemovesIt) {
  addJob(QStringLiteral("Keep"));
  addJob(QStringLiteral("Bulk Star"));
  openHome();
  // Cancelling and dismissing the question are separate answers, and both have to leave the two
  // cards in place. trigger() sets off the swipe's action without playing the drag.
  for (ConfirmAnswer answer : {ConfirmAnswer::Cancel, ConfirmAnswer::Dismiss}) {
    card(QStringLiteral("Bulk Star"))->findChild<SwipeToAct*>()->trigger();
    processEvents();
    ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job Bulk Star?"),
                               QStringLiteral("This deletes the job with all its surveys, deductions, and photos. This "
                                              "cannot be undone."),
                               QStringLiteral("Delete")},
                              answer));
    processEvents();
    EXPECT_EQ(cardTitles().size(), 2);
  }
  card(QStringLiteral("Bulk Star"))->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job Bulk Star?"),
                             QStringLiteral("This deletes the job with all its surveys, deductions, and photos. This "
                                            "cannot be undone."),
                             QStringLiteral("Delete")},
                            ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return cardTitles() == QStringList{QStringLiteral("Keep")}; }));
  EXPECT_EQ(noticeText(), QStringLiteral("Job \"Bulk Star\" deleted"));
  EXPECT_EQ(shell->notices().currentNotice()->duration, kNoticeDuration) << "never shorter than the default";
  // One row left shows that the job went from the database and not only from the list.
  EXPECT_EQ(jobCount(), 1);
}

TEST_F(DsHomeTest, FailingDeleteBringsTheCardBackAndReachesTheCrashLog) {
  addJob(QStringLiteral("Stuck"));
  // The trigger makes SQLite abort any delete from the jobs table, so the row stays and its
  // message becomes the text to look for in the crash log.
  laptop->db().execute(
      QStringLiteral("CREATE TRIGGER fail_delete BEFORE DELETE ON jobs BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  openHome();
  card(QStringLiteral("Stuck"))->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job Stuck?"),
                             QStringLiteral("This deletes the job with all its surveys, deductions, and photos. This "
                                            "cannot be undone."),
                             QStringLiteral("Delete")},
                            ConfirmAnswer::Confirm));
  // Waiting for the log entry first matters: before the delete has failed, the checks below could
  // pass or fail merely because nothing had been settled yet.
  ASSERT_TRUE(waitUntil([&] { return crashLogText().contains(QStringLiteral("disk full")); }));
  processEvents();
  EXPECT_EQ(cardTitles(), QStringList{QStringLiteral("Stuck")});
  EXPECT_EQ(noticeText(), std::nullopt);
}

TEST_F(DsHomeTest, CreateAndCopySignedOutPushSignInAndCreateNothing) {
  addJob(QStringLiteral("Source"));
  openHome();
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(route(), QStringLiteral("/login"));
  // The sign-in page is closed without a result, which counts as not signed in: the form does not
  // follow.
  nav().pop();
  processEvents();
  choice = DsHomeJobChoice::copy;
  LongPress* press = card(QStringLiteral("Source"))->findChild<LongPress*>();
  ASSERT_TRUE(press);
  press->trigger();
  processEvents();
  EXPECT_EQ(route(), QStringLiteral("/login"));
  // Still only the source job, so the sign-in is asked for before the copy is written and not
  // after.
  EXPECT_EQ(jobCount(), 1);
  EXPECT_TRUE(opened.empty());
}

// Signed out, "Create New Job" opens the sign-in; once signed in the new job
// form is on top.
TEST_F(DsHomeTest, CreateSignedOutOpensTheFormOnceSignedIn) {
  openHome();
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(route(), QStringLiteral("/login"));
  // The page's result alone carries the flow on here; the laptop's own sign-in state is not
  // changed by the test.
  nav().pop(QVariant(true));
  ASSERT_TRUE(waitUntil([&] { return route() == routes::kDraftSurveyNew; }));
  // The form lies directly on the home. The sign-in page must not stay between them, or going back
  // from the form would lead to it.
  EXPECT_EQ(nav().routeNames(), (QStringList{QStringLiteral("/"), routes::kDraftSurvey, routes::kDraftSurveyNew}));
}

// Back on the home from a job card: the job's tile has the focus (not "Past
// Jobs & Reports" below the list) and Enter opens the same job again.
TEST_F(DsHomeTest, BackFromAJobCardItsTileHasTheFocusAndEnterOpensItAgain) {
  // Beta is newer and so stands first in the list. Focus on Alpha after the return then shows that
  // the opened job was remembered, and not just the first tile chosen.
  addJob(QStringLiteral("Alpha"));
  addJob(QStringLiteral("Beta"));
  openHome();
  // Key presses and the focus widget depend on the window being active, so this comes before the
  // first setFocus().
  activeWindowOf(shell.get());
  card(QStringLiteral("Alpha"))->setFocus(Qt::TabFocusReason);
  pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return route() == routes::kDraftSurveyJob; }));
  pressOnWindow(shell.get(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return route() == routes::kDraftSurvey; }));
  processEvents();
  // The tile is looked up on each try, so the check also holds if the reload on return replaces
  // the tiles.
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == card(QStringLiteral("Alpha")); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
  pressOnWindow(shell.get(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return route() == routes::kDraftSurveyJob; }));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].name, QStringLiteral("Alpha"));
  EXPECT_EQ(opened[1].name, QStringLiteral("Alpha"));
}

TEST_F(DsHomeTest, CopySignedInOpensTheCopyWithItsNotice) {
  laptop->signIn();
  const long long source = addJob(QStringLiteral("Source"));
  openHome();
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(route(), QStringLiteral("/draft-survey/new"));
  nav().pop();
  processEvents();
  choice = DsHomeJobChoice::copy;
  card(QStringLiteral("Source"))->findChild<LongPress*>()->trigger();
  ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(route(), QStringLiteral("/draft-survey/job"));
  // The card has to open on the new job; with the source's id the user would be editing the
  // original.
  EXPECT_NE(opened[0].id, source);
  EXPECT_EQ(noticeText(), QStringLiteral("Copied - review dates and figures"));
  EXPECT_EQ(shell->notices().currentNotice()->duration, kNoticeDuration) << "never shorter than the default";
  nav().pop();
  // The source and its copy: coming back from the card reloads the list.
  ASSERT_TRUE(waitUntil([&] { return cardTitles().size() == 2; }));
}

TEST_F(DsHomeTest, ExportAndSyncSheetGetTheJob) {
  const long long id = addJob(QStringLiteral("Out"));
  openHome();
  choice = DsHomeJobChoice::exportJob;
  card(QStringLiteral("Out"))->findChild<LongPress*>()->trigger();
  ASSERT_TRUE(waitUntil([&] { return !exported.empty(); }));
  EXPECT_EQ(exported, std::vector<long long>{id});
  QTest::mouseClick(find<QPushButton>("importJobButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return imports == 1; }));
}

TEST_F(DsHomeTest, AClickOnTheSyncGlyphOpensTheSheetAndNotTheJob) {
  // The device joins and syncs so that the job has a sync status to show; the click below needs a
  // visible glyph.
  laptop->join();
  const long long id = addJob(QStringLiteral("Synced one"));
  laptop->sync();
  openHome();
  auto* glyph = card(QStringLiteral("Synced one"))->findChild<SyncGlyph*>(QStringLiteral("jobSyncGlyph"));
  ASSERT_TRUE(glyph);
  ASSERT_TRUE(glyph->isShown());
  QTest::mouseClick(glyph, Qt::LeftButton, {}, QPoint(5, 5));
  processEvents();
  EXPECT_EQ(syncSheets, std::vector<long long>{id});
  auto* sheet = topDialog<BottomSheet>(nav());
  ASSERT_TRUE(sheet);
  // The sheet is headed by the vessel, not by the job name "Synced one".
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("MV Star"));
  EXPECT_TRUE(opened.empty()) << "the job's card was pushed too";
  // Start page, home and sheet make three. A fourth entry would mean that the click also went
  // through to the card beneath the glyph.
  EXPECT_EQ(nav().routeNames().size(), 3) << nav().routeNames().join(QLatin1Char(' ')).toStdString();
  shot(QStringLiteral("ds_home_glyph_sheet"));
  QTest::keyClick(sheet, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return route() == routes::kDraftSurvey; }));
  EXPECT_TRUE(opened.empty());

  // A click on the card beside the glyph still opens the job.
  QTest::mouseClick(card(QStringLiteral("Synced one")), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(route(), QStringLiteral("/draft-survey/job"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].id, id);
  EXPECT_EQ(syncSheets.size(), 1u);
}

TEST_F(DsHomeTest, ReloadMarkerWhileTheUpdateWaitsShowsTheNotice) {
  const long long id = addJob(QStringLiteral("Open"));
  // The update is queued by hand and stays pending, so the home finds it still waiting when the
  // card closes with the reload marker. It then shows the notice and does not open the job again
  // with old data.
  laptop->state.queueUpdate({id, QStringLiteral("Desk")});
  openHome();
  QTest::mouseClick(card(QStringLiteral("Open")), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(route(), QStringLiteral("/draft-survey/job"));
  nav().currentRoute()->close(QStringLiteral("ds-job-card-reload"));
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't reload — will try again shortly"));
  EXPECT_EQ(shell->notices().currentNotice()->duration, 4s);
  EXPECT_EQ(route(), QStringLiteral("/draft-survey"));
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(DsHomeTest, ReloadMarkerOnceAppliedReopensTheJobReadAgain) {
  const long long id = addJob(QStringLiteral("Open"));
  openHome();
  QTest::mouseClick(card(QStringLiteral("Open")), Qt::LeftButton);
  processEvents();
  // The job is renamed in the database behind the open card, with no update pending. The second
  // entry in `opened` can carry the new name only if the home reads the job again instead of
  // reusing the one it passed before.
  laptop->rename(id, QStringLiteral("Renamed"));
  nav().currentRoute()->close(QStringLiteral("ds-job-card-reload"));
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1].name, QStringLiteral("Renamed"));
  EXPECT_EQ(route(), QStringLiteral("/draft-survey/job"));
  EXPECT_EQ(noticeText(), std::nullopt);
  // Any other result means nothing.
  nav().currentRoute()->close(QStringLiteral("saved"));
  processEvents();
  EXPECT_EQ(opened.size(), 2u);
}

// A copy's card is followed as one opened from the list: its reload opens
// the copy again, and a second reload of the reopened card is answered too.
TEST_F(DsHomeTest, ReloadMarkerOnTheCardOfACopyReopensTheCopy) {
  laptop->signIn();
  addJob(QStringLiteral("Source"));
  openHome();
  choice = DsHomeJobChoice::copy;
  card(QStringLiteral("Source"))->findChild<LongPress*>()->trigger();
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  const long long copy = opened[0].id;
  // The first round closes the card opened by the copy, the second the card opened by the first
  // reload. Both have to be followed by the home, so the chain must not end after one reopening.
  for (const char* name : {"Copy renamed", "Copy renamed again"}) {
    laptop->rename(copy, QString::fromLatin1(name));
    const size_t before = opened.size();
    nav().currentRoute()->close(QStringLiteral("ds-job-card-reload"));
    ASSERT_TRUE(waitUntil([&] { return opened.size() == before + 1; })) << name;
    EXPECT_EQ(opened.back().id, copy);
    EXPECT_EQ(opened.back().name, QString::fromLatin1(name));
    EXPECT_EQ(route(), QStringLiteral("/draft-survey/job"));
  }
  nav().pop();
  ASSERT_TRUE(waitUntil([&] { return cardTitles().contains(QStringLiteral("Copy renamed again")); }));
}

// The road from "Create Job" to the card: the new job is uploaded, changed on
// another computer and pulled while its card is open; the card's "Reload"
// opens the job again with the change, and back on the home the list has it.
TEST_F(DsHomeTest, ReloadOnTheCardReachedFromCreateJobReopensTheUpdatedJob) {
  laptop->join();
  auto desk = device(QStringLiteral("Desk"));
  desk->join();
  // New jobs take the owner from the program's reader of the signed-in user.
  setSignedInUserIdReader([this] { return laptop->auth.signedInUserId(); });
  // The reader captures this fixture. Clearing it in a destructor also covers the early return of
  // a failed ASSERT, after which later tests would otherwise call into a destroyed object.
  struct ReaderReset {
    ~ReaderReset() { setSignedInUserIdReader(nullptr); }
  } readerReset;
  realPages = true;
  openHome();

  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return route() == routes::kDraftSurveyNew; }));
  QWidget* form = nav().currentRoute()->widget();
  QTest::keyClicks(findIn<QLineEdit>(form, "nameLineEdit"), QStringLiteral("Santos soya"));
  QTest::keyClicks(findIn<QLineEdit>(form, "vesselLineEdit"), QStringLiteral("MV Star"));
  QTest::keyClicks(form->findChild<PortField*>()->lineEdit(), QStringLiteral("Santos"));
  QTest::mouseClick(findIn<QPushButton>(form, "createJobButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return route() == routes::kDraftSurveyJob; }));
  // The card has taken the place of the form, so going back from it leads to the home and not to a
  // form already used.
  EXPECT_EQ(nav().routeNames(),
            (QStringList{QStringLiteral("/"), QString(routes::kDraftSurvey), QString(routes::kDraftSurveyJob)}));
  ASSERT_EQ(opened.size(), 1u);
  const long long id = opened[0].id;
  ASSERT_TRUE(waitUntil([&] { return cardHeader().contains(QStringLiteral("Santos")); }))
      << cardHeader().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(laptop->open.isOpen(id));

  // Uploaded, its port changed on the desk, and pulled while the card is open.
  laptop->sync();
  desk->sync();
  // Job ids are local to each database, so the job is matched on the desk through its uuid.
  const std::optional<long long> onDesk = desk->idOf(laptop->uuidOf(id));
  ASSERT_TRUE(onDesk);
  const std::optional<DsJob> deskJob = desk->jobs().jobById(*onDesk);
  ASSERT_TRUE(deskJob);
  edits.tick();
  // updateJob() takes a whole header, so name, vessel, date and operation are passed back as they
  // were and only the port changes from Santos to Rouen.
  desk->jobs().updateJob(*onDesk, {deskJob->name, deskJob->vessel.value_or(QString()), QStringLiteral("Rouen"),
                                   localDateTime(deskJob->date).date(), deskJob->operation});
  desk->sync();
  laptop->sync();
  // The laptop has pulled the change but not applied it: the update is pending and the card still
  // shows the old port.
  ASSERT_EQ(laptop->state.pendingUpdates().count(id), 1u) << "held back while the card is open";
  EXPECT_TRUE(cardHeader().contains(QStringLiteral("Santos")));

  QWidget* cardPage = nav().currentRoute()->widget();
  auto* reload = findIn<QPushButton>(cardPage, "reloadButton");
  ASSERT_TRUE(reload);
  shot(QStringLiteral("ds_created_card_update_waits"));
  ASSERT_TRUE(reload->isVisible());
  QTest::mouseClick(reload, Qt::LeftButton);

  // The job opens again, read afresh with the change applied.
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 2 && route() == routes::kDraftSurveyJob; }))
      << noticeText().value_or(QString()).toStdString();
  EXPECT_EQ(opened[1].id, id);
  EXPECT_EQ(opened[1].port, QStringLiteral("Rouen"));
  ASSERT_TRUE(waitUntil([&] { return cardHeader().contains(QStringLiteral("Rouen")); }))
      << cardHeader().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(cardHeader().contains(QStringLiteral("Santos")));
  EXPECT_TRUE(laptop->state.pendingUpdates().empty());
  EXPECT_TRUE(laptop->open.isOpen(id));
  EXPECT_EQ(noticeText(), std::nullopt);
  shot(QStringLiteral("ds_created_card_reloaded"));

  // Back on the home, the list shows the change too.
  QTest::mouseClick(findIn<QToolButton>(nav().currentRoute()->widget(), "backButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return route() == routes::kDraftSurvey; }));
  ASSERT_TRUE(waitUntil([&] {
    // The tile can be missing while the list is being filled, so null counts as not yet there.
    JobListTile* tile = card(QStringLiteral("Santos soya"));
    return tile && tile->subtitleLabel()->fullText() == QStringLiteral("MV Star - Loading - Rouen");
  }));
  shot(QStringLiteral("ds_home_after_reload"));
  // Waited for, as the job may be given up only some time after the route has changed.
  EXPECT_TRUE(waitUntil([&] { return !laptop->open.isOpen(id); })) << "the closed card left the job";
}

TEST_F(DsHomeTest, LoadErrorReplacesTheBodyUntilRetrySucceeds) {
  addJob(QStringLiteral("Back"));
  // The counter is tested before it is lowered: the load on opening sees 2 and fails, the first
  // Retry sees 1 and fails, the second sees 0 and reads the jobs.
  int failures = 2;
  reader = [this, &failures]() -> QCoro::Task<DsHomeSnapshot> {
    if (failures-- > 0) throw std::runtime_error("database is locked");
    DsHomeSnapshot s;
    s.activeJobs = laptop->jobs().listActiveJobs();
    co_return s;
  };
  openHome();
  EXPECT_FALSE(find<QPushButton>("createJobButton")->isVisible());
  EXPECT_FALSE(find<QPushButton>("importJobButton")->isVisible());
  auto* panel = find<QWidget>("homePagesStackedWidget")->findChild<LoadErrorPanel*>();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  // The button is looked up at each call. A failed ASSERT in here leaves only the lambda, not the
  // test.
  auto retry = [this]() {
    auto* button = find<QWidget>("homePagesStackedWidget")->findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    processEvents();
  };
  retry();
  EXPECT_FALSE(find<QPushButton>("createJobButton")->isVisible());
  retry();
  EXPECT_TRUE(find<QPushButton>("createJobButton")->isVisible());
  EXPECT_EQ(cardTitles(), QStringList{QStringLiteral("Back")});
}

// The completed count carries the number of the load that produced it. Load 1 is held back, load 2
// finishes and gives 2; when load 1 ends later, its 1 must be dropped.
TEST_F(DsHomeTest, OnlyTheNewestStartedLoadApplies) {
  bool slowReleased = false;
  bool slowFinished = false;
  int calls = 0;
  reader = [&]() -> QCoro::Task<DsHomeSnapshot> {
    const int call = ++calls;
    DsHomeSnapshot s;
    s.completedCount = call;
    if (call == 1) {
      while (!slowReleased) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    // Turns true once the first load is past its wait, and stays true whatever later calls do.
    slowFinished = call == 1 || slowFinished;
    co_return s;
  };
  DsHomeController home(services(*laptop));
  // Started without waiting, as it cannot end before `slowReleased` is set; awaiting it here would
  // hang the test.
  runAndForget(home.load());
  awaitTask(home.load());
  EXPECT_EQ(home.completedCount(), 2);
  slowReleased = true;
  ASSERT_TRUE(waitUntil([&] { return slowFinished; }));
  // The flag is set just before the reader returns, so the controller still needs a turn to
  // receive the late result. Without it the next check could pass too early.
  processEvents();
  EXPECT_EQ(home.completedCount(), 2);
  EXPECT_FALSE(home.isLoading());
}

TEST_F(DsHomeTest, ReturningFromAScreenAboveReloadsAndGuideOpens) {
  openHome();
  // Added after the home has loaded, so the card can appear only through the reload on coming
  // back.
  addJob(QStringLiteral("Made meanwhile"));
  QTest::mouseClick(find<JobListTile>("pastJobsTile"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(route(), QStringLiteral("/draft-survey/past-jobs"));
  nav().pop();
  processEvents();
  EXPECT_EQ(cardTitles(), QStringList{QStringLiteral("Made meanwhile")});
  QTest::mouseClick(find<JobListTile>("userGuideTile"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(route(), QStringLiteral("/guide"));
  const ModuleGuide guide = nav().currentRoute()->arguments().value<ModuleGuide>();
  EXPECT_EQ(guide.title, QStringLiteral("Draft Survey Guide"));
}

TEST_F(DsHomeTest, ActionsSheetOffersExportCopyAndDeleteAndDeleteAsksFirst) {
  addJob(QStringLiteral("Sheet"));
  // Set before openHome(), so that the real sheet comes up on the long press.
  programSheets = true;
  openHome();
  card(QStringLiteral("Sheet"))->findChild<LongPress*>()->trigger();
  processEvents();
  QWidget* sheet = topDialog<QWidget>(nav());
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(findIn<QPushButton>(sheet, "exportJobButton"));
  EXPECT_TRUE(findIn<QPushButton>(sheet, "copyJobButton"));
  auto* remove = findIn<QPushButton>(sheet, "deleteJobButton");
  ASSERT_TRUE(remove);
  // Delete in the sheet leads to the same question as the swipe; the job goes only after it is
  // confirmed.
  QTest::mouseClick(remove, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job Sheet?"),
                             QStringLiteral("This deletes the job with all its surveys, deductions, and photos. This "
                                            "cannot be undone."),
                             QStringLiteral("Delete")},
                            ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return cardTitles().isEmpty(); }));
  EXPECT_EQ(noticeText(), QStringLiteral("Job \"Sheet\" deleted"));
}

// Pictures for a person to look at: with TW_SCREENSHOT_DIR set, the home with
// three jobs and the merged-changes banner at 1280 x 820 and 1000 x 700.
TEST_F(DsHomeTest, Screenshots) {
  const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR");
  // Skipped and not passed when no folder is given, so the run shows that no pictures were made.
  if (dir.isEmpty()) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  QDir().mkpath(dir);
  laptop->join();
  addJob(QStringLiteral("Bulk Star 12"), QStringLiteral("MV Alpha"), QStringLiteral("Santos"));
  addJob(QStringLiteral("Grain discharge"), QStringLiteral("MV Beta"), QString(), DsOperation::discharge);
  addJob(QStringLiteral("Quick check"), QString(), QString());
  laptop->sync();
  // Two notices, one without a device name, so the banner in the picture shows its text for
  // several jobs.
  laptop->state.addConflictNotice({QStringLiteral("Desk"), 1, QStringLiteral("MV Alpha")});
  laptop->state.addConflictNotice({std::nullopt, 2, QStringLiteral("MV Beta")});
  openHome();
  for (const QSize size : {QSize(1280, 820), QSize(1000, 700)}) {
    shell->resize(size);
    shell->show();
    processEvents(10);
    shell->window()->grab().save(QStringLiteral("%1/ds_home_%2x%3.png").arg(dir).arg(size.width()).arg(size.height()));
  }
}

}  // namespace
}  // namespace tw::test
