// A stowage job's card: its figures read from a real database (only entries
// with a tonnage count), the summary texts, completing and reopening, the
// route argument, failures, and the screen's tiles, reloads and button.

#include "features/settings/settings_tile.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/screens/stow_job_card_controller.h"
#include "modules/stowage/screens/stow_job_card_screen.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "screen_shots.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/progress_circle.h"
#include "shell/screen_frame.h"
#include "stow_screen_support.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace tw::test {
namespace {

// Drives the controller directly, with no shell or widgets. What the card would show is read from
// its getters, and what it stored is read back from the test database.
class StowJobCardControllerTest : public StowScreenTest {
 protected:
  // Passes the job wrapped in a QVariant, the form in which a route hands it over. It does not
  // load, so the card stays in its loading state until the test awaits load(). The check is an
  // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  std::unique_ptr<StowJobCardController> makeController(const StowJob& job) {
    auto controller = std::make_unique<StowJobCardController>(*app, *crashLogger);
    EXPECT_TRUE(controller->takeArgument(QVariant::fromValue(job)));
    return controller;
  }
  // Puts the four counts in a fixed order: holds, grades, plan entries, final entries. Comparing
  // them as one list makes a mismatch print the whole set, so a count that landed in the wrong
  // place is easy to spot.
  QStringList figures(const StowJobCardController& c) {
    return {QString::number(c.holdsCount()), QString::number(c.gradesCount()), QString::number(c.planEntriesCount()),
            QString::number(c.finalEntriesCount())};
  }
  // Stays empty unless a test connects the controller's notice signal to it, so an empty list
  // proves nothing without that connection.
  QStringList notices;
};

TEST_F(StowJobCardControllerTest, ANewJobCountsItsHoldsAndNothingElse) {
  // The two empty arguments are the vessel and the port, and 4 is the number of holds. The holds
  // are created together with the job, which is why the card counts 4 before anything else has
  // been entered.
  const StowJob job = createJob(QStringLiteral("Wheat"), {}, {}, QDate(2025, 3, 7), 4);
  auto card = makeController(job);
  // Taking the argument does not end the loading state, although the job itself is already known;
  // that needs a finished load().
  EXPECT_TRUE(card->isLoading());
  awaitTask(card->load());
  EXPECT_FALSE(card->isLoading());
  EXPECT_EQ(figures(*card), (QStringList{"4", "0", "0", "0"}));
  EXPECT_FALSE(card->isCompleted());
  EXPECT_EQ(card->vesselText(), QStringLiteral("Vessel not set"));
  // Without a port the line is the date alone, with no leading separator.
  EXPECT_EQ(card->placeAndDateText(), QStringLiteral("2025-03-07"));
}

// No load is run here, so the texts must come from the argument alone. The job with id 1 is built
// in memory and is not written by this test.
TEST_F(StowJobCardControllerTest, SummaryTextsFollowVesselPortAndDate) {
  // The inputs are optional because a missing value, an empty string and a string of blanks are
  // different inputs that must all read as not set.
  struct Case {
    std::optional<QString> vessel, port;
    QDate date;
    QString vesselText, lineText;
  };
  // The rows also pin two formatting details. Markup in a vessel name passes through unchanged, as
  // the controller does not escape it. The year is printed without padding while month and day
  // have two digits, so the year 987 gives 987-11-05.
  const Case cases[] = {
      {QStringLiteral("MV Ocean"), QStringLiteral("Santos, Brazil"), QDate(2025, 3, 7), QStringLiteral("MV Ocean"),
       QStringLiteral("Santos, Brazil  -  2025-03-07")},
      {std::nullopt, std::nullopt, QDate(2024, 12, 31), QStringLiteral("Vessel not set"), QStringLiteral("2024-12-31")},
      {QStringLiteral(""), QStringLiteral(""), QDate(2026, 1, 2), QStringLiteral("Vessel not set"),
       QStringLiteral("2026-01-02")},
      {QStringLiteral("  "), QStringLiteral("  "), QDate(2026, 1, 2), QStringLiteral("Vessel not set"),
       QStringLiteral("2026-01-02")},
      {QStringLiteral("<b>Bold</b>"), QStringLiteral("Rouen"), QDate(987, 11, 5), QStringLiteral("<b>Bold</b>"),
       QStringLiteral("Rouen  -  987-11-05")},
  };
  for (const Case& c : cases) {
    StowJob job;
    job.id = 1;
    job.name = QStringLiteral("Job");
    job.vessel = c.vessel;
    job.port = c.port;
    // A job's date is held as milliseconds since the epoch, taken at the start of that day in
    // local time. The text comes out right only if the controller converts back in the same time
    // zone; otherwise the day could shift by one. The year 987 also covers a negative value.
    job.date = TimePoint(std::chrono::milliseconds(c.date.startOfDay().toMSecsSinceEpoch()));
    // A controller accepts one job in its lifetime, so the loop needs a new one for each case.
    StowJobCardController card(*app, *crashLogger);
    ASSERT_TRUE(card.takeArgument(QVariant::fromValue(job)));
    EXPECT_EQ(card.vesselText(), c.vesselText);
    EXPECT_EQ(card.placeAndDateText(), c.lineText);
  }
}

TEST_F(StowJobCardControllerTest, OnlyEntriesWithATonnageCountInEachDataset) {
  const StowJob job =
      createJob(QStringLiteral("Corn"), QStringLiteral("MV Corn"), QStringLiteral("Rouen"), QDate(2025, 3, 7), 2);
  // The second job has two holds of its own and gets a grade and a plan entry below. If a query
  // forgot to filter by job, the card would show 4 holds, 3 grades and 3 plan entries instead of 2
  // of each.
  const StowJob other = createJob(QStringLiteral("Other"), {}, {}, QDate(2025, 3, 7), 2);
  const auto holds = StowHoldRepository(*app).holdsForJob(job.id);
  StowGradeRepository grades(*app);
  const long long wheat = grades.insertGrade(job.id, QStringLiteral("Wheat"), 0xFF0000, std::nullopt, 0);
  const long long barley = grades.insertGrade(job.id, QStringLiteral("Barley"), 0x00FF00, std::nullopt, 1);
  StowEntryRepository entries(*app);
  // Of the three plan cells, 1200.0 and 0.0 count and the empty one does not, which gives 2. Of
  // the two final cells only 800.0 counts, which gives 1.
  entries.upsertCell(job.id, holds[0].id, wheat, StowDataset::plan, 0, 1200.0);
  entries.upsertCell(job.id, holds[1].id, wheat, StowDataset::plan, 0, std::nullopt);
  entries.upsertCell(job.id, holds[0].id, barley, StowDataset::plan, 1, 0.0);
  entries.upsertCell(job.id, holds[1].id, barley, StowDataset::finalData, 0, 800.0);
  entries.upsertCell(job.id, holds[0].id, barley, StowDataset::finalData, 0, std::nullopt);
  // Another job's figures never reach this card.
  const long long otherGrade = grades.insertGrade(other.id, QStringLiteral("Rice"), 0x0000FF, std::nullopt, 0);
  entries.upsertCell(other.id, StowHoldRepository(*app).holdsForJob(other.id)[0].id, otherGrade, StowDataset::plan, 0,
                     5.0);

  auto card = makeController(job);
  awaitTask(card->load());
  EXPECT_EQ(figures(*card), (QStringList{"2", "2", "2", "1"})) << "a zero tonnage is a tonnage; an empty one is not";

  // A tonnage typed into the empty cell raises the count at the next load;
  // the figures stay as they were until then.
  entries.upsertCell(job.id, holds[1].id, wheat, StowDataset::plan, 0, 300.0);
  // The write went through a separate repository object and the card is not told of it, so the old
  // count of 2 must still stand. The next load reads the cell again and gives 3.
  EXPECT_EQ(card->planEntriesCount(), 2);
  awaitTask(card->load());
  EXPECT_EQ(figures(*card), (QStringList{"2", "2", "3", "1"}));
}

// The same call completes an active job and reopens a completed one. Both directions are checked
// on the card and in the stored row, so a change that reached just one of them would fail.
TEST_F(StowJobCardControllerTest, CompletingAndReopeningFollowTheStoredStatus) {
  const StowJob job = createJob(QStringLiteral("Soy"), {}, QStringLiteral("Paranagua"), QDate(2025, 3, 7));
  auto card = makeController(job);
  awaitTask(card->load());
  int changes = 0;
  // Counts the signals that would make a screen refresh. The check below asks for at least one, so
  // the controller is free to announce a change more than once per toggle.
  QObject::connect(card.get(), &StowJobCardController::changed, [&] { ++changes; });

  // Moves the test clock on, so that the job is completed at a later time than it was created.
  clock->advance(std::chrono::minutes(5));
  awaitTask(card->toggleComplete());
  EXPECT_TRUE(card->isCompleted());
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("status")), QStringLiteral("completed"));
  EXPECT_TRUE(jobRow(job.id).asText(QStringLiteral("completed_at")).has_value());
  EXPECT_GE(changes, 1);

  awaitTask(card->toggleComplete());
  EXPECT_FALSE(card->isCompleted());
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("status")), QStringLiteral("active"));
  // Reopening must clear the completion time as well as the status, or an active job would keep
  // the mark of an earlier completion.
  EXPECT_FALSE(jobRow(job.id).asText(QStringLiteral("completed_at")).has_value());
}

TEST_F(StowJobCardControllerTest, TheJobReadBackReplacesTheArgumentUnlessItIsGone) {
  const StowJob job = createJob(QStringLiteral("Rice"), QStringLiteral("MV One"), {}, QDate(2025, 3, 7), 3);
  auto card = makeController(job);
  awaitTask(card->load());
  // Changes the row behind the card's back through another repository, so the new vessel can reach
  // the card only by being read again in load().
  StowJobRepository(*app, identity).updateVessel(job.id, QStringLiteral("MV Two"));
  awaitTask(card->load());
  EXPECT_EQ(card->vesselText(), QStringLiteral("MV Two"));

  // Once the row is deleted the load finds no job to replace the held one. The job's name and
  // vessel stay, but the counts are read afresh and the three holds drop to 0.
  StowJobRepository(*app, identity).deleteJob(job.id);
  awaitTask(card->load());
  // Has to be an ASSERT, as the next line dereferences the job.
  ASSERT_TRUE(card->job());
  EXPECT_EQ(card->job()->name, QStringLiteral("Rice")) << "the job held so far stays";
  EXPECT_EQ(card->vesselText(), QStringLiteral("MV Two"));
  EXPECT_EQ(card->holdsCount(), 0);
}

TEST_F(StowJobCardControllerTest, OnlyAStowJobArgumentIsTakenAndOnlyOnce) {
  const StowJob job = createJob(QStringLiteral("Rice"), {}, {}, QDate(2025, 3, 7));
  StowJobCardController card(*app, *crashLogger);
  // The near misses are an empty variant, the job's id, its name and a map that holds the id. None
  // of them is turned into a job, even though a matching one is stored.
  for (const QVariant& argument : {QVariant(), QVariant(job.id), QVariant(QStringLiteral("Rice")),
                                   QVariant::fromValue(QVariantMap{{QStringLiteral("id"), job.id}})}) {
    EXPECT_FALSE(card.takeArgument(argument)) << argument.typeName();
  }
  // Loading without a job must end without a crash and without leaving the loading state.
  awaitTask(card.load());
  EXPECT_FALSE(card.job());
  EXPECT_TRUE(card.isLoading()) << "without a job the card keeps waiting";

  // Keeps the id and changes only the name, so the name tells which of the two jobs the card holds
  // at the end.
  StowJob second = job;
  second.name = QStringLiteral("Another");
  // The refused arguments and the empty load above have not used up the card's one chance, so the
  // first real job is still accepted. The one after it is refused and leaves the first in place.
  EXPECT_TRUE(card.takeArgument(QVariant::fromValue(job)));
  EXPECT_FALSE(card.takeArgument(QVariant::fromValue(second)));
  EXPECT_EQ(card.job()->name, QStringLiteral("Rice"));
}

TEST_F(StowJobCardControllerTest, FailuresKeepWhatIsShownAndSayWhatWentWrong) {
  const StowJob job = createJob(QStringLiteral("Oats"), {}, {}, QDate(2025, 3, 7), 2);
  auto card = makeController(job);
  QObject::connect(card.get(), &StowJobCardController::notice, [&](const QString& text) { notices << text; });

  // Renaming the table makes the real query fail with an SQL error that names it, and renaming it
  // back repairs the database without losing rows.
  db().execute(QStringLiteral("ALTER TABLE stow_grades RENAME TO stow_grades_away"));
  awaitTask(card->load());
  // A failed first load leaves the card loading, with the reason in loadError(). A screen
  // therefore has to look at the error as well as at isLoading().
  EXPECT_TRUE(card->isLoading());
  EXPECT_TRUE(card->loadError().contains(QStringLiteral("stow_grades"))) << card->loadError().toStdString();
  EXPECT_TRUE(notices.isEmpty()) << "a failing first load shows the error panel, not a notice";

  db().execute(QStringLiteral("ALTER TABLE stow_grades_away RENAME TO stow_grades"));
  // The same controller can load again after a failure, and success must clear the old error text.
  awaitTask(card->load());
  EXPECT_FALSE(card->isLoading());
  EXPECT_TRUE(card->loadError().isEmpty());
  EXPECT_EQ(card->holdsCount(), 2);

  // The trigger aborts each update of the jobs table and leaves reading alone, so storing the
  // status fails while load() still works.
  db().execute(QStringLiteral(
      "CREATE TRIGGER refuse_status BEFORE UPDATE ON jobs BEGIN SELECT RAISE(ABORT, 'database is locked'); END"));
  awaitTask(card->toggleComplete());
  ASSERT_EQ(notices.size(), 1);
  // The notice is a general sentence without the database's own message. That message goes to the
  // crash log, which the last line of the test checks.
  EXPECT_EQ(notices[0], QStringLiteral("Could not complete the job: the change could not be stored."));
  // The status must not run ahead of the database: as the update was refused, the card still shows
  // the job as active.
  EXPECT_FALSE(card->isCompleted());
  EXPECT_EQ(card->holdsCount(), 2);

  // This time a load fails after an earlier one succeeded. That is reported as a notice, while
  // loadError() stays empty so that the error panel does not replace figures which can still be
  // shown.
  db().execute(QStringLiteral("ALTER TABLE stow_holds RENAME TO stow_holds_away"));
  awaitTask(card->load());
  ASSERT_EQ(notices.size(), 2);
  EXPECT_TRUE(notices[1].startsWith(QStringLiteral("Could not load the job: "))) << notices[1].toStdString();
  EXPECT_EQ(card->holdsCount(), 2) << "the figures shown stay";
  EXPECT_TRUE(card->loadError().isEmpty());
  // Polls the log instead of reading it once, so the test does not rely on the entry being written
  // by the time the toggle ends.
  ASSERT_TRUE(waitUntil([&] { return crashLogText().contains(QStringLiteral("database is locked")); }));
}

// Runs the real screen inside the shell, with its labels found by object name. The card has to be
// opened through openCard() first, because several helpers use the card pointer without checking
// it.
class StowJobCardScreenTest : public StowScreenTest {
 protected:
  StowJobCardScreen* openCard(const QVariant& argument) {
    if (!hasShell()) {
      RouteTable table =
          pagesTable({QStringLiteral("/"), QString(routes::kStowageSetup), QString(routes::kStowagePlanner),
                      QString(routes::kStowageGrid), QString(routes::kStowageExport)});
      table.add(routes::kStowageJob, [this](const RouteContext&) {
        return new StowJobCardScreen(new StowJobCardController(*app, *crashLogger));
      });
      useRoutes(std::move(table));
    }
    card = open<StowJobCardScreen>(routes::kStowageJob, argument);
    // Lets the load that starts with the screen finish, so tests can read the chips straight after
    // this call.
    processEvents();
    return card;
  }
  // A missing label is recorded as a failure and read as empty text, so the test carries on with
  // its other checks instead of crashing on a null pointer.
  QString text(const char* name) const {
    auto* label = find<QLabel>(name);
    EXPECT_TRUE(label) << name;
    return label ? label->text() : QString();
  }
  QStringList chips() const {
    QStringList texts;
    for (const char* name :
         {"statusChipLabel", "holdsChipLabel", "gradesChipLabel", "planEntriesChipLabel", "finalEntriesChipLabel"})
      texts << text(name);
    return texts;
  }
  QString title() const { return card->findChild<ScreenFrame*>()->title(); }
  QPushButton* toggleButton() const { return find<QPushButton>("toggleCompleteButton"); }
  // The circle has to exist and be visible, as a hidden one left in the widget tree does not count
  // as showing progress.
  bool showsProgress() const {
    auto* circle = find<ProgressCircle>("loadingProgressCircle");
    return circle && circle->isVisible();
  }
  // Opens a tile's page, lets the test change the database there, then closes it.
  void throughTile(const char* tile, const std::function<void()>& whileOpen) {
    // Clicks the tile as a user would, so the route and its argument come from the screen itself.
    // Popping the page brings the card back, and the events processed after that let its reload
    // finish before the test reads the chips.
    QTest::mouseClick(find<SettingsTile>(tile), Qt::LeftButton);
    processEvents();
    whileOpen();
    nav().pop();
    processEvents();
  }

  // The card opened last; it belongs to its route, so the fixture does not delete it.
  StowJobCardScreen* card = nullptr;
};

TEST_F(StowJobCardScreenTest, ANewJobShowsItsSummaryTilesAndButton) {
  const StowJob job = createJob(QStringLiteral("Wheat <i>to</i> Alexandria"), {}, {}, QDate(2025, 3, 7), 1);
  ASSERT_TRUE(openCard(QVariant::fromValue(job)));
  EXPECT_EQ(title(), QStringLiteral("Wheat <i>to</i> Alexandria"));
  EXPECT_EQ(card->findChild<ScreenFrame*>()->titleLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(text("vesselLabel"), QStringLiteral("Vessel not set"));
  EXPECT_EQ(text("placeAndDateLabel"), QStringLiteral("2025-03-07"));
  // The count is simply put before a fixed word, so a single hold reads "1 holds".
  EXPECT_EQ(chips(), (QStringList{"Active", "1 holds", "0 grades", "0 plan entries", "0 final entries"}));
  EXPECT_FALSE(showsProgress());

  struct Expected {
    const char* tile;
    const char* title;
    const char* subtitle;
    const char* icon;
  };
  for (const Expected& e :
       {Expected{"setupTile", "Setup", "Holds, capacities, grades, job settings", "tune"},
        Expected{"plannerTile", "Planner", "Max cargo, SF sweep, contract check, seed final", "calculate_outlined"},
        Expected{"distributionTile", "Distribution", "Plan and actual tonnage per hold and grade", "grid_on"},
        Expected{"exportTile", "Export & Reports", "Loading Plan and Stowage Plan documents", "description"}}) {
    auto* tile = find<SettingsTile>(e.tile);
    ASSERT_TRUE(tile) << e.tile;
    EXPECT_EQ(tile->titleLabel()->text(), QString::fromUtf8(e.title));
    EXPECT_EQ(tile->subtitleLabel()->text(), QString::fromUtf8(e.subtitle));
    // The icon is checked by the name kept in a property of its label rather than by the label's
    // text.
    EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("iconLabel"))->property("iconName").toString(),
              QString::fromLatin1(e.icon));
    EXPECT_TRUE(tile->findChild<QLabel*>(QStringLiteral("chevronLabel")));
  }
  EXPECT_EQ(toggleButton()->text(), QStringLiteral("Mark Job Completed"));
  EXPECT_TRUE(toggleButton()->isEnabled());
}

TEST_F(StowJobCardScreenTest, NamesFromOutsideAreShownAsPlainText) {
  const StowJob job = createJob(QStringLiteral("Rice"), QStringLiteral("<b>MV</b> &amp; Co"),
                                QStringLiteral("<a href='x'>Rouen</a>"), QDate(2025, 3, 7), 2);
  ASSERT_TRUE(openCard(QVariant::fromValue(job)));
  // A QLabel returns the string it was given whatever its format, so comparing texts alone would
  // not show that markup is being rendered. The format has to be checked separately.
  for (const char* name : {"vesselLabel", "placeAndDateLabel"})
    EXPECT_EQ(find<QLabel>(name)->textFormat(), Qt::PlainText) << name;
  EXPECT_EQ(text("vesselLabel"), QStringLiteral("<b>MV</b> &amp; Co"));
  EXPECT_EQ(text("placeAndDateLabel"), QStringLiteral("<a href='x'>Rouen</a>  -  2025-03-07"));
}

TEST_F(StowJobCardScreenTest, EachTileOpensItsScreenWithTheJobIdAndTheCardReloadsOnReturn) {
  const StowJob job =
      createJob(QStringLiteral("Corn"), QStringLiteral("MV Corn"), QStringLiteral("Rouen"), QDate(2025, 3, 7), 2);
  ASSERT_TRUE(openCard(QVariant::fromValue(job)));
  const std::pair<const char*, QLatin1StringView> tiles[] = {{"setupTile", routes::kStowageSetup},
                                                             {"plannerTile", routes::kStowagePlanner},
                                                             {"distributionTile", routes::kStowageGrid},
                                                             {"exportTile", routes::kStowageExport}};
  for (const auto& [tile, route] : tiles) {
    // The init-capture copies the route into an ordinary variable, because lambdas could not
    // capture structured bindings before C++20.
    throughTile(tile, [&, route = route] {
      ASSERT_EQ(nav().currentRoute()->name(), QString(route));
      const QVariant argument = nav().currentRoute()->arguments();
      // The exact type is checked because toLongLong() would also convert other types, such as a
      // string of digits.
      EXPECT_EQ(argument.metaType(), QMetaType::fromType<qlonglong>());
      EXPECT_EQ(argument.toLongLong(), job.id);
    });
    // After the pop the same card widget must be current again, not a newly built one.
    EXPECT_EQ(nav().currentRoute()->widget(), card);
  }

  // A grade and a plan entry without a tonnage added on the distribution
  // page: the grade counts at once, the entry only once it has a tonnage.
  long long grade = 0;
  const long long hold = StowHoldRepository(*app).holdsForJob(job.id)[0].id;
  throughTile("distributionTile", [&] {
    grade = StowGradeRepository(*app).insertGrade(job.id, QStringLiteral("Wheat"), 0xFF0000, std::nullopt, 0);
    StowEntryRepository(*app).upsertCell(job.id, hold, grade, StowDataset::plan, 0, std::nullopt);
  });
  // No load is called here, so the new grade can only have appeared through the reload on return.
  EXPECT_EQ(chips(), (QStringList{"Active", "2 holds", "1 grades", "0 plan entries", "0 final entries"}));
  throughTile("distributionTile", [&] {
    StowEntryRepository(*app).upsertCell(job.id, hold, grade, StowDataset::plan, 0, 1250.5);
    StowEntryRepository(*app).upsertCell(job.id, hold, grade, StowDataset::finalData, 0, 1240.0);
  });
  EXPECT_EQ(chips(), (QStringList{"Active", "2 holds", "1 grades", "1 plan entries", "1 final entries"}));
}

TEST_F(StowJobCardScreenTest, TheButtonCompletesAndReopensWithoutAsking) {
  const StowJob job = createJob(QStringLiteral("Soy"), QStringLiteral("MV Soy"), {}, QDate(2025, 3, 7), 2);
  ASSERT_TRUE(openCard(QVariant::fromValue(job)));
  QTest::mouseClick(toggleButton(), Qt::LeftButton);
  processEvents();
  // A confirmation dialog would be a route of its own on top of the card, so finding the card
  // still current shows that none was opened.
  EXPECT_EQ(nav().currentRoute()->widget(), card) << "no dialog";
  EXPECT_EQ(text("statusChipLabel"), QStringLiteral("Completed"));
  EXPECT_EQ(toggleButton()->text(), QStringLiteral("Reopen Job"));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("status")), QStringLiteral("completed"));

  QTest::mouseClick(toggleButton(), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(text("statusChipLabel"), QStringLiteral("Active"));
  EXPECT_EQ(toggleButton()->text(), QStringLiteral("Mark Job Completed"));
  EXPECT_EQ(jobRow(job.id).asText(QStringLiteral("status")), QStringLiteral("active"));
}

TEST_F(StowJobCardScreenTest, AnArgumentThatIsNoJobLeavesTheProgressIndicator) {
  // A job with the name used below really is stored, so the card is shown not to look a job up by
  // its name.
  createJob(QStringLiteral("Soy"), {}, {}, QDate(2025, 3, 7), 2);
  for (const QVariant& argument : {QVariant(), QVariant(1LL), QVariant(QStringLiteral("Soy"))}) {
    ASSERT_TRUE(openCard(argument));
    EXPECT_TRUE(showsProgress()) << argument.typeName();
    EXPECT_EQ(title(), QStringLiteral("Stowage Job"));
    // Closes the card so that the next argument is given to a new one in the same shell.
    nav().pop();
    processEvents();
  }
}

TEST_F(StowJobCardScreenTest, AFailingFirstLoadOffersRetryAndALaterFailureANotice) {
  const StowJob job = createJob(QStringLiteral("Oats"), {}, {}, QDate(2025, 3, 7), 2);
  // Has to happen before the card opens, so that its very first load fails.
  db().execute(QStringLiteral("ALTER TABLE stow_holds RENAME TO stow_holds_away"));
  ASSERT_TRUE(openCard(QVariant::fromValue(job)));
  auto* panel = find<LoadErrorPanel>("loadErrorPanel");
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->errorLabel()->fullText().contains(QStringLiteral("stow_holds")));

  db().execute(QStringLiteral("ALTER TABLE stow_holds_away RENAME TO stow_holds"));
  QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(title(), QStringLiteral("Oats"));
  EXPECT_EQ(text("holdsChipLabel"), QStringLiteral("2 holds"));
  EXPECT_TRUE(toggleButton()->isVisible());

  db().execute(QStringLiteral("ALTER TABLE stow_grades RENAME TO stow_grades_away"));
  // Nothing is changed on the opened page. Going there and back merely triggers a second load,
  // which now fails on the grades table.
  throughTile("setupTile", [] {});
  ASSERT_TRUE(noticeText().has_value());
  EXPECT_TRUE(noticeText()->startsWith(QStringLiteral("Could not load the job: ")));
  EXPECT_EQ(text("holdsChipLabel"), QStringLiteral("2 holds"));
  EXPECT_TRUE(toggleButton()->isVisible()) << "the figures stay on screen";
}

// Pictures of an active and a completed card at both window sizes; only when
// TW_SCREENSHOT_DIR names a folder.
TEST_F(StowJobCardScreenTest, ActiveAndCompletedCardShots) {
  if (qEnvironmentVariableIsEmpty("TW_SCREENSHOT_DIR")) GTEST_SKIP() << "TW_SCREENSHOT_DIR not set";
  const StowJob job =
      createJob(QStringLiteral("Scrap to Izmir"), QStringLiteral("MV Ocean"), {}, QDate(2026, 3, 15), 3);
  ASSERT_TRUE(openCard(QVariant::fromValue(job)));
  saveScreenShots(shell.get(), QStringLiteral("card_stow_job_card"));
  // Completes the job through the button, so the second set of pictures shows the state a user
  // would reach. Its different file name keeps the first set from being overwritten.
  QTest::mouseClick(toggleButton(), Qt::LeftButton);
  processEvents();
  saveScreenShots(shell.get(), QStringLiteral("card_stow_job_card_completed"));
}

}  // namespace
}  // namespace tw::test
