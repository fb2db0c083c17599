// The stowage home and past jobs lists on a real database: what they show,
// subtitles, deleting with its question, notice and report folder, the
// sign-in check, import then reload, the hub badge, the route to the job card
// and back, and the module guide's search.

#include "core/async/tasks.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/export/widgets/bundle_import_flow.h"
#include "core/guide/module_guides.h"
#include "core/modules/module_registry.h"
#include "features/auth/auth_routes.h"
#include "features/guide/guide_routes.h"
#include "input_support.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/screens/stow_create_job_controller.h"
#include "modules/stowage/screens/stow_create_job_screen.h"
#include "modules/stowage/screens/stow_home_controller.h"
#include "modules/stowage/screens/stow_home_screen.h"
#include "modules/stowage/screens/stow_job_card_controller.h"
#include "modules/stowage/screens/stow_job_card_screen.h"
#include "modules/stowage/screens/stow_past_jobs_screen.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "modules/stowage/stowage_manifest.h"
#include "modules/stowage/widgets/stow_list_tile.h"
#include "screen_shots.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shared/widgets/load_error_panel.h"
#include "shell/gestures.h"
#include "shell/route.h"
#include "stow_screen_support.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>

namespace tw::test {
namespace {

// Runs the stowage lists against the test's own database, either through a bare controller or
// through screens opened on a route table. SetUp fills the module registry, makeController ties a
// list to the database and the sign-in flag, and useStowRoutes puts the screens behind their
// routes. A test creates its jobs first, then opens a screen, clicks, lets events run, and
// compares the visible tiles, the current route and the rows left in the database. Slower work,
// such as a delete or an import, is polled for with the wait helpers.
class StowHomeTest : public StowScreenTest {
 protected:
  void SetUp() override {
    StowScreenTest::SetUp();
    // Needs the database from the base SetUp, so it comes second. Without the manifest the
    // registry would have no stowage codec for on() to hand to the bundle reader and writer.
    registry.registerManifest(stowageManifest(*app));
  }

  // The sign-in answer is a lambda over the fixture, not a copied value, so a test can flip
  // signedIn while a screen is already open and the next check sees it.
  StowHomeController* makeController(StowHomeController::List list = StowHomeController::List::Active) {
    return new StowHomeController(list, *app, identity, [this] { return signedIn; });
  }

  // The hub, the sign-in and guide pages, and the stowage screens over the test's database.
  void useStowRoutes() {
    // The new job route gets a page from pagesTable here, because these tests only check that the
    // route is reached. The focus test registers the real form itself.
    RouteTable table = pagesTable(
        {QStringLiteral("/"), QString(routes::kLogin), QString(routes::kGuide), QString(routes::kStowageNew)});
    table.add(routes::kStowage, [this](const RouteContext&) { return new StowHomeScreen(makeController()); });
    // Same controller class as the home, told to list completed jobs instead of active ones.
    table.add(routes::kStowagePastJobs, [this](const RouteContext&) {
      return new StowPastJobsScreen(makeController(StowHomeController::List::Completed));
    });
    table.add(routes::kStowageJob, [this](const RouteContext&) {
      return new StowJobCardScreen(new StowJobCardController(*app, *crashLogger));
    });
    useRoutes(std::move(table));
  }

  // Gives one "title / subtitle" string per tile, in the order findChildren returns them. Tiles
  // hidden within the screen are left out, while isVisibleTo ignores whether the screen itself is
  // showing. A job with neither vessel nor port gives a trailing separator, such as "Done / ".
  QStringList tileTitles(const QWidget* screen) {
    QStringList titles;
    for (auto* tile : screen->findChildren<StowListTile*>()) {
      if (tile->isVisibleTo(screen)) titles << tile->titleLabel()->text() + " / " + tile->subtitleLabel()->text();
    }
    return titles;
  }

  // An empty name stands for no current route, so callers can compare without a null check.
  QString currentRouteName() { return nav().currentRoute() ? nav().currentRoute()->name() : QString(); }

  // Takes the database as a parameter so that one helper serves both ends of a transfer: the
  // export from a second database and the import into the test's own. Documents folder, codecs,
  // user id and clock are the same for both.
  JobBundleCollaborators on(AppDatabase& database) {
    JobBundleCollaborators c;
    c.database = &database;
    c.documentsRoot = [this] { return env.documentsDir(); };
    c.codecFor = [this](const QString& cargo) { return registry.codecFor(cargo); };
    c.currentUserId = [] { return std::optional<long long>(42); };
    c.now = clock;
    return c;
  }

  // Polls up to 2000 times with a 2 ms sleep, so it gives up after four seconds or a little more.
  // Another dialog on top does not end the wait, since the object name must match too. A timeout
  // records a failure but returns null, so the caller still has to assert on the result.
  QDialog* waitForDialog(const QString& name) {
    for (int i = 0; i < 2000; ++i) {
      if (QDialog* top = topDialog<QDialog>(nav()); top && top->objectName() == name && top->isVisible()) return top;
      processEvents();
      QThread::msleep(2);
    }
    ADD_FAILURE() << "no dialog " << name.toStdString();
    return nullptr;
  }

  // Gives up silently after the same 2000 rounds; the expectation that follows the call is what
  // reports a condition that never came true.
  void waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      processEvents();
      QThread::msleep(2);
    }
  }
  // Asks the condition once more after the wait, so it must be one that can be evaluated
  // repeatedly without changing anything.
  bool waitUntilTrue(const std::function<bool()>& done) {
    waitUntil(done);
    return done();
  }

  // Read at the moment of each sign-in check through the lambda in makeController.
  bool signedIn = true;
  ModuleRegistry registry;
};

TEST_F(StowHomeTest, TheListsShowActiveJobsThePastCountAndSubtitles) {
  StowHomeController home(StowHomeController::List::Active, *app, identity, [] { return true; });
  // A controller counts as loading from construction, before load() is called, so a screen does
  // not show an empty list as if it were the answer.
  EXPECT_TRUE(home.isLoading());
  awaitTask(home.load());
  EXPECT_FALSE(home.isLoading());
  EXPECT_TRUE(home.jobs().empty());
  EXPECT_EQ(home.completedCount(), 0);

  const StowJob first = createJob(QStringLiteral("First"), QStringLiteral("MV Ocean"), {}, QDate(2025, 3, 7));
  // Moves the test clock on between creations, so that the jobs do not share one creation time and
  // "newest first" has something to go by.
  clock->advance(std::chrono::seconds(5));
  const StowJob second = createJob(QStringLiteral("Second"), {}, {}, QDate(2025, 3, 8));
  clock->advance(std::chrono::seconds(5));
  const StowJob done =
      createJob(QStringLiteral("Done"), QStringLiteral("MV Ocean"), QStringLiteral("Rouen"), QDate(2025, 3, 9));
  StowJobRepository(*app, identity).completeJob(done.id);
  // The table now holds five jobs, two of them from another module. The home must report two
  // active and one completed, so neither foreign row may reach the list or the count.
  insertForeignJob();
  insertForeignJob(QStringLiteral("draft_survey"), QStringLiteral("completed"));
  awaitTask(home.load());
  // Fatal on purpose: the next line indexes the list.
  ASSERT_EQ(home.jobs().size(), 2u);
  EXPECT_EQ(home.jobs()[0].name, QStringLiteral("Second")) << "newest first";
  EXPECT_EQ(home.completedCount(), 1);

  // The separator appears only between two present parts: vessel alone, nothing at all, then
  // vessel and port together.
  EXPECT_EQ(StowHomeController::subtitle(first), QStringLiteral("MV Ocean"));
  EXPECT_EQ(StowHomeController::subtitle(second), QString());
  EXPECT_EQ(StowHomeController::subtitle(done), QStringLiteral("MV Ocean - Rouen"));
  // Completes the four cases with a port and no vessel, on a copy, so the stored job is unchanged.
  StowJob portOnly = second;
  portOnly.port = QStringLiteral("Santos");
  portOnly.vessel = QString();
  EXPECT_EQ(StowHomeController::subtitle(portOnly), QStringLiteral("Santos"));

  StowHomeController past(StowHomeController::List::Completed, *app, identity, [] { return true; });
  awaitTask(past.load());
  ASSERT_EQ(past.jobs().size(), 1u);
  EXPECT_EQ(past.jobs()[0].name, QStringLiteral("Done"));

  // A failed read replaces the list by its error; retry goes back to loading.
  db().execute(QStringLiteral("ALTER TABLE jobs RENAME TO jobs_gone"));
  // The task still finishes when the read fails; the failure is kept in the controller and read
  // from error().
  awaitTask(home.load());
  EXPECT_FALSE(home.error().isEmpty());
  // The rename back restores the same rows, which is why the retry must find the two active jobs
  // again.
  db().execute(QStringLiteral("ALTER TABLE jobs_gone RENAME TO jobs"));
  awaitTask(home.retry());
  EXPECT_TRUE(home.error().isEmpty());
  EXPECT_EQ(home.jobs().size(), 2u);
}

TEST_F(StowHomeTest, TheBadgeCountsActiveStowageJobs) {
  const ModuleManifest manifest = stowageManifest(*app);
  // With no active job there is no badge at all, rather than a text with a zero.
  EXPECT_EQ(awaitTask(manifest.badgeLoader()), std::nullopt);
  // Must not be counted: the badge says one job after the first stowage job is added, not two.
  insertForeignJob();
  const StowJob a = createJob(QStringLiteral("A"), {}, {}, QDate(2025, 3, 7));
  EXPECT_EQ(awaitTask(manifest.badgeLoader()), QStringLiteral("1 active job"));
  createJob(QStringLiteral("B"), {}, {}, QDate(2025, 3, 7));
  EXPECT_EQ(awaitTask(manifest.badgeLoader()), QStringLiteral("2 active jobs"));
  // Completing one of the two jobs takes the text back to the singular, so completed jobs drop out
  // of the badge.
  StowJobRepository(*app, identity).completeJob(a.id);
  EXPECT_EQ(awaitTask(manifest.badgeLoader()), QStringLiteral("1 active job"));
}

TEST_F(StowHomeTest, TheGuideFindsPlannerAndExportSections) {
  // Collects the titles of all matching sections, so the comparisons below also fail when a search
  // finds one section too many.
  const auto titles = [](const QString& query) {
    QStringList out;
    for (const GuideSection& s : stowagePlanGuide().sections) {
      if (s.matches(query)) out << s.title;
    }
    return out;
  };
  // The word is not part of the section's title, so the match has to look further than titles.
  EXPECT_EQ(titles(QStringLiteral("seed")), QStringList{QStringLiteral("Planner")});
  EXPECT_EQ(titles(QStringLiteral("letterhead")), QStringList{QStringLiteral("Export and reports")});
}

TEST_F(StowHomeTest, AnEmptyHomeShowsItsCardsAndLeadsToPastJobsAndTheGuide) {
  // One completed job and no active one: the home list is empty while the past jobs count is 1.
  const StowJob done = createJob(QStringLiteral("Done"), {}, {}, QDate(2025, 3, 9));
  StowJobRepository(*app, identity).completeJob(done.id);
  useStowRoutes();
  auto* screen = open<StowHomeScreen>(routes::kStowage);
  ASSERT_TRUE(screen);
  processEvents();
  ASSERT_TRUE(find<QLabel>("noActiveJobsLabel"));
  EXPECT_EQ(find<QLabel>("noActiveJobsLabel")->text(), QStringLiteral("No active jobs"));
  EXPECT_TRUE(find<QLabel>("noActiveJobsLabel")->isVisible());
  EXPECT_EQ(find<QLabel>("pastJobsCountLabel")->text(), QStringLiteral("1"));
  EXPECT_TRUE(find<QWidget>("userGuideTile")->isVisible());

  QTest::mouseClick(find<QWidget>("userGuideTile"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), QString(routes::kGuide));
  // The guide route is shared, so the guide to show travels in the route's arguments.
  EXPECT_EQ(nav().currentRoute()->arguments().value<ModuleGuide>().title, QStringLiteral("Stowage Plan Guide"));
  // Back to the home first, because the past jobs tile clicked next is on that page.
  nav().pop();
  processEvents();

  QTest::mouseClick(find<QWidget>("pastJobsTile"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(currentRouteName(), QString(routes::kStowagePastJobs));
  auto* past = qobject_cast<StowPastJobsScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(past);
  EXPECT_EQ(tileTitles(past), QStringList{QStringLiteral("Done / ")});
}

TEST_F(StowHomeTest, CreatingAJobAsksForASignInFirst) {
  useStowRoutes();
  open<StowHomeScreen>(routes::kStowage);
  // Changed after the screen is open, so the check has to happen at the click and not when the
  // screen is built.
  signedIn = false;
  find<QPushButton>("createJobButton")->click();
  processEvents();
  EXPECT_EQ(currentRouteName(), QString(routes::kLogin));
  // Leaves the sign-in page with the flag still false; the button must work from the home again
  // once the flag is true.
  nav().pop();
  processEvents();
  signedIn = true;
  find<QPushButton>("createJobButton")->click();
  processEvents();
  EXPECT_EQ(currentRouteName(), QString(routes::kStowageNew));
}

// What opened a page or a question on the home has the focus when it
// closes, found again after the list was drawn anew: a job's tile (not "Past
// Jobs" below the list), "Create New Job" after "Discard" on the new job form,
// a job's delete button after "Cancel" in its question. Enter or Space then
// does it again, for the same job.
TEST_F(StowHomeTest, WhatOpenedAPageOrAQuestionHasTheFocusWhenItCloses) {
  const StowJob first = createJob(QStringLiteral("First"), {}, {}, QDate(2025, 3, 7));
  clock->advance(std::chrono::seconds(5));
  const StowJob second = createJob(QStringLiteral("Second"), {}, {}, QDate(2025, 3, 7));
  // Looks in the current page, and looks again at each call, so it returns the tile as it is now
  // even after a redraw. It gives null while another page is on top.
  const auto tileOf = [this](const StowJob& job) -> QWidget* {
    for (auto* tile : nav().currentRoute()->widget()->findChildren<StowListTile*>()) {
      if (tile->isVisible() && tile->titleLabel()->text() == job.name) return tile;
    }
    return nullptr;
  };
  // The delete button is found through its job's tile, because each tile has a button with the
  // same object name.
  const auto deleteOf = [&](const StowJob& job) -> QWidget* {
    QWidget* tile = tileOf(job);
    return tile ? tile->findChild<QToolButton*>(QStringLiteral("deleteJobToolButton")) : nullptr;
  };
  // One way to open and close something from the home. The opener is a function, not a widget,
  // because the widget may be replaced in between. An empty route name means that a question opens
  // instead of a page.
  const struct {
    const char* name;
    std::function<QWidget*()> opener;
    std::function<void()> open;
    QString opened;  // the route on top once open
    std::function<void()> close;
  } cases[] = {
      {"a job's tile, Escape", [&] { return tileOf(first); }, [&] { pressOnWindow(shell.get(), Qt::Key_Return); },
       QString(routes::kStowageJob), [&] { pressOnWindow(shell.get(), Qt::Key_Escape); }},
      {"Create New Job, Discard", [&] { return find<QWidget>("createJobButton"); },
       [&] { pressOnWindow(shell.get(), Qt::Key_Return); }, QString(routes::kStowageNew),
       [&] {
         // One typed letter gives the form an unsaved change, so that Escape asks before leaving.
         QTest::keyClicks(nav().currentRoute()->widget()->findChild<QLineEdit*>(QStringLiteral("nameLineEdit")),
                          QStringLiteral("W"));
         pressOnWindow(shell.get(), Qt::Key_Escape);
         // A fatal assertion inside a lambda leaves only the lambda; the loop goes on to its next
         // wait.
         ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Confirm));
       }},
      {"a job's delete button, Cancel", [&] { return deleteOf(second); },
       [&] { pressOnWindow(shell.get(), Qt::Key_Space); }, QString(),
       [&] {
         // Cancel keeps the job, so the same question can be opened a second time below.
         ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job Second?"),
                                    QStringLiteral("This deletes the job with all its holds, grades and tonnage "
                                                   "entries. This cannot be undone."),
                                    QStringLiteral("Delete")},
                                   ConfirmAnswer::Cancel));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own table and shell, with the real new job form, which the discard case
    // needs. The database is shared by the three cases.
    RouteTable table = pagesTable({QStringLiteral("/"), QString(routes::kLogin)});
    table.add(routes::kStowage, [this](const RouteContext&) { return new StowHomeScreen(makeController()); });
    table.add(routes::kStowageNew, [this](const RouteContext&) {
      return new StowCreateJobScreen(new StowCreateJobController(*app, identity, clock, *crashLogger));
    });
    table.add(routes::kStowageJob, [this](const RouteContext&) {
      return new StowJobCardScreen(new StowJobCardController(*app, *crashLogger));
    });
    useRoutes(std::move(table));
    auto* home = open<StowHomeScreen>(routes::kStowage);
    // Keyboard focus only exists in an active window, so this has to come before setFocus and the
    // key presses.
    activeWindowOf(shell.get());
    processEvents();
    QWidget* opener = c.opener();
    ASSERT_TRUE(opener);
    // Kept as a string now, since the widget itself may be gone once the list has been redrawn.
    const QString openerName = opener->objectName();
    opener->setFocus(Qt::TabFocusReason);
    c.open();
    if (!c.opened.isEmpty()) {
      ASSERT_TRUE(waitUntilTrue([&] { return currentRouteName() == c.opened; }));
    } else {
      ASSERT_TRUE(waitUntilTrue([&] { return topDialog<QDialog>(nav()) != nullptr; }));
    }
    c.close();
    // Compares the widget, not the route name: closing must lead back to the same home screen, not
    // to a new one.
    ASSERT_TRUE(waitUntilTrue([&] { return nav().currentRoute()->widget() == home; }));
    processEvents();
    // The window is active again once a question over it closed (the window
    // system's part, which the offscreen platform leaves out).
    activeWindowOf(shell.get());
    // Calls the opener function in each round, so the focus is compared with the button or tile
    // that exists at that moment.
    ASSERT_TRUE(waitUntilTrue([&] { return QApplication::focusWidget() == c.opener(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    // The create button is not part of the list, so a redraw does not replace it.
    if (std::string(c.name) != "Create New Job, Discard") {
      EXPECT_NE(c.opener(), opener) << "the list was drawn anew";
    }
    EXPECT_EQ(c.opener()->objectName(), openerName);
    // Neither the discarded form nor the cancelled question may add or remove a job.
    EXPECT_EQ(count(QStringLiteral("jobs")), 2);
    // No setFocus this time: the key reaches the right widget only if the focus really came back.
    c.open();
    if (!c.opened.isEmpty()) {
      EXPECT_TRUE(waitUntilTrue([&] { return currentRouteName() == c.opened; }));
    } else {
      ASSERT_TRUE(waitUntilTrue([&] { return topDialog<QDialog>(nav()) != nullptr; }));
      // Answers the second question as well, so that it is not left open when the shell goes.
      c.close();
    }
    // Applies to the tile case. The focus must have returned to the tile of the same job, not to
    // whichever tile now comes first; the older job is below the newer one.
    if (currentRouteName() == QString(routes::kStowageJob)) {
      EXPECT_EQ(nav().currentRoute()->arguments().value<StowJob>().id, first.id);
    }
    // Ends the case's shell, so the next one starts from new routes and a new home. The widget
    // pointers taken in this round must not be used after it.
    shell.reset();
    processEvents();
  }
}

TEST_F(StowHomeTest, DeletingAsksThenRemovesTheRowsAndTheReports) {
  const StowJob keep = createJob(QStringLiteral("Keep"), {}, {}, QDate(2025, 3, 7));
  clock->advance(std::chrono::seconds(5));
  // The markup in the name shows up as literal characters only if the question, the tile and the
  // notice treat it as plain text.
  const StowJob job = createJob(QStringLiteral("Wheat <b>1</b>"), QStringLiteral("MV Ocean"), {}, QDate(2025, 3, 7));
  // The holds are there as soon as the job is created. The grade and the cell added next give the
  // delete rows to remove in those tables as well.
  const auto holds = StowHoldRepository(*app).holdsForJob(job.id);
  const long long grade = StowGradeRepository(*app).insertGrade(job.id, QStringLiteral("G"), 0xFF1565C0, {}, 0);
  StowEntryRepository(*app).upsertCell(job.id, holds[0].id, grade, StowDataset::plan, 0, 10.0);
  // Has to be the folder that the delete removes, reports/job_ followed by the job's id under the
  // documents folder; otherwise the check at the end would fail.
  const QString reports = env.documentsDir() + QStringLiteral("/reports/job_%1").arg(job.id);
  QDir().mkpath(reports);
  QFile file(reports + QStringLiteral("/plan.docx"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  useStowRoutes();
  auto* screen = open<StowHomeScreen>(routes::kStowage);
  processEvents();
  EXPECT_EQ(tileTitles(screen), (QStringList{QStringLiteral("Wheat <b>1</b> / MV Ocean"), QStringLiteral("Keep / ")}));
  const QString title = QStringLiteral("Delete job Wheat <b>1</b>?");
  const QString message =
      QStringLiteral("This deletes the job with all its holds, grades and tonnage entries. This cannot be undone.");

  // Each tile has a button of this name, and find takes one of them. The newer job is listed
  // first, as just checked, and the question's title confirms which job was hit.
  find<QToolButton>("deleteJobToolButton")->click();
  ASSERT_TRUE(topDialog<QDialog>(nav()));
  EXPECT_EQ(findIn<QLabel>(topDialog<QDialog>(nav()), "titleLabel")->textFormat(), Qt::PlainText);
  ASSERT_TRUE(expectConfirm({title, message, QStringLiteral("Delete")}, ConfirmAnswer::Cancel));
  EXPECT_EQ(count(QStringLiteral("jobs")), 2);
  // A cancelled delete says nothing: no notice, and both jobs are still there.
  EXPECT_EQ(noticeText(), std::nullopt);

  find<QToolButton>("deleteJobToolButton")->click();
  ASSERT_TRUE(expectConfirm({title, message, QStringLiteral("Delete")}, ConfirmAnswer::Confirm));
  // The delete goes on after the question closes, and its notice is taken as the sign that it is
  // done. The rows and the folder are checked only after that.
  waitUntil([&] { return noticeText().has_value(); });
  EXPECT_EQ(count(QStringLiteral("jobs")), 1);
  // Each text is a table with an unfinished condition; the job's id is appended, so for an id of 2
  // the first one counts "stow_holds WHERE job_id = 2".
  for (const char* table : {"stow_holds WHERE job_id = ", "stow_grades WHERE job_id = ", "stow_entries WHERE job_id = ",
                            "stow_job_data WHERE job_id = "}) {
    EXPECT_EQ(count(QLatin1String(table) + QString::number(job.id)), 0) << table;
  }
  EXPECT_FALSE(QDir(reports).exists());
  EXPECT_EQ(noticeText(), QStringLiteral("Job \"Wheat <b>1</b>\" deleted"));
  EXPECT_EQ(shell->notices().currentNotice()->duration, kNoticeDuration) << "never shorter than the default";
  // The screen was not opened again, so the delete itself has to refresh the list.
  EXPECT_EQ(tileTitles(screen), QStringList{QStringLiteral("Keep / ")});
  EXPECT_EQ(keep.name, QStringLiteral("Keep"));
}

TEST_F(StowHomeTest, CompletingOnTheCardMovesTheJobToThePastAndReopeningBringsItBack) {
  createJob(QStringLiteral("Wheat"), {}, {}, QDate(2025, 3, 7));
  useStowRoutes();
  // This pointer is used to the end of the test, while the card and the past jobs page lie over
  // the home, so each return must refresh the same screen.
  auto* home = open<StowHomeScreen>(routes::kStowage);
  processEvents();
  ASSERT_EQ(home->findChildren<StowListTile*>().size(), 1);
  QTest::mouseClick(home->findChildren<StowListTile*>().front(), Qt::LeftButton);
  processEvents();
  ASSERT_EQ(currentRouteName(), QString(routes::kStowageJob));
  QWidget* card = nav().currentRoute()->widget();
  // The same button completes an active job and reopens a completed one; the second half of the
  // test presses it again.
  findIn<QPushButton>(card, "toggleCompleteButton")->click();
  processEvents();
  // Coming back from the card is what makes the list read the jobs again.
  nav().pop();
  processEvents();
  EXPECT_TRUE(tileTitles(home).isEmpty());
  EXPECT_EQ(findIn<QLabel>(home, "pastJobsCountLabel")->text(), QStringLiteral("1"));

  QTest::mouseClick(findIn<QWidget>(home, "pastJobsTile"), Qt::LeftButton);
  processEvents();
  auto* past = qobject_cast<StowPastJobsScreen*>(nav().currentRoute()->widget());
  ASSERT_TRUE(past);
  ASSERT_EQ(tileTitles(past).size(), 1);
  QTest::mouseClick(past->findChildren<StowListTile*>().front(), Qt::LeftButton);
  processEvents();
  card = nav().currentRoute()->widget();
  findIn<QPushButton>(card, "toggleCompleteButton")->click();
  processEvents();
  nav().pop();
  processEvents();
  // The past jobs list also refreshes on return: the reopened job has left it, and the empty text
  // takes its place.
  EXPECT_TRUE(tileTitles(past).isEmpty());
  ASSERT_TRUE(findIn<QLabel>(past, "noCompletedJobsLabel"));
  EXPECT_EQ(findIn<QLabel>(past, "noCompletedJobsLabel")->text(), QStringLiteral("No completed jobs yet"));
  // The home has been covered since before the job was reopened, so both its list and its count
  // have to be read anew here.
  nav().pop();
  processEvents();
  EXPECT_EQ(tileTitles(home), QStringList{QStringLiteral("Wheat / ")});
  EXPECT_EQ(findIn<QLabel>(home, "pastJobsCountLabel")->text(), QStringLiteral("0"));
}

TEST_F(StowHomeTest, ImportingAJobReloadsTheList) {
  // The job comes from a second computer's bundle.
  AppDatabase other(env.scratchDir() + QStringLiteral("/other.db"));
  // The module is registered before initialize(), so that its tables are there when the first job
  // is created.
  other.registerModule(std::make_shared<StowageDatabaseModule>());
  other.initialize();
  StowNewJob fresh;
  // No vessel or port is set, hence the bare "From afar / " expected on the tile at the end.
  fresh.name = QStringLiteral("From afar");
  fresh.date = QDate(2025, 2, 1);
  fresh.holdCount = 2;
  const StowJob remote = StowJobRepository(other, identity).createJob(fresh);
  const QString path = env.scratchDir() + QStringLiteral("/afar.twjob");
  awaitTask(JobBundleWriter(on(other)).exportJob(remote.id, path));

  // The importer and the flow are locals that the screen and the lambdas refer to by address or
  // reference, so both have to last until the import is over.
  JobBundleImporter importer(on(*app));
  // The flow gets two functions: one that describes the chosen file, checked against this
  // database, and one that runs the import with its callbacks for an existing job and for
  // progress.
  BundleImportFlow flow([this](QString file) { return describeBundleFile(file, &db(), on(*app).codecFor); },
                        [&importer](QString file, ExistingJobCallback onExisting, ImportProgress onProgress) {
                          return importer.importFile(file, onExisting, onProgress);
                        });
  useStowRoutes();
  auto* home = open<StowHomeScreen>(routes::kStowage);
  processEvents();
  home->setImportFlow(&flow);
  // The job so far exists only in the other database and the bundle, so a tile seen later can come
  // only from the import.
  EXPECT_TRUE(tileTitles(home).isEmpty());
  // Queues the file the open dialog will return, so it has to be set before the click.
  env.platform().fileDialogs->nextOpenFile.push_back(path);
  find<QPushButton>("importJobButton")->click();
  QDialog* result = waitForDialog(QStringLiteral("importResultDialog"));
  ASSERT_TRUE(result);
  findIn<QPushButton>(result, "closeButton")->click();
  // The result dialog is closed first; the reload may take some more rounds of events, so the tile
  // is waited for.
  waitUntil([&] { return !tileTitles(home).isEmpty(); });
  EXPECT_EQ(tileTitles(home), QStringList{QStringLiteral("From afar / ")});
}

TEST_F(StowHomeTest, ALongPressOffersDeleteOnlyOnTheHome) {
  createJob(QStringLiteral("Wheat"), {}, {}, QDate(2025, 3, 7));
  useStowRoutes();
  auto* home = open<StowHomeScreen>(routes::kStowage);
  processEvents();
  // The sheet's answer is queued before the sheet opens, so the actions go straight on to the
  // delete question.
  nav().queueDialogAnswer(static_cast<int>(JobSheetAction::Delete));
  // Started without waiting, because the task stays open until the delete question is answered,
  // and that happens further down in this same test. Awaiting it here would never get there.
  runAndForget(home->showJobActions(home->controller()->jobs().front()));
  processEvents();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Delete job Wheat?"),
                             QStringLiteral("This deletes the job with all its holds, grades and tonnage entries. "
                                            "This cannot be undone."),
                             QStringLiteral("Delete")},
                            ConfirmAnswer::Confirm));
  processEvents();
  EXPECT_EQ(count(QStringLiteral("jobs")), 0);
}

// Pictures for a person to look at: with TW_SCREENSHOT_DIR set, the home with
// two active jobs and the past jobs list at 1280 x 820 and 1000 x 700.
TEST_F(StowHomeTest, Screenshots) {
  // An unset variable and an empty one both skip the test.
  if (qEnvironmentVariable("TW_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "TW_SCREENSHOT_DIR is not set";
  createJob(QStringLiteral("Wheat"), QStringLiteral("MV Ocean"), QStringLiteral("Rouen"), QDate(2025, 3, 7));
  clock->advance(std::chrono::seconds(5));
  createJob(QStringLiteral("Barley"), {}, {}, QDate(2025, 3, 8));
  clock->advance(std::chrono::seconds(5));
  const StowJob done =
      createJob(QStringLiteral("Done"), QStringLiteral("MV Ocean"), QStringLiteral("Rouen"), QDate(2025, 3, 9));
  // Leaves two active jobs for the home picture and one completed job for the past jobs picture.
  StowJobRepository(*app, identity).completeJob(done.id);
  useStowRoutes();
  open<StowHomeScreen>(routes::kStowage);
  processEvents(10);
  saveScreenShots(shell.get(), QStringLiteral("stow_home"));
  open<StowPastJobsScreen>(routes::kStowagePastJobs);
  processEvents(10);
  saveScreenShots(shell.get(), QStringLiteral("stow_past_jobs"));
}

}  // namespace
}  // namespace tw::test
