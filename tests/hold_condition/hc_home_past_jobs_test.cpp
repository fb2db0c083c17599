// The hold condition home (load, card texts, sign-in gate, both swipes, the
// actions sheet, deleting and its failure) and the completed jobs' list and
// detail (one local completion day on both, the actions sheet
// without delete, reactivation with and without the home below, failures),
// and the guide's texts.

#include "core/export/repository/report_generations_repository.h"
#include "core/guide/module_guides.h"
#include "hc_screen_support.h"
#include "modules/hold_condition/screens/hc_home_controller.h"
#include "modules/hold_condition/screens/hc_home_screen.h"
#include "modules/hold_condition/screens/hc_past_jobs_controller.h"
#include "modules/hold_condition/screens/hc_past_jobs_screen.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "qt_printers.h"
#include "shared/widgets/load_error_panel.h"
#include "shell/gestures.h"
#include "shell/screen_frame.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ctime>

namespace tw::test {
namespace {

// Local time of Tokyo (nine hours ahead of UTC) while it lives.
class TokyoTime {
 public:
  // Members initialise before the body runs, so both read the zone as it was before the override.
  // The flag is kept apart because qgetenv gives an empty array for an unset variable as well as
  // for an empty one.
  TokyoTime() : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", "Asia/Tokyo");
    // The C library keeps its own copy of the zone rules, so it must be told to read TZ again
    // after each change.
    tzset();
  }
  // Restores the exact earlier state: a variable that was unset is removed again rather than left
  // behind as an empty string, and tzset runs last so that it sees the restored value.
  ~TokyoTime() {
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

// Fixture with two ways in. Tests on texts and rows build controllers directly, while tests on
// taps, swipes and sheets go through openHome() and the navigator. Both work on the same database,
// so a test can change rows behind an open screen.
class HcHomeTest : public HcScreenTest {
 protected:
  // Returns a controller that has already loaded. Rows changed after this call are not in its
  // jobs, so tests finish their setup first.
  std::unique_ptr<HcHomeController> home() {
    auto c = std::make_unique<HcHomeController>(database, identity, *crashLogger, signedInCheck());
    c->load();
    return c;
  }
  // Registers the routes and opens the home on them. The home, the past jobs list and the past job
  // detail are the real screens; the other paths only need a page to land on, so that the route
  // name can be checked. Each builder makes a new screen with its own controller.
  HcHomeScreen* openHome() {
    RouteTable t = pagesTable({QStringLiteral("/"), QStringLiteral("/login"), QStringLiteral("/hold-condition/new"),
                               QStringLiteral("/hold-condition/job"), QStringLiteral("/guide")});
    t.add(routes::kHoldCondition, [this](const RouteContext&) {
      return new HcHomeScreen(
          new HcHomeController(database, identity, *crashLogger, signedInCheck()),
          [this](QWidget*, long long jobId) -> QCoro::Task<> {
            // Records the id instead of writing a document. The past jobs list below appends to
            // the same list, so a test reads one record for both screens.
            exported << jobId;
            co_return;
          },
          [this](QPointer<QWidget>) -> QCoro::Task<> {
            // Only counts the call and adds no job. A test that expects a new card after an import
            // has to insert the job itself.
            ++imports;
            co_return;
          });
    });
    t.add(routes::kHoldConditionPastJobs, [this](const RouteContext&) {
      return new HcPastJobsScreen(new HcPastJobsController(database, identity, *crashLogger),
                                  [this](QWidget*, long long jobId) -> QCoro::Task<> {
                                    exported << jobId;
                                    co_return;
                                  });
    });
    t.add(routes::kHoldConditionPastJob, [this](const RouteContext&) {
      return new HcPastJobDetailScreen(new HcPastJobDetailController(database, identity, *crashLogger), &reports);
    });
    useRoutes(std::move(t));
    return ScreenFixture::open<HcHomeScreen>(routes::kHoldCondition);
  }
  // Searches below the named host only. Tests ask again after a change instead of keeping a tile,
  // because a reload may replace the widgets.
  QList<JobListTile*> tiles(const char* host, const char* name) {
    return find<QWidget>(host)->findChildren<JobListTile*>(QString::fromLatin1(name));
  }
  // The actions sheet opens from a context menu event, so one is sent straight to the tile.
  // sendEvent delivers it at once; processEvents then runs whatever the handler queued.
  void longPress(QWidget* tile) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), tile->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(tile, &event);
    processEvents();
  }
  // Writes the row directly, so the test picks the completion time and no clock is involved. An
  // HcJob read before this call still holds the old status, which is why tests read the job again
  // by id.
  void complete(long long jobId, const char* stamp) {
    db().execute(QStringLiteral("UPDATE jobs SET status = 'completed', completed_at = ? WHERE id = ?"),
                 {QString::fromLatin1(stamp), jobId});
  }

  QList<long long> exported;
  int imports = 0;
  ReportGenerationsRepository reports{database, storage};
};

// The heading is checked on the controller and on the label, so a text that is right in one and
// not passed on to the other is noticed.
TEST_F(HcHomeTest, NoActiveJobsShowsTheEmptyCard) {
  auto c = home();
  EXPECT_EQ(c->activeHeading(), QStringLiteral("Active Jobs (0)"));
  openHome();
  EXPECT_EQ(find<QLabel>("activeJobsHeadingLabel")->text(), QStringLiteral("Active Jobs (0)"));
  EXPECT_TRUE(find<QLabel>("noJobsLabel")->text().startsWith(QStringLiteral("No active jobs.")));
  EXPECT_EQ(find<QLabel>("completedCountLabel")->text(), QStringLiteral("0"));
}

// The subtitle joins vessel, area count, purpose and port with " - " and leaves out absent parts
// together with their separator. The three jobs cover all parts present, vessel and port absent,
// and no areas at all.
TEST_F(HcHomeTest, CardSubtitlesAndTheDeleteQuestion) {
  // Four holds give five areas, since a new job also gets a main deck.
  HcJob ardent = createJob(4, QStringLiteral("Ardent off-hire"), HcSurveyPurpose::offHire, QStringLiteral("Ardent"));
  db().execute(QStringLiteral("UPDATE jobs SET port = 'Santos' WHERE id = ?"), {ardent.id});
  HcJob bare = createJob(1, QStringLiteral("Bare"));
  // One part is NULL and the other an empty string, because both must count as absent.
  db().execute(QStringLiteral("UPDATE jobs SET vessel = NULL, port = '' WHERE id = ?"), {bare.id});
  // One hold plus the main deck makes two areas; deleting the second leaves one, which is needed
  // to see the singular "1 area".
  awaitTask(areas.deleteArea(areas.listAreasForJob(bare.id)[1].id, bare.id));
  HcJob empty = createJob(1, QStringLiteral("Empty"));
  // The range expression is evaluated once, so the loop walks the list as it was before the first
  // delete.
  for (const HcArea& area : areas.listAreasForJob(empty.id)) awaitTask(areas.deleteArea(area.id, empty.id));
  auto c = home();
  ASSERT_EQ(c->jobs().size(), 3u);
  // Looks jobs up by id so that the test does not depend on the order of the list. An unknown id
  // gives an empty job, whose subtitle would then fail the comparison.
  const auto byId = [&](long long id) {
    for (const HcJob& job : c->jobs())
      if (job.id == id) return job;
    return HcJob{};
  };
  EXPECT_EQ(c->jobSubtitle(byId(ardent.id)), QStringLiteral("Ardent - 5 areas - Off-Hire - Santos"));
  EXPECT_EQ(c->jobSubtitle(byId(bare.id)), QStringLiteral("1 area - Condition"));
  EXPECT_EQ(c->areaCount(empty.id), 0) << "absent from the count map";
  EXPECT_EQ(c->jobSubtitle(byId(empty.id)), QStringLiteral("0 areas - Condition - Rotterdam"));
  EXPECT_EQ(HcHomeController::deleteQuestion(ardent), QStringLiteral("Delete job Ardent off-hire?"));
  // Only the noun follows the count: one area reads "all 1 inspection area", five read "all 5
  // inspection areas".
  EXPECT_EQ(hcDeleteJobMessage(1),
            QStringLiteral("This deletes the job and all 1 inspection area with their findings and photos. This "
                           "cannot be undone."));
  EXPECT_TRUE(hcDeleteJobMessage(5).contains(QStringLiteral("all 5 inspection areas with")));
}

TEST_F(HcHomeTest, CreateNeedsASignInImportReloadsAndTheGuideOpens) {
  openHome();
  // Changed after the home was built, so the gate passes this test only if it asks at the moment
  // of the tap and not once at opening.
  signedIn = false;
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), QStringLiteral("/login"));
  // Leaves the login page without signing in there. The flag is then set by hand, and a second tap
  // has to reach the form.
  nav().pop();
  processEvents();
  signedIn = true;
  QTest::mouseClick(find<QPushButton>("createJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), routes::kHoldConditionNew);
  nav().pop();
  processEvents();

  // Inserted behind the open screen. As the import callback creates nothing, the card can only
  // appear because the home reloads once the import has ended.
  createJob(2, QStringLiteral("Imported"));
  QTest::mouseClick(find<QPushButton>("importJobButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(tiles("jobsWidget", "jobTile").size(), 1);

  QTest::mouseClick(find<JobListTile>("userGuideTile"), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), QStringLiteral("/guide"));
  // The guide travels as the route's argument, so its title shows that this module's guide was
  // handed over and not just that the guide page opened.
  EXPECT_EQ(nav().currentRoute()->arguments().value<ModuleGuide>().title, QStringLiteral("Hold Condition Guide"));
}

// Goes through export, a cancelled delete, a failing delete and a successful one on the same job.
// The order matters, since each step relies on the job having survived the one before.
TEST_F(HcHomeTest, SwipesExportOrDeleteAndAFailedDeleteBringsTheJobBack) {
  const HcJob job = createJob(2, QStringLiteral("Swiped"));
  openHome();
  ASSERT_EQ(tiles("jobsWidget", "jobTile").size(), 1);
  // The same object serves both directions: triggerLeading() exports and trigger() asks to delete.
  // It is used again after the export, which relies on the export leaving this tile in place.
  auto* swipe = tiles("jobsWidget", "jobTile")[0]->findChild<SwipeToAct*>();
  swipe->triggerLeading();
  processEvents();
  EXPECT_EQ(exported, (QList<long long>{job.id}));
  EXPECT_EQ(tiles("jobsWidget", "jobTile").size(), 1) << "an export never removes the card";

  swipe->trigger();
  processEvents();
  // Two holds and the main deck make the 3 in the message. Cancelling must keep both the card and
  // the row.
  ASSERT_TRUE(expectConfirm({"Delete job Swiped?", hcDeleteJobMessage(3), "Delete"}, ConfirmAnswer::Cancel));
  EXPECT_EQ(tiles("jobsWidget", "jobTile").size(), 1);
  EXPECT_TRUE(jobs().jobById(job.id));

  // Makes the database refuse the delete through a trigger, so the question and the confirmation
  // run as usual and only the write fails.
  failDeletesFrom("jobs");
  tiles("jobsWidget", "jobTile")[0]->findChild<SwipeToAct*>()->trigger();
  processEvents();
  ASSERT_TRUE(expectConfirm({"Delete job Swiped?", hcDeleteJobMessage(3), "Delete"}, ConfirmAnswer::Confirm));
  // The delete runs as a task, so its notice may come after the confirmation has returned; reading
  // it at once could find nothing.
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not delete job: "))) << noticeText()->toStdString();
  processEvents();
  EXPECT_EQ(tiles("jobsWidget", "jobTile").size(), 1) << "the job is back";

  // Without dropping the trigger the next delete would be refused as well.
  db().execute(QStringLiteral("DROP TRIGGER fail_delete_jobs"));
  // Second way to the same delete: the sheet's button must lead to the same question with the same
  // texts as the swipe.
  longPress(tiles("jobsWidget", "jobTile")[0]);
  QDialog* sheet = topDialog(nav());
  ASSERT_TRUE(sheet);
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("deleteJobButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return topDialog<ConfirmDialog>(nav()) != nullptr; }));
  ASSERT_TRUE(expectConfirm({"Delete job Swiped?", hcDeleteJobMessage(3), "Delete"}, ConfirmAnswer::Confirm));
  // Waits for this exact text, because the notice of the failed attempt may still be showing and
  // would satisfy a mere check for a notice.
  ASSERT_TRUE(waitUntil([&] { return noticeText() == QStringLiteral("Job \"Swiped\" deleted"); }));
  processEvents();
  EXPECT_FALSE(jobs().jobById(job.id));
  EXPECT_TRUE(find<QLabel>("noJobsLabel"));
}

TEST_F(HcHomeTest, PastJobsListAndDetailShowTheSameLocalCompletionDay) {
  // Has to live for the whole test, since the list and the detail both turn the stored UTC time
  // into a local day.
  TokyoTime tokyo;
  const HcJob ardent = createJob(3, QStringLiteral("Ardent job"), HcSurveyPurpose::offHire, QStringLiteral("Ardent"));
  // 23:30 UTC plus nine hours is 08:30 on 7 March in Tokyo. Code that took the day from the stored
  // text would show 6 March.
  complete(ardent.id, "2026-03-06T23:30:00.000Z");
  const HcJob bare = createJob(1, QStringLiteral("No stamp"));
  // A completed job without a completion time cannot be made with complete(), which always writes
  // a stamp, so the row is set by hand. Dropping the vessel too leaves only the purpose for the
  // subtitle.
  db().execute(QStringLiteral("UPDATE jobs SET status = 'completed', completed_at = NULL, vessel = NULL WHERE id = ?"),
               {bare.id});
  HcPastJobsController list(database, identity, *crashLogger);
  list.load();
  ASSERT_EQ(list.jobs().size(), 2u);
  EXPECT_EQ(HcPastJobsController::jobSubtitle(*jobs().jobById(ardent.id)),
            QStringLiteral("Ardent - Off-Hire - Completed 2026-03-07"))
      << "23:30 UTC is the next morning in Tokyo, as on the detail";
  EXPECT_EQ(HcPastJobsController::jobSubtitle(*jobs().jobById(bare.id)), QStringLiteral("Condition"));

  HcPastJobDetailController detail(database, identity, *crashLogger);
  ASSERT_TRUE(detail.takeArgument(QVariant::fromValue(*jobs().jobById(ardent.id))));
  detail.load();
  const auto rows = detail.summaryRows();
  // The detail writes the day as "07 Mar 2026" and the list as "2026-03-07": two formats, but one
  // day.
  EXPECT_EQ(rows.last(), qMakePair(QStringLiteral("Completed"), QStringLiteral("07 Mar 2026")));
  EXPECT_EQ(rows[0], qMakePair(QStringLiteral("Vessel"), QStringLiteral("Ardent")));
  EXPECT_EQ(rows[1], qMakePair(QStringLiteral("Port"), QStringLiteral("Rotterdam")));
  // This is the survey date, a year before the completion day, so a mix-up of the two rows would
  // show.
  EXPECT_EQ(rows[2], qMakePair(QStringLiteral("Date"), QStringLiteral("07 Mar 2025")));
  EXPECT_EQ(rows[3], qMakePair(QStringLiteral("Purpose"), QStringLiteral("Off-Hire")));
  EXPECT_EQ(rows[4], qMakePair(QStringLiteral("Holds"), QStringLiteral("3")));
  // Holds and areas differ by the main deck: three holds, four areas.
  EXPECT_EQ(rows[5], qMakePair(QStringLiteral("Areas"), QStringLiteral("4 areas")));
  EXPECT_EQ(detail.title(), QStringLiteral("Ardent"));

  HcPastJobDetailController other(database, identity, *crashLogger);
  ASSERT_TRUE(other.takeArgument(QVariant::fromValue(*jobs().jobById(bare.id))));
  other.load();
  EXPECT_EQ(other.summaryRows().size(), 6) << "no completion time, no Completed row";
  // A missing vessel keeps its row and shows a dash, so the first six rows hold their positions;
  // only the Completed row is left out. The title falls back to the job's name.
  EXPECT_EQ(other.summaryRows()[0].second, QStringLiteral("\u2014"));
  EXPECT_EQ(other.summaryRows()[5].second, QStringLiteral("2 areas"));
  EXPECT_EQ(other.title(), QStringLiteral("No stamp"));

  HcPastJobDetailController none(database, identity, *crashLogger);
  // The detail takes a whole job, not its id. After a refused argument the controller must not
  // stay in its loading state, and it shows a general title.
  EXPECT_FALSE(none.takeArgument(QVariant::fromValue(ardent.id)));
  EXPECT_FALSE(none.isLoading());
  EXPECT_EQ(none.title(), QStringLiteral("Past Job"));
}

// Follows a completed job from the home through list, sheet and detail and back, with the home
// under the other screens all the time. That is what lets reactivation return to it.
TEST_F(HcHomeTest, PastJobsOfferOnlyExportAndReactivationReturnsHome) {
  const HcJob job = createJob(2, QStringLiteral("Closed"), HcSurveyPurpose::condition, QStringLiteral("MV Done"));
  complete(job.id, "2026-03-07T10:00:00.000Z");
  openHome();
  EXPECT_EQ(find<QLabel>("completedCountLabel")->text(), QStringLiteral("1"));
  QTest::mouseClick(find<JobListTile>("pastJobsTile"), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), routes::kHoldConditionPastJobs);
  // Lookups are tied to this route's widget, as the home below has job tiles of its own.
  QWidget* pastScreen = nav().currentRoute()->widget();
  auto pastTiles = [&] { return pastScreen->findChildren<JobListTile*>(QStringLiteral("pastJobTile")); };
  ASSERT_EQ(pastTiles().size(), 1);
  longPress(pastTiles()[0]);
  QDialog* sheet = topDialog(nav());
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("exportJobButton")));
  // The counterpart of the home's sheet, where the same lookup finds a delete button.
  EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("deleteJobButton")));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("exportJobButton")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !exported.isEmpty(); }));
  EXPECT_EQ(exported, (QList<long long>{job.id}));

  QTest::mouseClick(pastTiles()[0], Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), routes::kHoldConditionPastJob);
  QWidget* detail = nav().currentRoute()->widget();
  EXPECT_EQ(detail->findChild<ScreenFrame*>()->title(), QStringLiteral("MV Done"));
  auto* button = detail->findChild<QPushButton*>(QStringLiteral("reactivateButton"));
  QTest::mouseClick(button, Qt::LeftButton);
  processEvents();
  const ExpectedConfirm question{"Reactivate this job?",
                                 "It will appear in your Active Jobs list and you can edit it again. Areas, findings, "
                                 "photos, and prior reports are kept.",
                                 "Reactivate", "Cancel", "filled"};
  // Closing the question without an answer counts as no: the status stays and the button can be
  // used again.
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Dismiss));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(jobs().jobById(job.id)->status, HcJobStatus::completed);

  // A failing write gives the button back with its notice.
  failUpdatesOf("jobs");
  QTest::mouseClick(button, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
  // Read without waiting, unlike the delete notices: by the time the confirmation helper returns,
  // the failed status change must already have been reported.
  ASSERT_TRUE(noticeText());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not reactivate job: ")));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), QStringLiteral("Reactivate"));
  db().execute(QStringLiteral("DROP TRIGGER fail_update_jobs"));

  QTest::mouseClick(button, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
  // Reactivation passes over the past jobs list, which no longer holds the job, and lands on the
  // home further down the stack.
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == routes::kHoldCondition; }));
  processEvents();
  EXPECT_EQ(jobs().jobById(job.id)->status, HcJobStatus::active);
  EXPECT_EQ(tiles("jobsWidget", "jobTile").size(), 1) << "the home reloaded with the job active";
}

// The other branch of the return: with no hold condition home in the stack, the detail goes back
// to the first screen.
TEST_F(HcHomeTest, ReactivatingWithoutTheHomeReturnsToTheFirstScreen) {
  const HcJob job = createJob(1, QStringLiteral("Alone"));
  complete(job.id, "2026-03-07T10:00:00.000Z");
  // Opened for its route table; the next line removes the home itself, leaving only "/" on the
  // stack.
  openHome();
  nav().popUntil(QStringLiteral("/"));
  processEvents();
  // Opened directly with a freshly read job as argument, skipping the list that normally passes
  // it.
  auto* detail = ScreenFixture::open<HcPastJobDetailScreen>(routes::kHoldConditionPastJob,
                                                            QVariant::fromValue(*jobs().jobById(job.id)));
  ASSERT_TRUE(detail);
  QTest::mouseClick(find<QPushButton>("reactivateButton"), Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm({"Reactivate this job?",
                             "It will appear in your Active Jobs list and you can edit it again. Areas, findings, "
                             "photos, and prior reports are kept.",
                             "Reactivate", "Cancel", "filled"},
                            ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return currentRouteName() == QStringLiteral("/"); }));
}

TEST_F(HcHomeTest, FailedLoadsShowRetryOnTheHomeAndThePastJobs) {
  const HcJob active = createJob(1, QStringLiteral("Active"));
  const HcJob done = createJob(1, QStringLiteral("Done"));
  complete(done.id, "2026-03-07T10:00:00.000Z");
  // Hiding the areas table breaks the loads, which need the areas, while the jobs table stays
  // readable. That is why jobById() below still works and can supply the detail's argument.
  db().execute(QStringLiteral("ALTER TABLE hc_areas RENAME TO hc_areas_away"));
  openHome();
  ASSERT_TRUE(find<LoadErrorPanel>("loadErrorPanel") || find<QWidget>("loadErrorPageWidget")->isVisible());
  EXPECT_TRUE(find<QWidget>("loadErrorPageWidget")->isVisible());
  // A failed load must leave a trace in the crash log as well as show the error page.
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("Hold condition home: load failed")));

  HcPastJobsController past(database, identity, *crashLogger);
  past.load();
  // The past jobs controllers report the failure through loadError() and do not let the exception
  // reach the caller.
  EXPECT_FALSE(past.loadError().isEmpty());
  HcPastJobDetailController detail(database, identity, *crashLogger);
  ASSERT_TRUE(detail.takeArgument(QVariant::fromValue(*jobs().jobById(done.id))));
  detail.load();
  EXPECT_FALSE(detail.loadError().isEmpty());

  // Puts the table back with its rows, so the retry meets a working database.
  db().execute(QStringLiteral("ALTER TABLE hc_areas_away RENAME TO hc_areas"));
  auto* retry = find<QWidget>("loadErrorPageWidget")->findChild<QPushButton*>();
  ASSERT_TRUE(retry);
  QTest::mouseClick(retry, Qt::LeftButton);
  processEvents();
  // One card out of two jobs: the completed one belongs to the past jobs only.
  EXPECT_EQ(tiles("jobsWidget", "jobTile").size(), 1);
  EXPECT_EQ(tiles("jobsWidget", "jobTile")[0]->titleLabel()->text(), active.name);
  // Loads again on the same controller, so this also checks that a successful load clears the
  // earlier error.
  past.load();
  EXPECT_TRUE(past.loadError().isEmpty());
  EXPECT_EQ(past.jobs().size(), 1u);
}

TEST(HcGuideTest, TheGuideCarriesItsSixSectionsWithEmDashes) {
  const ModuleGuide& guide = holdConditionGuide();
  ASSERT_EQ(guide.sections.size(), 6u);
  EXPECT_EQ(
      guide.sections[2].summary,
      QStringLiteral("Add an area for each hold inspected \u2014 the hold number identifies it. Each area collects "
                     "its own findings and photographs, and the report presents the inspection hold by hold."));
  EXPECT_EQ(guide.sections[3].tip,
            QStringLiteral("Shoot wide first, then close \u2014 the report reads best with context before detail."));
  EXPECT_EQ(guide.sections[3].steps.size(), 3);
  // A tip is optional; the first section has to go without one rather than carry an empty text.
  EXPECT_FALSE(guide.sections[0].tip.has_value());
}

}  // namespace
}  // namespace tw::test
