// The planner: every card's texts from a real database and the four typed
// fields, the bounded sweep, seeding the final dataset (notices, the first
// seeding time, failures), and the screen's fields, dialog and notices.

#include "modules/stowage/presentation/stow_diagram_data.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/screens/stow_planner_controller.h"
#include "modules/stowage/screens/stow_planner_screen.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/progress_circle.h"
#include "stow_screen_support.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <ctime>

namespace tw::test {
namespace {

using Field = StowPlannerController::Field;

// Shared fixture for the controller tests and, through inheritance, the screen tests. Each helper
// writes through the real repositories, so a controller only sees what was stored before its last
// load. A test makes the job first, then grades and plan cells, and then loads a controller.
class StowPlannerTest : public StowScreenTest {
 protected:
  // Capacities are stored in m3 whatever the unit system; the unit only changes how stowage
  // factors are typed and shown. The call replaces the holds member, so after a second makeJob the
  // plan helper's indexes refer to the newer job.
  long long makeJob(const std::vector<std::optional<double>>& capacities, StowUnitSystem unit = StowUnitSystem::cuft) {
    StowNewJob input;
    input.name = QStringLiteral("Planner job");
    input.date = QDate(2025, 3, 7);
    // An empty list still asks for one hold, and the branch below deletes it again, which is how a
    // job without holds is built.
    input.holdCount = std::max<int>(1, static_cast<int>(capacities.size()));
    input.unitSystem = unit;
    const long long jobId = StowJobRepository(*app, identity).createJob(input).id;
    StowHoldRepository holdRepo(*app);
    holds = holdRepo.holdsForJob(jobId);
    if (capacities.empty()) {
      for (const StowHold& hold : holds) holdRepo.deleteHold(hold.id);
      holds.clear();
    }
    for (std::size_t i = 0; i < capacities.size(); ++i) {
      // A nullopt entry leaves the hold as it was created, without a capacity. The copies in the
      // holds member are not refreshed after this update, so use them for their ids and not for
      // their capacity.
      if (capacities[i]) holdRepo.updateHold(holds[i].id, capacities[i]);
    }
    return jobId;
  }
  // The counter rises before it is used, so the first grade of a test gets 1 and no two grades
  // share a number. Without sf the grade has no stowage factor and its holds get no fill
  // percentage. A given sf is in m3/mt even for a cuft job.
  long long grade(long long jobId, const QString& name, std::optional<double> sf = std::nullopt) {
    ++grades;
    return StowGradeRepository(*app).insertGrade(jobId, name, 0xFF1565C0 + 0x100 * grades, sf, grades);
  }
  // Writes one plan cell, addressed by job, hold, grade, dataset and layer. Calling it again with
  // the same address replaces the tonnage, while another layer makes a separate cell. The hold is
  // a zero-based index into the holds member and is not range checked.
  void plan(long long jobId, std::size_t hold, long long gradeId, std::optional<double> tonnage, long long layer = 0) {
    StowEntryRepository(*app).upsertCell(jobId, holds[hold].id, gradeId, StowDataset::plan, layer, tonnage);
  }
  // ensureRow comes first so that the update has a row to change. A nullopt is written as an
  // explicit null instead of being left out, so a value from an earlier call is cleared and a loop
  // can reuse one job.
  void setContract(long long jobId, std::optional<double> qty, std::optional<double> tolerance) {
    StowJobDataRepository(*app).ensureRow(jobId);
    StowJobDataRepository(*app).updateFields(
        jobId, DbRow({{QStringLiteral("contract_qty_mt"), qty ? DbValue(*qty) : DbValue(DbNull{})},
                      {QStringLiteral("tolerance_pct"), tolerance ? DbValue(*tolerance) : DbValue(DbNull{})}}));
  }
  // Returns a controller that has taken its job and finished loading with the default field texts.
  // The argument must be accepted before load is called. EXPECT is used because ASSERT cannot
  // leave a function that returns a value.
  std::unique_ptr<StowPlannerController> controllerFor(long long jobId) {
    auto controller = std::make_unique<StowPlannerController>(*app, *crashLogger);
    EXPECT_TRUE(controller->takeArgument(QVariant::fromValue<qlonglong>(jobId)));
    awaitTask(controller->load(true));
    return controller;
  }
  static QStringList fieldTexts(const StowPlannerController& planner) {
    return {planner.fieldText(Field::AssumedSf), planner.fieldText(Field::SweepFrom), planner.fieldText(Field::SweepTo),
            planner.fieldText(Field::SweepStep)};
  }
  // Picks one column of the lines, so a whole card column can be compared in a single expectation
  // and a failure prints all its rows.
  static QStringList texts(const std::vector<StowPlannerController::Line>& lines, bool left) {
    QStringList out;
    for (const auto& line : lines) out << (left ? line.left : line.right);
    return out;
  }
  // Leaves the assumed stowage factor alone; only the three sweep fields change.
  void sweepRange(StowPlannerController& planner, const QString& from, const QString& to, const QString& step) {
    planner.setFieldText(Field::SweepFrom, from);
    planner.setFieldText(Field::SweepTo, to);
    planner.setFieldText(Field::SweepStep, step);
  }
  // Counts in the database and not in the controller, so it shows what was really committed.
  long long finalCount(long long jobId) {
    return static_cast<long long>(StowEntryRepository(*app).entriesForJob(jobId, StowDataset::finalData).size());
  }

  // Holds of the job made last, in the order the repository returned them.
  std::vector<StowHold> holds;
  int grades = 0;
};

TEST_F(StowPlannerTest, ACuftJobOpensWithItsDefaultsAndTheMaximumCargo) {
  const long long job = makeJob({1000.0, std::nullopt});
  StowPlannerController planner(*app, *crashLogger);
  EXPECT_TRUE(planner.isLoading());
  EXPECT_EQ(planner.unitLabel(), QStringLiteral("cuft/mt")) << "before the settings row is read";
  // A job id must arrive as an integer: a numeric string, a double and an empty variant are all
  // refused. The int accepted next and the qlonglong used by controllerFor are the two integer
  // forms covered.
  for (const QVariant& argument : {QVariant(QStringLiteral("1")), QVariant(1.0), QVariant()})
    EXPECT_FALSE(planner.takeArgument(argument));
  ASSERT_TRUE(planner.takeArgument(QVariant(static_cast<int>(job))));
  const int generation = planner.fieldsGeneration();
  awaitTask(planner.load(true));
  EXPECT_FALSE(planner.isLoading());
  // The generation rises only when the controller itself rewrites the field texts. The later load
  // without defaults leaves it unchanged, which tells a view not to overwrite what was typed.
  EXPECT_EQ(planner.fieldsGeneration(), generation + 1);
  EXPECT_EQ(fieldTexts(planner), (QStringList{"55", "50", "60", "1"}));
  EXPECT_EQ(planner.fieldLabel(Field::AssumedSf), QStringLiteral("Assumed SF (cuft/mt)"));
  EXPECT_EQ(planner.fieldLabel(Field::SweepFrom), QStringLiteral("From (cuft/mt)"));
  EXPECT_EQ(planner.fieldLabel(Field::SweepTo), QStringLiteral("To (cuft/mt)"));
  EXPECT_EQ(planner.fieldLabel(Field::SweepStep), QStringLiteral("Step"));
  EXPECT_EQ(planner.sweepHeading(), QStringLiteral("SF (cuft/mt)"));

  const auto max = planner.maxCargo();
  ASSERT_TRUE(max.hasSf);
  EXPECT_EQ(texts(max.holds, true), (QStringList{"Hold No.1", "Hold No.2"}));
  // 1000 m3 is about 35314.67 cuft, and divided by 55 cuft/mt that gives 642.085 mt. The hold
  // without a capacity shows a dash and adds nothing to the total.
  EXPECT_EQ(texts(max.holds, false), (QStringList{"642.085 mt", "-"}));
  EXPECT_EQ(max.total, QStringLiteral("642.085 mt"));

  const auto sweep = planner.sweep();
  // Both ends of the range are included, so 50 to 60 in steps of 1 gives 11 rows. The first is
  // 35314.67 / 50 = 706.293 and the last 35314.67 / 60 = 588.578.
  ASSERT_EQ(sweep.rows.size(), 11u);
  EXPECT_FALSE(sweep.cut);
  EXPECT_EQ(sweep.rows.front().left, QStringLiteral("50"));
  EXPECT_EQ(sweep.rows.front().right, QStringLiteral("706.293"));
  EXPECT_EQ(sweep.rows.back().left, QStringLiteral("60"));
  EXPECT_EQ(sweep.rows.back().right, QStringLiteral("588.578"));
  EXPECT_EQ(planner.seedButtonText(), QStringLiteral("Seed Final from Plan"));
  EXPECT_TRUE(planner.firstSeededText().isEmpty());

  // A load without defaults keeps whatever was typed.
  planner.setFieldText(Field::AssumedSf, QStringLiteral("48.5"));
  awaitTask(planner.load());
  EXPECT_EQ(planner.fieldText(Field::AssumedSf), QStringLiteral("48.5"));
  EXPECT_EQ(planner.fieldsGeneration(), generation + 1);
  // The figure follows the typed factor at once: 35314.67 / 48.5 = 728.137.
  EXPECT_EQ(planner.maxCargo().total, QStringLiteral("728.137 mt"));
  // A comma is not read on the stowage screens: no figure from "48,5".
  planner.setFieldText(Field::AssumedSf, QStringLiteral("48,5"));
  EXPECT_FALSE(planner.maxCargo().hasSf);
}

TEST_F(StowPlannerTest, AnM3JobOpensWithItsDefaultsAndSevenSweepRows) {
  const long long job = makeJob({1000.0, 500.0}, StowUnitSystem::m3);
  auto planner = controllerFor(job);
  EXPECT_EQ(fieldTexts(*planner), (QStringList{"1.55", "1.40", "1.70", "0.05"}));
  EXPECT_EQ(planner->fieldLabel(Field::AssumedSf), QStringLiteral("Assumed SF (m3/mt)"));
  EXPECT_EQ(planner->sweepHeading(), QStringLiteral("SF (m3/mt)"));
  const auto sweep = planner->sweep();
  // The last row must survive binary rounding, since steps of 0.05 do not add up exactly to 1.7.
  // Sweep rows drop trailing zeros, unlike the default field texts such as 1.40. The first row
  // covers both holds: 1500 / 1.4 = 1071.429.
  EXPECT_EQ(texts(sweep.rows, true), (QStringList{"1.4", "1.45", "1.5", "1.55", "1.6", "1.65", "1.7"}));
  EXPECT_EQ(sweep.rows.front().right, QStringLiteral("1071.429"));
  EXPECT_FALSE(sweep.cut);
  EXPECT_EQ(planner->maxCargo().total, QStringLiteral("967.742 mt"));
}

TEST_F(StowPlannerTest, TheSweepShowsThirtyRowsAndSaysWhenItCut) {
  const long long job = makeJob({1000.0}, StowUnitSystem::m3);
  auto planner = controllerFor(job);
  // One typed range with the number of rows expected and whether the cut notice is due.
  struct Case {
    const char *from, *to, *step;
    std::size_t rows;
    bool cut;
  };
  // The limit is 30 rows, and cut is set only when a further row would have fit. From 1 to 1.29 in
  // steps of 0.01 is exactly 30 rows and not cut; a range to 1.3 would need a 31st and is cut. A
  // reversed range, a zero or empty step and unreadable text all give no rows and no cut.
  const Case cases[] = {
      {"1", "3", "0.01", 30, true},     {"1", "1.29", "0.01", 30, false},
      {"1", "1.3", "0.01", 30, true},   {"1", "100000", "0.0001", 30, true},  // answers at once whatever the range
      {"1.5", "1.6", "0.05", 3, false}, {"2", "1", "0.1", 0, false},
      {"1,5", "1,6", "0,05", 0, false},  // a comma is no decimal point on the stowage screens
      {"1", "2", "0", 0, false},        {"1", "2", "", 0, false},
      {"x", "2", "0.1", 0, false},      {"1.2.3", "2", "0.1", 0, false},
  };
  for (const Case& c : cases) {
    sweepRange(*planner, QString::fromLatin1(c.from), QString::fromLatin1(c.to), QString::fromLatin1(c.step));
    const auto sweep = planner->sweep();
    EXPECT_EQ(sweep.rows.size(), c.rows) << c.from << " " << c.to << " " << c.step;
    EXPECT_EQ(sweep.cut, c.cut) << c.from << " " << c.to << " " << c.step;
  }
  sweepRange(*planner, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("0.01"));
  // The cut keeps the start of the range: 30 rows from 1 end at 1 + 29 * 0.01 = 1.29.
  EXPECT_EQ(planner->sweep().rows.back().left, QStringLiteral("1.29"));

  // No hold with a capacity: the range prompt whatever the range.
  const long long bare = makeJob({std::nullopt}, StowUnitSystem::m3);
  auto empty = controllerFor(bare);
  EXPECT_TRUE(empty->sweep().rows.empty());
  EXPECT_EQ(empty->maxCargo().total, QStringLiteral("-"));
}

TEST_F(StowPlannerTest, AFieldThatIsNoPositiveNumberAsksForOne) {
  const long long job = makeJob({1000.0});
  auto planner = controllerFor(job);
  for (const char* text : {"", "0", "0.0", "x", "-", " "}) {
    planner->setFieldText(Field::AssumedSf, QString::fromLatin1(text));
    EXPECT_FALSE(planner->maxCargo().hasSf) << text;
  }
  // Spaces around a number are ignored, while a field of nothing but spaces counts as empty.
  planner->setFieldText(Field::AssumedSf, QStringLiteral(" 55 "));
  EXPECT_TRUE(planner->maxCargo().hasSf);
}

TEST_F(StowPlannerTest, PlanFillAroundOneHundredPercent) {
  const long long job = makeJob({1000.0, 1000.0, 1000.0, 1000.0, std::nullopt});
  // With a factor of 1.0 each tonne fills one cubic metre, so in these 1000 m3 holds the
  // percentage is simply the tonnage divided by ten.
  const long long unit = grade(job, QStringLiteral("Unit"), 1.0);
  const long long bare = grade(job, QStringLiteral("Bare"));
  plan(job, 0, unit, 1000.0);
  plan(job, 1, unit, 1000.6);
  plan(job, 2, unit, 999.6);
  plan(job, 3, bare, 850.5);
  plan(job, 4, unit, 10.0);
  auto planner = controllerFor(job);
  const auto lines = planner->fillLines();
  EXPECT_EQ(texts(lines, true), (QStringList{"Hold No.1  (1000 mt)", "Hold No.2  (1000.6 mt)", "Hold No.3  (999.6 mt)",
                                             "Hold No.4  (850.5 mt)", "Hold No.5  (10 mt)"}));
  // 1000.6 mt is 100.06 %, shown as 100.1% and flagged. 999.6 mt is 99.96 %, which rounds to the
  // same 100% as the exactly full hold, and neither is flagged. The last two show a dash because
  // one grade has no factor and one hold has no capacity.
  EXPECT_EQ(texts(lines, false), (QStringList{"100%", "100.1%  OVERSTOW", "100%", "-", "-"}));
  QList<bool> overstow;
  for (const auto& line : lines) overstow << line.overstow;
  EXPECT_EQ(overstow, (QList<bool>{false, true, false, false, false}));
  EXPECT_TRUE(planner->showsDiagram());
  EXPECT_EQ(planner->diagramData()->holds.size(), 5u);
}

TEST_F(StowPlannerTest, AJobWithoutHolds) {
  const long long job = makeJob({});
  auto planner = controllerFor(job);
  EXPECT_FALSE(planner->showsDiagram());
  EXPECT_TRUE(planner->fillLines().empty());
  EXPECT_TRUE(planner->maxCargo().holds.empty());
  EXPECT_EQ(planner->maxCargo().total, QStringLiteral("-"));
  EXPECT_TRUE(planner->sweep().rows.empty());
  EXPECT_EQ(planner->contract().planned, QStringLiteral("Planned cargo: 0 mt"));
}

TEST_F(StowPlannerTest, TheContractCheck) {
  const long long job = makeJob({20000.0, 20000.0}, StowUnitSystem::m3);
  // Both cells together give 15000 + 15150 = 30150 mt, the planned figure that each case is
  // measured against.
  const long long wheat = grade(job, QStringLiteral("Wheat"), 1.3);
  plan(job, 0, wheat, 15000.0);
  plan(job, 1, wheat, 15150.0);
  struct Case {
    std::optional<double> qty, tolerance;
    const char *prompt, *contract, *delta, *chip;
  };
  // The band is the quantity plus and minus the tolerance percentage: 31000 at 2.5 % is 31000 ±
  // 775, or 30225 to 31775, and 30150 lies below it. A missing tolerance counts as zero, so only
  // the exact quantity fits, with both band ends included. A quantity of zero is treated like no
  // quantity at all.
  const Case cases[] = {
      {std::nullopt, 1.0, "Set a contract quantity on Setup to check against it.", "", "", ""},
      {0.0, 1.0, "Set a contract quantity on Setup to check against it.", "", "", ""},
      {30000.0, 1.0, "", "Contract: 30000 mt (band 29700 - 30300)", "Delta: +150 mt", "WITHIN CONTRACT BAND"},
      {30150.0, std::nullopt, "", "Contract: 30150 mt (band 30150 - 30150)", "Delta: +0 mt", "WITHIN CONTRACT BAND"},
      {31000.0, 2.5, "", "Contract: 31000 mt (band 30225 - 31775)", "Delta: -850 mt", "OUTSIDE CONTRACT BAND"},
  };
  for (const Case& c : cases) {
    setContract(job, c.qty, c.tolerance);
    // Each case needs a new controller because the contract values are read when it loads.
    auto planner = controllerFor(job);
    const auto view = planner->contract();
    EXPECT_EQ(view.planned, QStringLiteral("Planned cargo: 30150 mt"));
    EXPECT_EQ(view.prompt, QString::fromLatin1(c.prompt));
    EXPECT_EQ(view.contract, QString::fromLatin1(c.contract));
    EXPECT_EQ(view.delta, QString::fromLatin1(c.delta));
    EXPECT_EQ(view.chip, QString::fromLatin1(c.chip));
    EXPECT_EQ(view.within, QString::fromLatin1(c.chip) == QStringLiteral("WITHIN CONTRACT BAND"));
  }
}

TEST_F(StowPlannerTest, SeedingCopiesOnceAndKeepsTheFirstTime) {
  const long long job = makeJob({1000.0, 1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"), 1.3);
  const long long corn = grade(job, QStringLiteral("Corn"), 1.4);
  plan(job, 0, wheat, 500.0);
  auto planner = controllerFor(job);
  // A step that differs from the default of 1 makes it visible if seeding were to reset the
  // fields.
  planner->setFieldText(Field::SweepStep, QStringLiteral("2"));
  const int generation = planner->fieldsGeneration();

  auto outcome = awaitTask(planner->seedFinalFromPlan());
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.notice, QStringLiteral("Copied 1 plan entry into Final."));
  EXPECT_FALSE(planner->isSeeding());
  const auto firstTime = StowJobDataRepository(*app).dataForJob(job)->finalSeededAt;
  ASSERT_TRUE(firstTime);
  EXPECT_TRUE(planner->firstSeededText().startsWith(QStringLiteral("First seeded: ")));
  EXPECT_EQ(planner->fieldText(Field::SweepStep), QStringLiteral("2")) << "the typed fields stay";
  EXPECT_EQ(planner->fieldsGeneration(), generation);

  // Moving the clock makes a rewritten stamp differ from the first one; without this, the
  // comparison below could pass by coincidence.
  clock->advance(std::chrono::hours(3));
  outcome = awaitTask(planner->seedFinalFromPlan());
  EXPECT_EQ(outcome.notice, QStringLiteral("Nothing to copy - every plan cell already has a final entry."));
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(job)->finalSeededAt, firstTime);

  // Three new cells and one changed cell. Only the new ones are copied, because hold 1 with wheat
  // on layer 0 already has its final entry.
  plan(job, 1, wheat, 300.0);
  plan(job, 1, corn, 200.0, 1);
  plan(job, 0, corn, 100.0, 1);
  plan(job, 0, wheat, 999.0);  // the final entry of this cell is kept
  outcome = awaitTask(planner->seedFinalFromPlan());
  EXPECT_EQ(outcome.notice, QStringLiteral("Copied 3 plan entries into Final."));
  EXPECT_EQ(finalCount(job), 4);
  // The first final entry still holds the 500 mt copied at the start, not the 999 mt now in the
  // plan.
  EXPECT_EQ(StowEntryRepository(*app).entriesForJob(job, StowDataset::finalData)[0].tonnageMt, 500.0);
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(job)->finalSeededAt, firstTime);
  EXPECT_EQ(planner->entries().size(), 4u) << "the plan was read again";
}

TEST_F(StowPlannerTest, FirstSeededIsShownInLocalTime) {
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "Asia/Kolkata");
  // The C library reads TZ again only on tzset, so the call is needed after the change and once
  // more after the restore.
  tzset();
  const long long job = makeJob({1000.0});
  StowJobDataRepository(*app).ensureRow(job);
  StowJobDataRepository(*app).updateFields(
      job, DbRow({{QStringLiteral("final_seeded_at"), QStringLiteral("2026-03-15T08:35:00.000Z")}}));
  auto planner = controllerFor(job);
  const QString text = planner->firstSeededText();
  // A null value means that TZ was not set at all, which differs from set but empty, so it is
  // removed again instead of being set to an empty string. The restore comes before the
  // expectation, and later tests in the same process keep their own zone.
  if (zone.isNull()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", zone);
  }
  tzset();
  // Kolkata is five and a half hours ahead of UTC, so 08:35 becomes 14:05.
  EXPECT_EQ(text, QStringLiteral("First seeded: 2026-03-15 14:05"));
}

TEST_F(StowPlannerTest, AFailingSeedingSaysSoAndChangesNothing) {
  const long long job = makeJob({1000.0, 1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"), 1.3);
  plan(job, 0, wheat, 500.0);
  plan(job, 1, wheat, 400.0);
  auto planner = controllerFor(job);
  // The trigger refuses only the second hold. A copy without a transaction could therefore leave
  // the first hold's entry behind, which the count of zero below would reveal.
  db().execute(QStringLiteral("CREATE TRIGGER refuse_final BEFORE INSERT ON stow_entries WHEN NEW.dataset = 'final' "
                              "AND NEW.hold_id = ") +
               QString::number(holds[1].id) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  const auto outcome = awaitTask(planner->seedFinalFromPlan());
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.notice, QStringLiteral("Could not seed: the change could not be stored."));
  EXPECT_FALSE(planner->isSeeding());
  EXPECT_EQ(planner->seedButtonText(), QStringLiteral("Seed Final from Plan"));
  EXPECT_EQ(finalCount(job), 0) << "the transaction left the final dataset as it was";
  EXPECT_FALSE(StowJobDataRepository(*app).dataForJob(job)->finalSeededAt);
  // The notice shows a general message, while the database's own error text goes to the crash log.
  // The test waits for it, as the log need not be written yet when the task ends.
  ASSERT_TRUE(waitUntil([&] { return crashLogText().contains(QStringLiteral("disk I/O error")); }));
}

// The screen.
class StowPlannerScreenTest : public StowPlannerTest {
 protected:
  // The route table is set up only on the first call, so a test can open the screen again in the
  // same shell. processEvents lets the load run before the test looks at any widget.
  StowPlannerScreen* openPlanner(const QVariant& argument) {
    if (!hasShell()) {
      RouteTable table = pagesTable({QStringLiteral("/")});
      table.add(routes::kStowagePlanner, [this](const RouteContext&) {
        return new StowPlannerScreen(new StowPlannerController(*app, *crashLogger));
      });
      useRoutes(std::move(table));
    }
    screen = open<StowPlannerScreen>(routes::kStowagePlanner, argument);
    processEvents();
    return screen;
  }
  // Reads the labels of a box in layout order, so the left and right texts of each line alternate.
  // A missing box or one without a layout gives an empty list, and items that are not labels are
  // skipped.
  QStringList lineTexts(const char* box) const {
    QStringList out;
    auto* widget = find<QWidget>(box);
    auto* grid = widget ? widget->layout() : nullptr;
    for (int i = 0; grid && i < grid->count(); ++i) {
      if (auto* label = qobject_cast<QLabel*>(grid->itemAt(i)->widget())) out << label->text();
    }
    return out;
  }
  // False both for a hidden widget and for one that does not exist, so a negative check does not
  // prove that the name is right.
  bool shows(const char* name) const {
    auto* widget = find<QWidget>(name);
    return widget && widget->isVisible();
  }

  StowPlannerScreen* screen = nullptr;
};

TEST_F(StowPlannerScreenTest, TheCardsFollowTheFieldsAsTheyAreTyped) {
  const long long job = makeJob({1000.0, 2000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"), 1.3);
  plan(job, 0, wheat, 800.0);
  setContract(job, 800.0, 0.5);
  ASSERT_TRUE(openPlanner(QVariant::fromValue<qlonglong>(job)));
  EXPECT_FALSE(shows("loadingProgressCircle"));
  EXPECT_EQ(find<QLineEdit>("assumedSfLineEdit")->text(), QStringLiteral("55"));
  EXPECT_EQ(find<QLineEdit>("sweepFromLineEdit")->text(), QStringLiteral("50"));
  EXPECT_EQ(find<QLineEdit>("sweepToLineEdit")->text(), QStringLiteral("60"));
  EXPECT_EQ(find<QLineEdit>("sweepStepLineEdit")->text(), QStringLiteral("1"));
  EXPECT_EQ(find<QLabel>("assumedSfLabel")->text(), QStringLiteral("Assumed SF (cuft/mt)"));
  EXPECT_TRUE(shows("diagramCardFrame"));
  EXPECT_EQ(find<QLabel>("plannedLabel")->text(), QStringLiteral("Planned cargo: 800 mt"));
  EXPECT_EQ(find<QLabel>("contractChipLabel")->text(), QStringLiteral("WITHIN CONTRACT BAND"));
  EXPECT_FALSE(shows("contractPromptLabel"));
  // 800 mt at 1.3 m3/mt needs 1040 m3 of the 1000 available, hence 104%. A hold with a capacity
  // but no plan shows 0% and not a dash.
  EXPECT_EQ(lineTexts("fillLinesWidget"),
            (QStringList{"Hold No.1  (800 mt)", "104%  OVERSTOW", "Hold No.2  (0 mt)", "0%"}));
  EXPECT_EQ(lineTexts("maxCargoLinesWidget"),
            (QStringList{"Hold No.1", "642.085 mt", "Hold No.2", "1284.17 mt", "TOTAL", "1926.255 mt"}));
  // The first two labels are the column headings, then come the rows. Both holds count: 3000 m3 is
  // about 105944 cuft, and divided by 50 that is 2118.88.
  EXPECT_EQ(lineTexts("sweepLinesWidget").mid(0, 4), (QStringList{"SF (cuft/mt)", "Max cargo (mt)", "50", "2118.88"}));
  EXPECT_FALSE(shows("sweepCutLabel"));

  QLineEdit* sf = find<QLineEdit>("assumedSfLineEdit");
  sf->setFocus();
  sf->selectAll();
  QTest::keyClick(sf, Qt::Key_Backspace);
  EXPECT_TRUE(shows("maxCargoPromptLabel"));
  EXPECT_FALSE(shows("maxCargoLinesWidget"));
  // A letter is kept and refused, never dropped (4x4 is not 44).
  QTest::keyClicks(sf, QStringLiteral("4x4"));
  EXPECT_EQ(sf->text(), QStringLiteral("4x4"));
  EXPECT_TRUE(shows("maxCargoPromptLabel"));
  sf->selectAll();
  QTest::keyClicks(sf, QStringLiteral("44"));
  // 105944 / 44 = 2407.818. The lines came back without a reload, straight from the keystrokes.
  EXPECT_EQ(lineTexts("maxCargoLinesWidget").last(), QStringLiteral("2407.818 mt"));

  QLineEdit* step = find<QLineEdit>("sweepStepLineEdit");
  step->selectAll();
  QTest::keyClicks(step, QStringLiteral("0.1"));
  EXPECT_EQ(step->text(), QStringLiteral("0.1"));
  EXPECT_TRUE(shows("sweepCutLabel"));
  // Steps of 0.1 from 50 to 60 would need 101 rows. What remains is two headings plus 30 rows of
  // two labels each.
  EXPECT_EQ(lineTexts("sweepLinesWidget").size(), 2 + 30 * 2);
  QLineEdit* to = find<QLineEdit>("sweepToLineEdit");
  to->selectAll();
  // An upper end of 4 lies below the start of 50, so there are no rows. The prompt then replaces
  // the lines, and the cut notice goes with them.
  QTest::keyClicks(to, QStringLiteral("4"));
  EXPECT_TRUE(shows("sweepPromptLabel"));
  EXPECT_FALSE(shows("sweepLinesWidget"));
  EXPECT_FALSE(shows("sweepCutLabel"));
}

TEST_F(StowPlannerScreenTest, SeedingAsksThenSaysWhatItCopied) {
  const long long job = makeJob({1000.0, 1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"), 1.3);
  plan(job, 0, wheat, 500.0);
  plan(job, 1, wheat, 400.0);
  ASSERT_TRUE(openPlanner(QVariant::fromValue<qlonglong>(job)));
  EXPECT_EQ(find<QLabel>("contractPromptLabel")->text(),
            QStringLiteral("Set a contract quantity on Setup to check against it."));
  EXPECT_FALSE(shows("firstSeededLabel"));
  QLineEdit* sf = find<QLineEdit>("assumedSfLineEdit");
  sf->selectAll();
  // A value other than the default of 55, so that the check after seeding can tell kept text from
  // refilled text.
  QTest::keyClicks(sf, QStringLiteral("50"));

  auto* seed = find<QPushButton>("seedButton");
  EXPECT_EQ(seed->text(), QStringLiteral("Seed Final from Plan"));
  EXPECT_EQ(seed->height(), 52);
  const ExpectedConfirm question{
      QStringLiteral("Seed Final from Plan?"),
      QStringLiteral(
          "This copies your PLAN tonnages into FINAL for every hold and grade that has no final entry yet.\n\n"
          "Final entries you have already keyed are never changed - your own figures always win.\n\n"
          "After seeding, work on the FINAL tab directly."),
      QStringLiteral("Seed Final"), QStringLiteral("Cancel"), QStringLiteral("filled")};
  QTest::mouseClick(seed, Qt::LeftButton);
  processEvents();
  // Dismissing the dialog must leave the final dataset untouched, which the count of zero
  // confirms.
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Dismiss));
  EXPECT_EQ(finalCount(job), 0);

  QTest::mouseClick(seed, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
  // The answer only starts the seeding; this second round of events lets it finish before the
  // database and the notice are checked.
  processEvents();
  EXPECT_EQ(finalCount(job), 2);
  EXPECT_EQ(noticeText(), QStringLiteral("Copied 2 plan entries into Final."));
  EXPECT_EQ(shell->notices().currentNotice()->duration, kNoticeDuration) << "never shorter than the default";
  EXPECT_TRUE(shows("firstSeededLabel"));
  EXPECT_TRUE(find<QLabel>("firstSeededLabel")->text().startsWith(QStringLiteral("First seeded: ")));
  EXPECT_EQ(sf->text(), QStringLiteral("50")) << "the typed fields stay";
  EXPECT_TRUE(seed->isEnabled());

  // The button stays usable after seeding and asks the same question again, even when nothing is
  // left to copy.
  QTest::mouseClick(seed, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Nothing to copy - every plan cell already has a final entry."));
}

TEST_F(StowPlannerScreenTest, ProgressUntilLoadedAndRetryAfterAFailure) {
  const long long job = makeJob({}, StowUnitSystem::m3);
  // A string is not accepted as a job id, so no load completes and the progress circle stays.
  ASSERT_TRUE(openPlanner(QVariant(QStringLiteral("job"))));
  EXPECT_TRUE(shows("loadingProgressCircle"));
  nav().pop();
  processEvents();

  // Renaming a table that the load reads makes it fail with a real database error. The rename is
  // undone before the retry click, so the same screen can recover.
  db().execute(QStringLiteral("ALTER TABLE stow_grades RENAME TO stow_grades_away"));
  ASSERT_TRUE(openPlanner(QVariant::fromValue<qlonglong>(job)));
  auto* panel = find<LoadErrorPanel>("loadErrorPanel");
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  db().execute(QStringLiteral("ALTER TABLE stow_grades_away RENAME TO stow_grades"));
  QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
  processEvents();
  // The retry also fills the defaults, as the failed first load did not get that far.
  EXPECT_EQ(find<QLineEdit>("assumedSfLineEdit")->text(), QStringLiteral("1.55"));
  EXPECT_FALSE(shows("diagramCardFrame"));
  EXPECT_TRUE(shows("noHoldsLabel"));
  EXPECT_EQ(find<QLabel>("noHoldsLabel")->text(), QStringLiteral("No holds defined."));
}

}  // namespace
}  // namespace tw::test
