// The completed draft survey jobs on a real database: the summary texts and
// card, the list (empty, subtitles, pull to refresh with sync on and off,
// opening a job, the sync glyph), copying a job (signed out, copied, failed),
// and the detail (no job, summary, reports, reactivation cancelled, failed and
// confirmed, back to the home or to the first screen). The completion dates
// in a zone ahead of UTC run in a ctest entry of their own with TZ set.

#include "app/tidewick_app.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/storage/photo_storage_service.h"
#include "core/sync/sync_state.h"
#include "core/utils/time_stamps.h"
#include "ds_survey_data_fixture.h"
#include "modules/draft_survey/presentation/ds_job_summary.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_past_jobs_screen.h"
#include "modules/draft_survey/widgets/ds_job_sheets.h"
#include "modules/draft_survey/widgets/ds_job_summary_card.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shared/widgets/sync_indicators.h"
#include "shell/gestures.h"
#include "shell/kit_dialog.h"
#include "shell/notice_area.h"
#include "shell/screen_frame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace tw::test {
namespace {

// Drives the past jobs list and the job detail inside a real shell, over job rows in the fixture's
// database. The screens get a bundle of callbacks that count their calls and consult the fixture's
// flags, which is how a test steers sign-in, held updates and a failing copy. Tests often change
// rows by SQL behind an open screen, so that a reload shows itself by a tile that comes or goes.
// Sheets and questions are answered by real clicks and keys, or by an answer queued before the
// sheet opens.
PhotoStorageService& photoStore() { return PhotoStorageService::instance(); }

class DsPastJobsTest : public DsSurveyDataTest, protected ScreenFixture {
 protected:
  // Idle is the phase in which a pull to refresh calls syncNow; the refresh test moves the state
  // to disabled to reach the other branch.
  DsPastJobsTest() { state.setPhase(SyncPhase::idle); }

  // Builds a new bundle on each call, and the route factories call it whenever a screen is made.
  // signedIn and applyTakesUpdate are read through this when a callback runs, so a test may flip
  // them under an open screen. copyFails is read here, so it affects only screens opened after it
  // is set.
  DsPastJobsServices services() {
    DsPastJobsServices s;
    s.database = &app;
    s.syncState = &state;
    // The co_return makes this lambda a coroutine; it counts the call and finishes without waiting
    // for anything.
    s.syncNow = [this]() -> QCoro::Task<> {
      ++syncs;
      co_return;
    };
    s.signedIn = [this] { return signedIn; };
    // Applying a held cloud update: taken from the state, or left waiting.
    s.applyPending = [this](long long jobId) -> QCoro::Task<> {
      ++applies;
      // The count has already gone up, so applies tells how often an update was attempted, not how
      // often one was taken.
      if (applyTakesUpdate) state.takePendingUpdate(jobId);
      co_return;
    };
    // copyJob is replaced only for the failure. Otherwise it keeps its default, and the copy tests
    // see a real second row in jobs.
    if (copyFails) {
      s.copyJob = [](long long) -> long long { throw std::runtime_error("disk full"); };
    }
    return s;
  }
  DsJobRepository jobs() { return DsJobRepository(app); }

  // Creates the job through the repository and then, if completedAt is given, marks it completed
  // by SQL, so the completion time is exactly the test's text and not the clock's. A null
  // completedAt leaves the job active. The date is the same for each job, which lets a test tell
  // the job date (2026-03-05) from the completion date.
  long long createJob(const QString& name, const QString& vessel, DsOperation operation, const char* completedAt) {
    DsJobHeader header;
    header.name = name;
    header.vessel = vessel;
    header.port = QStringLiteral("Santos");
    header.date = QDate(2026, 3, 5);
    header.operation = operation;
    const long long id =
        jobs().createJob(header, QStringLiteral("Ocean"), QStringLiteral("R-1"), QStringLiteral("Soya")).id;
    if (completedAt) {
      db().execute(QStringLiteral("UPDATE jobs SET status = 'completed', completed_at = ? WHERE id = ?"),
                   {QString::fromLatin1(completedAt), id});
    }
    return id;
  }

  // Plain pages stand in for the sign-in, home and job card routes, of which the tests check the
  // name and the arguments. The list and the detail are the real screens. The routes must be in
  // place before a screen is opened.
  void openRoutes() {
    RouteTable t = pagesTable({QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/draft-survey"),
                               QStringLiteral("/draft-survey/job")});
    t.add(routes::kDraftSurveyPastJobs, [this](const RouteContext&) { return new DsPastJobsScreen(services()); });
    t.add(routes::kDraftSurveyPastJob,
          [this](const RouteContext&) { return new DsPastJobDetailScreen(services(), &reports); });
    useRoutes(std::move(t));
  }
  // Pushes the draft survey home before the list, so the stack is "/", home, list. Reactivating a
  // job goes back to that home if it is on the stack, so a test of the other case opens the list
  // without this helper.
  DsPastJobsScreen* openList() {
    openRoutes();
    nav().pushNamed(QStringLiteral("/draft-survey"));
    processEvents();
    return open<DsPastJobsScreen>(routes::kDraftSurveyPastJobs);
  }
  QList<QWidget*> tiles(QWidget* screen) {
    return screen->findChildren<QWidget*>(QStringLiteral("pastJobDsPastJobTile"));
  }
  static QString textOf(QWidget* tile, const char* name) {
    return tile->findChild<QLabel*>(QString::fromLatin1(name))->text();
  }
  // A context menu event stands in for the held press, so no press timer has to run out. sendEvent
  // delivers it at once, so an answer meant for the sheet has to be queued before this call.
  void longPress(QWidget* tile) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), tile->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(tile, &event);
    processEvents();
  }
  QString currentRouteName() const { return nav().currentRoute()->name(); }
  long long jobCount() { return count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs")); }

  SyncState state;
  int syncs = 0;
  int applies = 0;
  bool applyTakesUpdate = true;
  bool signedIn = true;
  bool copyFails = false;
  ReportGenerationsRepository reports{app, photoStore()};
};

TEST_F(DsPastJobsTest, SummaryLinesAndSubtitles) {
  // Vessel and port stay unset and the operation keeps its default, so the lines below show the
  // dash for missing text and "Loading" for the default.
  DsJob job;
  job.name = QStringLiteral("Soya");
  job.date = *parseIsoTime("2026-03-05");
  // Only a count of one takes the singular; zero reads "0 surveys".
  for (const auto& [surveys, text] : std::vector<std::pair<int, QString>>{
           {1, QStringLiteral("1 survey")}, {0, QStringLiteral("0 surveys")}, {2, QStringLiteral("2 surveys")}}) {
    SCOPED_TRACE(text.toStdString());
    const std::vector<DsJobSummaryRow> lines = dsJobSummaryLines(job, surveys);
    ASSERT_EQ(lines.size(), 5u) << "no completion time, no Completed line";
    EXPECT_EQ(lines[0], (DsJobSummaryRow{QStringLiteral("Vessel"), QStringLiteral("\u2014")}));
    EXPECT_EQ(lines[1], (DsJobSummaryRow{QStringLiteral("Port"), QStringLiteral("\u2014")}));
    EXPECT_EQ(lines[2], (DsJobSummaryRow{QStringLiteral("Date"), QStringLiteral("2026-03-05")}));
    EXPECT_EQ(lines[3], (DsJobSummaryRow{QStringLiteral("Operation"), QStringLiteral("Loading")}));
    EXPECT_EQ(lines[4], (DsJobSummaryRow{QStringLiteral("Surveys"), text}));
  }
  // Unlike the summary lines, the subtitle leaves out a missing part instead of showing a dash:
  // with no vessel and no completion time, the operation is all that remains.
  EXPECT_EQ(dsPastJobSubtitle(job), QStringLiteral("Loading"));
  // A vessel that is set but empty counts as missing too, so the next subtitle starts with the
  // operation and has no stray separator.
  job.vessel = QString();
  job.operation = DsOperation::discharge;
  job.completedAt = TimePoint(std::chrono::seconds(1772794800));  // 2026-03-06T11:00:00Z
  EXPECT_EQ(dsPastJobSubtitle(job), QStringLiteral("Discharge - Completed 2026-03-06"));
  job.vessel = QStringLiteral("MV Star");
  EXPECT_EQ(dsPastJobSubtitle(job), QStringLiteral("MV Star - Discharge - Completed 2026-03-06"));
  // The year is padded to four digits, so 987 reads 0987.
  EXPECT_EQ(dsDateText(QDateTime(QDate(987, 1, 2), QTime(0, 0), Qt::UTC)), QStringLiteral("0987-01-02"));

  DsJobSummaryCard card(job, 3);
  const QList<DsSummaryRow*> rows = card.findChildren<DsSummaryRow*>();
  // The completion time set above adds a sixth row. It goes last, so the Surveys row keeps index
  // 4.
  ASSERT_EQ(rows.size(), 6);
  EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("valueLabel"))->text(), QStringLiteral("MV Star"));
  EXPECT_EQ(rows[4]->findChild<QLabel*>(QStringLiteral("valueLabel"))->text(), QStringLiteral("3 surveys"));
  EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("keyLabel"))->width(), 110);
  EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("jobNameLabel"))->text(), QStringLiteral("Soya"));
}

TEST_F(DsPastJobsTest, EmptyListAndPullToRefreshWithSyncOnAndOff) {
  // An active job is stored first, so the empty list proves that the screen filters by completion
  // and not merely that the table is empty.
  createJob(QStringLiteral("Active"), QStringLiteral("MV Open"), DsOperation::loading, nullptr);
  DsPastJobsScreen* screen = openList();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->findChild<ScreenFrame*>()->title(), QStringLiteral("Past Jobs & Reports"));
  EXPECT_TRUE(find<QLabel>("noPastJobsLabel"));
  EXPECT_TRUE(tiles(screen).isEmpty());

  // With sync on, a pull syncs and then reloads.
  const long long done =
      createJob(QStringLiteral("Done"), QStringLiteral("MV Done"), DsOperation::discharge, "2026-03-06T10:00:00.000Z");
  // The completed job was added after the list was built, so its tile can only come from this
  // refresh.
  screen->pullToRefresh()->refresh();
  ASSERT_TRUE(waitUntil([&] { return !screen->pullToRefresh()->isRefreshing(); }));
  processEvents();
  EXPECT_EQ(syncs, 1);
  ASSERT_EQ(tiles(screen).size(), 1);

  // With sync off, only a reload.
  state.setPhase(SyncPhase::disabled);
  // Undoing the completion makes the second reload visible: the tile has to vanish, while syncs
  // staying at 1 shows that no sync ran.
  db().execute(QStringLiteral("UPDATE jobs SET status = 'active', completed_at = NULL WHERE id = ?"), {done});
  screen->pullToRefresh()->refresh();
  ASSERT_TRUE(waitUntil([&] { return !screen->pullToRefresh()->isRefreshing(); }));
  processEvents();
  EXPECT_EQ(syncs, 1);
  EXPECT_TRUE(tiles(screen).isEmpty());
  EXPECT_TRUE(find<QLabel>("noPastJobsLabel"));
}

TEST_F(DsPastJobsTest, CardsOpenTheDetailAndTheSyncSheet) {
  const long long older =
      createJob(QStringLiteral("Older"), QString(), DsOperation::loading, "2026-03-01T10:00:00.000Z");
  const long long newer = createJob(QStringLiteral("Newer <b>"), QStringLiteral("MV Star"), DsOperation::discharge,
                                    "2026-03-06T10:00:00.000Z");
  // The job belongs to user 7 and the reader below reports user 7 as signed in, so its glyph is
  // shown. The older job is given no owner, and its glyph stays hidden.
  db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = 7 WHERE id = ?"), {newer});
  setSignedInUserIdReader([] { return std::optional<long long>(7); });
  DsPastJobsScreen* screen = openList();
  // The later completion is expected first: cards[0] is the job of 6 March and cards[1] the one of
  // 1 March.
  const QList<QWidget*> cards = tiles(screen);
  ASSERT_EQ(cards.size(), 2);
  EXPECT_EQ(textOf(cards[0], "titleLabel"), QStringLiteral("Newer <b>"));
  // Names are typed by users, so the label must show "<b>" as written and not take it for markup.
  EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("titleLabel"))->textFormat(), Qt::PlainText);
  EXPECT_EQ(textOf(cards[0], "subtitleLabel"), QStringLiteral("MV Star - Discharge - Completed 2026-03-06"));
  EXPECT_EQ(textOf(cards[1], "subtitleLabel"), QStringLiteral("Loading - Completed 2026-03-01"));
  EXPECT_TRUE(cards[0]->findChild<QLabel*>(QStringLiteral("chevronLabel")));

  // The glyph of the signed-in user's job opens its sync sheet.
  auto* glyph = cards[0]->findChild<SyncGlyph*>(QStringLiteral("jobSyncGlyph"));
  ASSERT_TRUE(glyph);
  EXPECT_TRUE(glyph->isShown());
  EXPECT_FALSE(cards[1]->findChild<SyncGlyph*>(QStringLiteral("jobSyncGlyph"))->isShown());
  // The glyph lies inside a tile that itself reacts to clicks. The click has to end at the glyph
  // and open the sheet, not the detail.
  QTest::mouseClick(glyph, Qt::LeftButton, {}, QPoint(5, 5));
  processEvents();
  auto* sheet = topDialog<BottomSheet>(nav());
  ASSERT_TRUE(sheet);
  // The sheet is headed by the vessel, although the tile is headed by the job name.
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("MV Star"));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("syncNowButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return syncs == 1; }));
  QTest::keyClick(sheet, Qt::Key_Escape);
  // The sheet has to be gone before a tile is clicked, or the click would meet a list that is
  // still covered.
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kDraftSurveyPastJobs; }));
  // The reader is set through a free function and not held by the fixture, so it is reset here for
  // the tests that follow.
  setSignedInUserIdReader(nullptr);

  // A click opens the detail; back on the list it reloads.
  QTest::mouseClick(tiles(screen)[1], Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), routes::kDraftSurveyPastJob);
  EXPECT_EQ(nav().currentRoute()->arguments().value<DsJob>().id, older);
  // The newer job loses its completion while the detail covers the list, so a list that did not
  // reload on the pop would still show two tiles.
  db().execute(QStringLiteral("UPDATE jobs SET status = 'active', completed_at = NULL WHERE id = ?"), {newer});
  nav().pop();
  processEvents();
  ASSERT_EQ(tiles(screen).size(), 1);
  EXPECT_EQ(textOf(tiles(screen)[0], "titleLabel"), QStringLiteral("Older"));
}

TEST_F(DsPastJobsTest, CopySignedOutCopiedAndFailed) {
  const long long id =
      createJob(QStringLiteral("Done"), QStringLiteral("MV Done"), DsOperation::discharge, "2026-03-06T10:00:00.000Z");
  DsPastJobsScreen* screen = openList();
  ASSERT_EQ(tiles(screen).size(), 1);

  // The sheet offers copy alone; dismissing it does nothing.
  longPress(tiles(screen)[0]);
  auto* sheet = topDialog<BottomSheet>(nav());
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("copyJobButton")));
  EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("exportJobButton")));
  EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("deleteJobButton")));
  QTest::keyClick(sheet, Qt::Key_Escape);
  processEvents();
  EXPECT_EQ(currentRouteName(), routes::kDraftSurveyPastJobs);

  // Signed out: the sign-in screen, nothing copied.
  signedIn = false;
  // The queued value answers the next sheet, so no entry has to be clicked. It is queued before
  // the long press because that press opens the sheet.
  nav().queueDialogAnswer(static_cast<int>(JobSheetAction::Copy));
  longPress(tiles(screen)[0]);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == QStringLiteral("/login"); }));
  EXPECT_EQ(jobCount(), 1);
  nav().pop();
  processEvents();

  // Copied: the notice for 3 s and the new job's card; the list reloads on return.
  signedIn = true;
  nav().queueDialogAnswer(static_cast<int>(JobSheetAction::Copy));
  longPress(tiles(screen)[0]);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kDraftSurveyJob; }));
  EXPECT_EQ(jobCount(), 2);
  // The new job is taken from the route's arguments; its id must differ from the source's, which
  // shows that the card opened on the copy and not on the original.
  const DsJob copy = nav().currentRoute()->arguments().value<DsJob>();
  EXPECT_NE(copy.id, id);
  EXPECT_EQ(copy.name, QStringLiteral("Done - Copy"));
  ASSERT_TRUE(shell->notices().currentNotice());
  EXPECT_EQ(shell->notices().currentNotice()->text, QStringLiteral("Copied - review dates and figures"));
  EXPECT_EQ(shell->notices().currentNotice()->duration, kNoticeDuration) << "never shorter than the default";
  // A copy that is still active would not be listed, so it is completed by SQL. The reload on
  // return then shows two tiles where there was one.
  db().execute(QStringLiteral("UPDATE jobs SET status = 'completed', completed_at = '2026-03-07T00:00:00.000Z' "
                              "WHERE id = ?"),
               {copy.id});
  nav().pop();
  processEvents();
  EXPECT_EQ(tiles(screen).size(), 2) << "the list reloaded";

  // A failing copy: its notice, nothing created.
  copyFails = true;
  // The first list was built with a working copy and keeps it, so a second list is opened to pick
  // up copyFails.
  DsPastJobsScreen* failing = open<DsPastJobsScreen>(routes::kDraftSurveyPastJobs);
  ASSERT_TRUE(failing);
  nav().queueDialogAnswer(static_cast<int>(JobSheetAction::Copy));
  longPress(tiles(failing)[0]);
  ASSERT_TRUE(
      waitUntil([&] { return noticeText().has_value() && noticeText()->startsWith(QStringLiteral("Copy failed")); }));
  // The "disk full" of the exception does not reach the notice; the user reads a general reason
  // instead.
  EXPECT_EQ(*noticeText(), QStringLiteral("Copy failed - nothing was created (the change could not be stored)"));
  EXPECT_EQ(currentRouteName(), routes::kDraftSurveyPastJobs);
  EXPECT_EQ(jobCount(), 2);
}

// The card of a copy made here answers its reload as the home does: the
// held update applied, the copy opened again as read afresh; while the
// update still waits, the notice and no card.
TEST_F(DsPastJobsTest, ReloadOnTheCardOfACopyReopensTheCopy) {
  createJob(QStringLiteral("Done"), QStringLiteral("MV Done"), DsOperation::discharge, "2026-03-06T10:00:00.000Z");
  DsPastJobsScreen* screen = openList();
  nav().queueDialogAnswer(static_cast<int>(JobSheetAction::Copy));
  longPress(tiles(screen)[0]);
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kDraftSurveyJob; }));
  const long long copy = nav().currentRoute()->arguments().value<DsJob>().id;

  // The queued entry only marks an update as waiting. The SQL below writes the kind of change it
  // would bring, so "Rouen" in the reopened card's arguments proves that the job was read again
  // and not passed on from before.
  state.queueUpdate({copy, QStringLiteral("Desk")});
  db().execute(QStringLiteral("UPDATE jobs SET port = 'Rouen' WHERE id = ?"), {copy});
  // The page stands in for the job card and closes with the result that asks for a reload; the
  // list that opened it has to act on that result.
  nav().currentRoute()->close(QStringLiteral("ds-job-card-reload"));
  // The route has the same name before and after the reload, so the port is checked as well; the
  // name alone could be true too early.
  ASSERT_TRUE(waitUntil([&] {
    return currentRouteName() == routes::kDraftSurveyJob &&
           nav().currentRoute()->arguments().value<DsJob>().port == QStringLiteral("Rouen");
  }));
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(nav().currentRoute()->arguments().value<DsJob>().id, copy);

  // From here the callback still counts its call but leaves the update in the state. So applies
  // goes from 1 to 2, and the list stays on top because no card is opened again.
  applyTakesUpdate = false;
  state.queueUpdate({copy, QStringLiteral("Desk")});
  nav().currentRoute()->close(QStringLiteral("ds-job-card-reload"));
  // The notice of the earlier copy may still be showing, so the wait looks for the start of the
  // new text and not just for some notice.
  ASSERT_TRUE(
      waitUntil([&] { return noticeText().has_value() && noticeText()->startsWith(QStringLiteral("Couldn")); }));
  EXPECT_EQ(*noticeText(), QStringLiteral("Couldn't reload — will try again shortly"));
  EXPECT_EQ(applies, 2);
  EXPECT_EQ(currentRouteName(), routes::kDraftSurveyPastJobs);
}

TEST_F(DsPastJobsTest, TheDetailWithoutAJob) {
  openRoutes();
  // The route is opened with no argument, so the detail has no job: the title falls back to "Past
  // Job", and the button is hidden because there is nothing to reactivate.
  auto* detail = open<DsPastJobDetailScreen>(routes::kDraftSurveyPastJob);
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->findChild<ScreenFrame*>()->title(), QStringLiteral("Past Job"));
  EXPECT_TRUE(find<QLabel>("notFoundLabel")->isVisible());
  EXPECT_EQ(find<QLabel>("notFoundLabel")->text(), QStringLiteral("Job not found"));
  EXPECT_FALSE(find<QPushButton>("reactivateButton")->isVisible());
}

// Both reactivation tests compare the question with this one text, so a change of its wording is
// followed here once.
const ExpectedConfirm kReactivateQuestion{
    "Reactivate this job?",
    "It will appear in your Active Jobs list and you can edit it again. Surveys, tank figures, particulars, and "
    "prior certificates are kept.",
    "Reactivate", "Cancel", "filled"};

TEST_F(DsPastJobsTest, DetailShowsTheJobAndReactivationReturnsHome) {
  const long long id = createJob(QStringLiteral("Done"), QString(), DsOperation::discharge, "2026-03-06T10:00:00.000Z");
  // Two surveys are stored so that the count on the card comes from the database and takes the
  // plural.
  addSurvey(id, QStringLiteral("initial"), 0);
  addSurvey(id);
  DsPastJobsScreen* list = openList();
  ASSERT_EQ(tiles(list).size(), 1);
  QTest::mouseClick(tiles(list)[0], Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), routes::kDraftSurveyPastJob);
  QWidget* detail = nav().currentRoute()->widget();
  EXPECT_EQ(detail->findChild<ScreenFrame*>()->title(), QStringLiteral("Done"));
  auto* card = detail->findChild<DsJobSummaryCard*>();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->findChild<DsSummaryRow*>(QStringLiteral("surveysDsSummaryRow"))
                ->findChild<QLabel*>(QStringLiteral("valueLabel"))
                ->text(),
            QStringLiteral("2 surveys"));
  EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("reportsHeadingLabel"))->text(), QStringLiteral("Reports"));
  // The reports are filled in after the screen opens, so the text is polled for. Hidden labels are
  // passed over, since only text on view counts.
  ASSERT_TRUE(waitUntil([&] {
    for (QLabel* label : detail->findChildren<QLabel*>())
      if (label->isVisible() && label->text() == QStringLiteral("No reports for this job.")) return true;
    return false;
  }));
  // The card holding only that text has room around it.
  processEvents();
  auto* reportsCard = detail->findChild<QWidget*>(QStringLiteral("reportsCardFrame"));
  auto* empty = reportsCard->findChild<QLabel*>(QStringLiteral("emptyLabel"));
  // The card must be at least 40 pixels taller than its text, and the text must start at least 16
  // below the card's top edge.
  EXPECT_GE(reportsCard->height(), empty->height() + 40);
  EXPECT_GE(empty->mapTo(reportsCard, QPoint(0, 0)).y(), 16);

  auto* button = detail->findChild<QPushButton*>(QStringLiteral("reactivateButton"));
  EXPECT_EQ(button->text(), QStringLiteral("Reactivate"));
  QTest::mouseClick(button, Qt::LeftButton);
  processEvents();
  // Cancelling must leave everything as it was: the button can be pressed again and the completion
  // time is still stored.
  ASSERT_TRUE(expectConfirm(kReactivateQuestion, ConfirmAnswer::Cancel));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(jobs().jobById(id)->completedAt.has_value(), true);

  // A failing write: its notice, the button back, the job still completed.
  db().execute(
      QStringLiteral("CREATE TRIGGER fail_jobs BEFORE UPDATE ON jobs BEGIN SELECT RAISE(ABORT, 'locked'); "
                     "END"));
  // The trigger aborts updates of jobs, so the refusal comes from the database itself and the row
  // keeps its completion time. It has to be dropped before the last attempt, which would otherwise
  // fail the same way.
  QTest::mouseClick(button, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(kReactivateQuestion, ConfirmAnswer::Confirm));
  ASSERT_TRUE(noticeText());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Couldn't reactivate the job: ")));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), QStringLiteral("Reactivate"));
  EXPECT_TRUE(jobs().jobById(id)->completedAt.has_value());
  db().execute(QStringLiteral("DROP TRIGGER fail_jobs"));

  QTest::mouseClick(button, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(kReactivateQuestion, ConfirmAnswer::Confirm));
  // openList put the home under the list, so a successful reactivation lands there, past both the
  // list and the detail.
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kDraftSurvey; }));
  EXPECT_FALSE(jobs().jobById(id)->completedAt.has_value());
  EXPECT_TRUE(jobs().listCompletedJobs().empty()) << "the job left the list";
}

TEST_F(DsPastJobsTest, ReactivatingWithoutTheHomeReturnsToTheFirstScreen) {
  const long long id = createJob(QStringLiteral("Alone"), QString(), DsOperation::loading, "2026-03-06T10:00:00.000Z");
  openRoutes();
  // The list goes straight onto the first screen, with no home between them.
  ASSERT_TRUE(open<DsPastJobsScreen>(routes::kDraftSurveyPastJobs));
  // The detail is opened directly, so the job is passed as the route argument that a click on a
  // tile would otherwise supply.
  auto* detail = open<DsPastJobDetailScreen>(routes::kDraftSurveyPastJob, QVariant::fromValue(*jobs().jobById(id)));
  ASSERT_TRUE(detail);
  QTest::mouseClick(find<QPushButton>("reactivateButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(kReactivateQuestion, ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == QStringLiteral("/"); }));
  // The whole stack is compared, which shows that the list and the detail were both closed and not
  // just covered.
  EXPECT_EQ(nav().routeNames(), QStringList{QStringLiteral("/")});
}

// Runs in the ctest entry "draft_survey_dates_tz" with TZ=Asia/Tokyo; skipped
// where local time is not ahead of UTC.
TEST_F(DsPastJobsTest, CompletedLateUtcShowsTheNextLocalDayOnTheCardOnly) {
  const TimePoint stamp = TimePoint(std::chrono::seconds(1772839800));  // 2026-03-06T23:30:00Z
  // The stamp is 30 minutes before midnight UTC, so local time has to be more than 1800 seconds
  // ahead to be past midnight. In Tokyo, nine hours ahead, it is 08:30 on 7 March.
  if (QDateTime::fromSecsSinceEpoch(1772839800).offsetFromUtc() <= 1800) GTEST_SKIP() << "needs a zone ahead of UTC";
  const long long id =
      createJob(QStringLiteral("Late"), QStringLiteral("MV Late"), DsOperation::loading, "2026-03-06T23:30:00.000Z");
  const DsJob job = *jobs().jobById(id);
  ASSERT_EQ(job.completedAt, stamp);
  // The subtitle takes the UTC day, 6 March, while the Completed line of the summary takes the
  // local day, 7 March. The same stamp gives both.
  EXPECT_EQ(dsPastJobSubtitle(job), QStringLiteral("MV Late - Loading - Completed 2026-03-06"));
  EXPECT_EQ(dsJobSummaryLines(job, 0).back(),
            (DsJobSummaryRow{QStringLiteral("Completed"), QStringLiteral("2026-03-07")}));
  // Index 2 is the Date line. The job date is a calendar day and not a moment, so no zone may
  // shift it.
  EXPECT_EQ(dsJobSummaryLines(job, 0)[2].value, QStringLiteral("2026-03-05")) << "the job date stays its calendar day";
}

// Pictures for a person to look at: with TW_SCREENSHOT_DIR set, the list of
// three completed jobs and one job's detail at 1280 x 820 and 1000 x 700.
TEST_F(DsPastJobsTest, Screenshots) {
  if (qEnvironmentVariable("TW_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  const long long id = createJob(QStringLiteral("Bulk Star 12"), QStringLiteral("MV Alpha"), DsOperation::loading,
                                 "2026-03-06T10:00:00.000Z");
  addSurvey(id, QStringLiteral("initial"), 0);
  createJob(QStringLiteral("Grain discharge"), QStringLiteral("MV Beta"), DsOperation::discharge,
            "2026-03-04T10:00:00.000Z");
  // The job without a vessel puts the shorter subtitle into the picture too.
  createJob(QStringLiteral("Quick check"), QString(), DsOperation::loading, "2026-03-02T10:00:00.000Z");
  DsPastJobsScreen* list = openList();
  ASSERT_EQ(tiles(list).size(), 3);
  saveScreenShots(shell.get(), QStringLiteral("ds_past_jobs"));
  ASSERT_TRUE(open<DsPastJobDetailScreen>(routes::kDraftSurveyPastJob, QVariant::fromValue(*jobs().jobById(id))));
  // The detail fills its reports card after it opens, so events are run before the picture is
  // taken.
  processEvents(10);
  saveScreenShots(shell.get(), QStringLiteral("ds_past_job_detail"));
}

}  // namespace
}  // namespace tw::test
