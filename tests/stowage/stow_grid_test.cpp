// The distribution grid: its figures and texts from a real database, every
// typed tonnage and draft written at once, adding, removing and moving
// layers, failures, and the screen's rows kept by entry id while typing.

#include "modules/stowage/presentation/stow_diagram_data.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/screens/stow_grid_controller.h"
#include "modules/stowage/screens/stow_grid_screen.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "modules/stowage/widgets/stowage_diagram.h"
#include "shared/widgets/load_error_panel.h"
#include "shared/widgets/number_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/kit_dialog.h"
#include "shell/pressable_row.h"
#include "stow_screen_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace tw::test {
namespace {

// Tests the distribution grid in two layers: first the controller alone, then the same kind of
// data through the real screen with clicks and key presses. A test stores a job, grades and cells
// through the repositories, loads the grid, changes something and compares the texts on offer with
// the rows in the database and the notices sent. The fixture remembers the holds of the job made
// last, and its helpers take an index into them, so a job has to be made before cells are. Screen
// tests find rows by entry id, which shows whether a widget survived a refresh.
constexpr double kCuft = 35.3146667;

// Holds the storage helpers that the controller tests and the screen tests share. The screen
// fixture below derives from it and adds the page and its widget lookups.
class StowGridTest : public StowScreenTest {
 protected:
  // A job with holds of these capacities (none: no capacity).
  long long makeJob(const std::vector<std::optional<double>>& capacities, StowUnitSystem unit = StowUnitSystem::cuft) {
    StowNewJob input;
    input.name = QStringLiteral("Grid job");
    input.date = QDate(2025, 3, 7);
    // At least one hold is requested even for an empty list; the holds created are then deleted
    // again below, which leaves a job without holds.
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
      // The capacity is stored in cubic metres whatever unit the job shows. A hold with no value
      // in the list stays as it was created.
      if (capacities[i]) holdRepo.updateHold(holds[i].id, capacities[i]);
    }
    return jobId;
  }
  // grades goes up with each call, so each grade gets its own colour and a higher last argument
  // than the one before: the first gets 0xFF1565C0 + 0x100 and 1, the second 0xFF1565C0 + 0x200
  // and 2.
  long long grade(long long jobId, const QString& name, std::optional<double> sf = std::nullopt) {
    ++grades;
    return StowGradeRepository(*app).insertGrade(jobId, name, 0xFF1565C0 + 0x100 * grades, sf, grades);
  }
  // hold is an index into holds, not an id. Without a tonnage the entry is still made, and its row
  // shows with an empty field.
  void cell(long long jobId, std::size_t hold, long long gradeId, StowDataset dataset, long long layer,
            std::optional<double> tonnage) {
    StowEntryRepository(*app).upsertCell(jobId, holds[hold].id, gradeId, dataset, layer, tonnage);
  }
  // Goes past the controller, so a test sees what the database holds and not what the grid
  // remembers.
  std::vector<StowEntry> stored(long long jobId, StowDataset dataset) {
    return StowEntryRepository(*app).entriesForJob(jobId, dataset);
  }
  // The id has to be given before load, which otherwise leaves the grid loading. Notices are
  // connected before the load as well, so one sent during it is caught.
  std::unique_ptr<StowGridController> controllerFor(long long jobId) {
    auto controller = std::make_unique<StowGridController>(*app, *crashLogger);
    EXPECT_TRUE(controller->takeArgument(QVariant::fromValue<qlonglong>(jobId)));
    QObject::connect(controller.get(), &StowGridController::notice, [this](const QString& text) { notices << text; });
    awaitTask(controller->load());
    return controller;
  }
  static QStringList figures(const StowGridController& grid) {
    QStringList texts;
    for (const auto& view : grid.holdViews()) texts << view.figureText;
    return texts;
  }
  static QStringList rowNames(const StowGridController::HoldView& view) {
    QStringList names;
    for (const auto& row : view.rows) names << row.gradeName;
    return names;
  }

  // Filled by makeJob and replaced by its next call, so indexes refer to the job made last.
  std::vector<StowHold> holds;
  int grades = 0;
  // Notices in the order they were sent; nothing clears the list within a test, so later checks
  // count on from earlier ones.
  QStringList notices;
};

TEST_F(StowGridTest, TheJobIdArgumentMustBeAWholeNumberAndIsTakenOnce) {
  StowGridController grid(*app, *crashLogger);
  // The type of the variant decides, not its value: the double 4.0 is refused although it is
  // whole, while the int 4 further down is taken.
  for (const QVariant& argument : {QVariant(), QVariant(QStringLiteral("4")), QVariant(4.0),
                                   QVariant::fromValue(QVariantMap{{QStringLiteral("id"), 4}})}) {
    EXPECT_FALSE(grid.takeArgument(argument)) << argument.typeName();
  }
  EXPECT_FALSE(grid.jobId());
  // Loading without an id neither fails nor finishes; the grid just stays in its loading state.
  awaitTask(grid.load());
  EXPECT_TRUE(grid.isLoading());
  EXPECT_TRUE(grid.takeArgument(QVariant(4)));
  EXPECT_FALSE(grid.takeArgument(QVariant(5)));
  EXPECT_EQ(grid.jobId(), 4);
}

TEST_F(StowGridTest, AJobWithHoldsButNoGrades) {
  const long long job = makeJob({1000.0, std::nullopt});
  auto grid = controllerFor(job);
  EXPECT_FALSE(grid->isLoading());
  EXPECT_EQ(grid->dataset(), StowDataset::finalData) << "the grid opens on FINAL";
  EXPECT_TRUE(grid->showsDiagram());
  EXPECT_FALSE(grid->hasGrades());
  const auto views = grid->holdViews();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].title, QStringLiteral("HOLD NO.1"));
  // 1000 m3 x 35.3146667 = 35314.6667 cuft, shown with three decimals.
  EXPECT_EQ(views[0].capacityText, QStringLiteral("35314.667 cuft"));
  EXPECT_EQ(views[1].capacityText, QStringLiteral("no capacity"));
  for (const auto& view : views) {
    EXPECT_TRUE(view.rows.empty());
    EXPECT_EQ(view.totalText, QStringLiteral("Hold total: 0 mt"));
    EXPECT_EQ(view.figureText, QStringLiteral("SF: -"));
  }
  ASSERT_TRUE(grid->jobData()) << "the settings row is created on the way";
  // Asked of a new repository, so the row is known to be in the database and not only in the
  // controller.
  EXPECT_TRUE(StowJobDataRepository(*app).dataForJob(job));
}

TEST_F(StowGridTest, AJobWithoutHoldsShowsZeroAndNoMeanSf) {
  const long long job = makeJob({});
  auto grid = controllerFor(job);
  EXPECT_EQ(grid->totalCaption(), QStringLiteral("TOTAL CARGO"));
  EXPECT_EQ(grid->totalText(), QStringLiteral("0 mt"));
  EXPECT_TRUE(grid->showsMeanSf());
  // With no capacity and no tonnage there is nothing to divide, so the mean is a dash while the
  // total is a plain 0 mt.
  EXPECT_EQ(grid->meanSfText(), QStringLiteral("-"));
  EXPECT_TRUE(grid->showsTransitDrafts());
  EXPECT_FALSE(grid->showsDiagram());
  EXPECT_TRUE(grid->holdViews().empty());
}

TEST_F(StowGridTest, ThePlanViewShowsFillWithoutMeanSfOrDrafts) {
  // Five holds for five cases: too full, nearly full, a grade without a factor, empty, and no
  // capacity.
  const long long job = makeJob({1000.0, 1000.0, 1000.0, 1000.0, std::nullopt}, StowUnitSystem::m3);
  const long long wheat = grade(job, QStringLiteral("Wheat"), 1.3);
  const long long bare = grade(job, QStringLiteral("No factor"));
  cell(job, 0, wheat, StowDataset::plan, 0, 800.0);
  cell(job, 1, wheat, StowDataset::plan, 0, 700.0);
  cell(job, 2, wheat, StowDataset::plan, 0, 400.0);
  cell(job, 2, bare, StowDataset::plan, 1, 10.0);  // a loaded grade without a factor
  cell(job, 4, wheat, StowDataset::plan, 0, 10.0);
  cell(job, 0, wheat, StowDataset::finalData, 0, 800.0);
  auto grid = controllerFor(job);
  awaitTask(grid->switchDataset(StowDataset::plan));
  EXPECT_EQ(grid->dataset(), StowDataset::plan);
  EXPECT_FALSE(grid->isLoading());
  EXPECT_EQ(grid->totalCaption(), QStringLiteral("PLANNED CARGO"));
  // 800 + 700 + 400 + 10 + 10 = 1920. The 800 mt stored under FINAL stay out of it.
  EXPECT_EQ(grid->totalText(), QStringLiteral("1920 mt"));
  EXPECT_FALSE(grid->showsMeanSf());
  EXPECT_FALSE(grid->showsTransitDrafts());
  // Fill is tonnage x factor / capacity: 800 x 1.3 / 1000 = 104%, which is over 100 and so
  // OVERSTOW, and 700 x 1.3 / 1000 = 91%. In the third hold one loaded grade has no factor, so its
  // volume is unknown and the figure is a dash, although its 410 mt still count. An empty hold is
  // 0%, one without a capacity a dash.
  EXPECT_EQ(figures(*grid), (QStringList{"Fill: 104%  OVERSTOW", "Fill: 91%", "Fill: -", "Fill: 0%", "Fill: -"}));
  const auto views = grid->holdViews();
  EXPECT_TRUE(views[0].overstow);
  EXPECT_FALSE(views[1].overstow);
  EXPECT_EQ(views[0].totalText, QStringLiteral("Hold total: 800 mt"));
  EXPECT_EQ(views[2].totalText, QStringLiteral("Hold total: 410 mt"));
}

TEST_F(StowGridTest, TheFinalViewShowsAchievedAndMeanSfInTheJobsUnit) {
  for (const auto& [unit, achieved, mean] :
       {std::tuple{StowUnitSystem::m3, "Achieved SF: 1.25 m3/mt", "1.25 m3/mt"},
        std::tuple{StowUnitSystem::cuft, "Achieved SF: 44.143 cuft/mt", "44.143 cuft/mt"}}) {
    // Each round makes a job of its own, and makeJob refills holds, so the cells below land in the
    // new job.
    const long long job = makeJob({1000.0, 1000.0}, unit);
    const long long wheat = grade(job, QStringLiteral("Wheat"));
    cell(job, 0, wheat, StowDataset::finalData, 0, 800.0);
    cell(job, 1, wheat, StowDataset::finalData, 0, std::nullopt);
    auto grid = controllerFor(job);
    EXPECT_EQ(figures(*grid), (QStringList{QString::fromLatin1(achieved), "SF: -"}));
    // The mean takes in the loaded hold only: 1000 m3 / 800 mt = 1.25, where adding the other
    // hold's capacity would give 2.5. In the cuft round this is 1.25 x 35.3146667 = 44.143.
    EXPECT_EQ(grid->meanSfText(), QString::fromLatin1(mean));
    EXPECT_EQ(grid->totalText(), QStringLiteral("800 mt"));
  }
}

TEST_F(StowGridTest, RowsFollowLayerOrderWithTheirEndsAndUnknownGrades) {
  const long long job = makeJob({1000.0, 1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  const long long corn = grade(job, QStringLiteral("Corn"));
  const long long soy = grade(job, QStringLiteral("Soy"));
  // The cells go in as Soy, Wheat, Corn, but their layers are 0, 2 and 1, so rows listed in order
  // of insertion would fail the check below.
  cell(job, 0, soy, StowDataset::finalData, 0, 1.0);
  cell(job, 0, wheat, StowDataset::finalData, 2, 2.0);
  cell(job, 0, corn, StowDataset::finalData, 1, 3.0);
  cell(job, 1, corn, StowDataset::finalData, 0, 12.5);
  auto grid = controllerFor(job);
  auto views = grid->holdViews();
  EXPECT_EQ(rowNames(views[0]), (QStringList{"Soy", "Corn", "Wheat"}));
  // Pairs of first and last for each row. A row alone in its hold is both, so it can move neither
  // way.
  const auto ends = [](const StowGridController::HoldView& view) {
    QList<std::pair<bool, bool>> flags;
    for (const auto& row : view.rows) flags << std::pair{row.first, row.last};
    return flags;
  };
  EXPECT_EQ(ends(views[0]), (QList<std::pair<bool, bool>>{{true, false}, {false, false}, {false, true}}));
  EXPECT_EQ(ends(views[1]), (QList<std::pair<bool, bool>>{{true, true}}));
  EXPECT_EQ(StowGridController::tonnageFieldText(views[1].rows[0].tonnageMt), QStringLiteral("12.5"));
  EXPECT_EQ(StowGridController::tonnageFieldText(std::nullopt), QString());
  EXPECT_EQ(StowGridController::draftFieldText(8.5), QStringLiteral("8.5"));
  // The third decimal is rounded away, and no trailing zeros are kept.
  EXPECT_EQ(StowGridController::draftFieldText(9.004), QStringLiteral("9"));

  // Moving beyond either end does nothing; inside, the others keep their order.
  const long long soyEntry = views[0].rows[0].entryId;
  const long long wheatEntry = views[0].rows[2].entryId;
  awaitTask(grid->moveLayer(soyEntry, -1));
  awaitTask(grid->moveLayer(wheatEntry, +1));
  EXPECT_EQ(rowNames(grid->holdViews()[0]), (QStringList{"Soy", "Corn", "Wheat"}));
  awaitTask(grid->moveLayer(wheatEntry, -1));
  EXPECT_EQ(rowNames(grid->holdViews()[0]), (QStringList{"Soy", "Wheat", "Corn"}));
  awaitTask(grid->moveLayer(soyEntry, +1));
  EXPECT_EQ(rowNames(grid->holdViews()[0]), (QStringList{"Wheat", "Soy", "Corn"}));
  // Three layers must still be numbered 0, 1, 2 after the moves, with no gap and no number used
  // twice. The list keeps the order of the repository's answer, so it also shows the entries
  // coming back by layer.
  QList<long long> layers;
  for (const StowEntry& entry : stored(job, StowDataset::finalData))
    if (entry.holdId == holds[0].id) layers << entry.layerOrder;
  EXPECT_EQ(layers, (QList<long long>{0, 1, 2}));
  EXPECT_TRUE(stored(job, StowDataset::plan).empty()) << "the plan is not touched";

  // A grade the job no longer has (its row is gone from the grades list).
  db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  db().execute(QStringLiteral("DELETE FROM stow_grades WHERE id = ?"), {corn});
  db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
  awaitTask(grid->load());
  views = grid->holdViews();
  EXPECT_EQ(rowNames(views[0]), (QStringList{"Wheat", "Soy", "Unknown grade"}));
  // An entry without its grade is still listed, with a fixed colour and the word "grade" in the
  // question, so the user can see it and take it out.
  EXPECT_EQ(views[0].rows[2].colour, StowGridController::kUnknownGradeColour);
  EXPECT_EQ(grid->removeTitle(views[0].rows[2].entryId), QStringLiteral("Remove grade from this hold?"));
  EXPECT_EQ(grid->removeTitle(views[0].rows[0].entryId), QStringLiteral("Remove Wheat from this hold?"));
}

TEST_F(StowGridTest, EveryGivenValueIsWrittenAtOnce) {
  const long long job = makeJob({1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  const long long corn = grade(job, QStringLiteral("Corn"));
  cell(job, 0, wheat, StowDataset::finalData, 0, 100.0);
  cell(job, 0, corn, StowDataset::finalData, 3, 5.0);
  auto grid = controllerFor(job);
  // Taken once and used for each write below: a write updates the entry in place and does not
  // replace it by a new one.
  const long long entry = grid->holdViews()[0].rows[0].entryId;
  int changes = 0;
  QObject::connect(grid.get(), &StowGridController::changed, [&] { ++changes; });
  // Wheat has layer 0 and Corn layer 3, so index 0 is Wheat's entry.
  const auto storedTonnage = [&] { return stored(job, StowDataset::finalData)[0].tonnageMt; };

  // The values the tonnage field gives (what its text stands for; see the
  // screen's tests for the typing).
  struct Case {
    std::optional<double> given;
    std::optional<double> expected;  // what is stored afterwards
  };
  // The order matters: -3.0 comes right after 7.25, which must still be stored afterwards. -0.0 is
  // not treated as negative; it is accepted and written as zero.
  const Case cases[] = {
      {1.0, 1.0}, {12.0, 12.0}, {12.5, 12.5}, {std::nullopt, std::nullopt}, {7.25, 7.25}, {-3.0, 7.25}, {-0.0, 0.0},
  };
  for (const Case& c : cases) {
    awaitTask(grid->setTonnage(entry, c.given));
    EXPECT_EQ(storedTonnage(), c.expected) << (c.given ? *c.given : -1);
  }
  // -0.0 and 0.0 compare equal, so the check in the loop cannot tell them apart and the sign bit
  // is looked at by itself.
  EXPECT_TRUE(std::signbit(*storedTonnage()) == false) << "-0 is stored as 0";
  // Seven cases less the refused -3.0 make six writes, the one that clears the tonnage included.
  EXPECT_EQ(changes, 6) << "each write is followed by one entry refresh; a negative value writes nothing";
  EXPECT_EQ(stored(job, StowDataset::finalData).size(), 2u) << "no entry doubled";
  EXPECT_EQ(stored(job, StowDataset::finalData)[0].layerOrder, 0) << "the entry's own layer order";
  // The last case left Wheat at 0, so Corn's 5 mt are the whole total.
  EXPECT_EQ(grid->totalText(), QStringLiteral("5 mt"));

  // Transit drafts: one column each, nothing read back.
  changes = 0;
  awaitTask(grid->setTransitDraft(StowGridController::TransitDraft::Fwd, 8.45));
  awaitTask(grid->setTransitDraft(StowGridController::TransitDraft::Aft, 9.1));
  // A negative draft is turned down without a notice, and the 9.1 written before it stays.
  awaitTask(grid->setTransitDraft(StowGridController::TransitDraft::Aft, -1.0));
  auto data = StowJobDataRepository(*app).dataForJob(job);
  EXPECT_EQ(data->transitDraftFwdM, 8.45);
  EXPECT_EQ(data->transitDraftAftM, 9.1);
  // Clearing one draft must leave the other alone, so Aft is checked again below.
  awaitTask(grid->setTransitDraft(StowGridController::TransitDraft::Fwd, std::nullopt));
  data = StowJobDataRepository(*app).dataForJob(job);
  EXPECT_FALSE(data->transitDraftFwdM);
  EXPECT_EQ(data->transitDraftAftM, 9.1);
  // Draft writes send no changed signal, unlike tonnage writes, which is why the stored values are
  // read through the repository here.
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(notices.isEmpty());
}

TEST_F(StowGridTest, AddingAGradeGoesOnTopAndOnlyWhereItIsMissing) {
  const long long job = makeJob({1000.0, 1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  const long long corn = grade(job, QStringLiteral("Corn"));
  const long long soy = grade(job, QStringLiteral("Soy"));
  cell(job, 0, corn, StowDataset::finalData, 4, 1.0);
  cell(job, 0, wheat, StowDataset::plan, 0, 1.0);  // the other dataset does not count
  auto grid = controllerFor(job);
  const auto names = [](const std::vector<StowGrade>& list) {
    QStringList out;
    for (const StowGrade& g : list) out << g.name;
    return out;
  };
  // Candidates depend on the dataset in view: Corn already has a FINAL layer in this hold and is
  // left out, while Wheat is there in PLAN only and is still offered.
  EXPECT_EQ(names(grid->addCandidates(holds[0].id)), (QStringList{"Wheat", "Soy"}));
  EXPECT_EQ(names(grid->addCandidates(holds[1].id)), (QStringList{"Wheat", "Corn", "Soy"}));

  awaitTask(grid->addGrade(holds[0].id, soy));
  awaitTask(grid->addGrade(holds[1].id, wheat));
  const auto views = grid->holdViews();
  EXPECT_EQ(rowNames(views[0]), (QStringList{"Corn", "Soy"}));
  // Corn and Soy in the first hold and Wheat in the second. The PLAN entry is a fourth row in the
  // database but not among the grid's entries.
  EXPECT_EQ(grid->entries().size(), 3u);
  for (const StowEntry& entry : stored(job, StowDataset::finalData)) {
    if (entry.gradeId == soy) {
      // The new layer gets the highest order in the hold plus one, 4 + 1 = 5. Counting layers
      // would give 1 and put Soy below Corn. The empty second hold starts at 0.
      EXPECT_EQ(entry.layerOrder, 5);
      EXPECT_FALSE(entry.tonnageMt);
    }
    if (entry.holdId == holds[1].id) {
      EXPECT_EQ(entry.layerOrder, 0);
    }
  }
  awaitTask(grid->addGrade(holds[0].id, wheat));
  EXPECT_TRUE(grid->addCandidates(holds[0].id).empty());
}

TEST_F(StowGridTest, RemovingInPlanLeavesTheFinalEntry) {
  const long long job = makeJob({1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  cell(job, 0, wheat, StowDataset::plan, 0, 900.0);
  cell(job, 0, wheat, StowDataset::finalData, 0, 880.0);
  auto grid = controllerFor(job);
  awaitTask(grid->switchDataset(StowDataset::plan));
  // The two cells share hold, grade and layer and differ only in their dataset, so a removal that
  // matched on the grade alone would take the FINAL figure too.
  awaitTask(grid->removeEntry(grid->holdViews()[0].rows[0].entryId));
  EXPECT_TRUE(grid->holdViews()[0].rows.empty());
  EXPECT_TRUE(stored(job, StowDataset::plan).empty());
  ASSERT_EQ(stored(job, StowDataset::finalData).size(), 1u);
  EXPECT_EQ(stored(job, StowDataset::finalData)[0].tonnageMt, 880.0);
}

TEST_F(StowGridTest, FailuresAreLoggedSaidAndFollowedByWhatIsStored) {
  const long long job = makeJob({1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  cell(job, 0, wheat, StowDataset::finalData, 0, 10.0);
  auto grid = controllerFor(job);
  const long long entry = grid->holdViews()[0].rows[0].entryId;
  int changes = 0;
  QObject::connect(grid.get(), &StowGridController::changed, [&] { ++changes; });

  // The trigger makes updates of entries fail inside SQLite while reading still works, so the
  // refresh after the failed write can bring back the stored 10.
  db().execute(QStringLiteral(
      "CREATE TRIGGER refuse_entry BEFORE UPDATE ON stow_entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  awaitTask(grid->setTonnage(entry, 25.0));
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0], QStringLiteral("Could not save: the change could not be stored."));
  EXPECT_EQ(changes, 1) << "an entry refresh shows what is stored";
  EXPECT_EQ(grid->entries()[0].tonnageMt, 10.0);
  db().execute(QStringLiteral(
      "CREATE TRIGGER refuse_draft BEFORE UPDATE ON stow_job_data BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  awaitTask(grid->setTransitDraft(StowGridController::TransitDraft::Fwd, 8.0));
  ASSERT_EQ(notices.size(), 2);
  EXPECT_TRUE(notices[1].startsWith(QStringLiteral("Could not save: ")));
  // The notice and the log are separate: the user reads a general sentence, while the database's
  // own message goes to the log, which is waited for.
  ASSERT_TRUE(waitUntil([&] { return crashLogText().contains(QStringLiteral("disk is full")); }));

  // Here the load fails and not a write. The grid then stays in its loading state with an error
  // text that names the table, and a later load() clears both once the table is back.
  db().execute(QStringLiteral("ALTER TABLE stow_grades RENAME TO stow_grades_away"));
  awaitTask(grid->switchDataset(StowDataset::plan));
  EXPECT_TRUE(grid->isLoading());
  EXPECT_TRUE(grid->loadError().contains(QStringLiteral("stow_grades"))) << grid->loadError().toStdString();
  db().execute(QStringLiteral("ALTER TABLE stow_grades_away RENAME TO stow_grades"));
  awaitTask(grid->load());
  EXPECT_FALSE(grid->isLoading());
  EXPECT_TRUE(grid->loadError().isEmpty());
}

// The screen.
class StowGridScreenTest : public StowGridTest {
 protected:
  // The shell and the route are set up on the first call only, so a test can open a second grid in
  // the same window. The window is made active because its fields could not get the keyboard focus
  // otherwise, and the focus checks would time out.
  StowGridScreen* openGrid(const QVariant& argument) {
    if (!hasShell()) {
      RouteTable table = pagesTable({QStringLiteral("/")});
      table.add(routes::kStowageGrid,
                [this](const RouteContext&) { return new StowGridScreen(new StowGridController(*app, *crashLogger)); });
      useRoutes(std::move(table));
      shell->activateWindow();
      QApplication::setActiveWindow(shell.get());
    }
    screen = open<StowGridScreen>(routes::kStowageGrid, argument);
    processEvents();
    return screen;
  }
  // Null when the current page has no row for the entry, which tests use to see a row go.
  QWidget* row(long long entryId) const {
    return screen->findChild<QWidget*>(QStringLiteral("entry_%1RowWidget").arg(entryId));
  }
  QLineEdit* field(long long entryId) const {
    QWidget* r = row(entryId);
    return r ? r->findChild<QLineEdit*>(QStringLiteral("tonnageLineEdit")) : nullptr;
  }
  // Cards are named after the hold's id; the index is translated through holds, so it has to
  // belong to the job made last.
  QFrame* holdCard(std::size_t hold) const {
    return screen->findChild<QFrame*>(QStringLiteral("hold_%1CardFrame").arg(holds[hold].id));
  }
  QString holdText(std::size_t hold, const char* label) const {
    auto* l = holdCard(hold)->findChild<QLabel*>(QString::fromLatin1(label));
    return l ? l->text() : QStringLiteral("<none>");
  }
  bool showsProgress() const {
    auto* circle = find<ProgressCircle>("loadingProgressCircle");
    return circle && circle->isVisible();
  }
  // Focus may arrive only after some events, so it is waited for. A failed ASSERT leaves this
  // helper only; the test that called it runs on.
  void focusField(QLineEdit* edit) {
    edit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
  }
  // Looks in the database and not on the page, so it also finds entries of the dataset that is not
  // in view. 0 means that none fits.
  long long entryOf(long long jobId, std::size_t hold, long long gradeId, StowDataset dataset) {
    for (const StowEntry& entry : stored(jobId, dataset))
      if (entry.holdId == holds[hold].id && entry.gradeId == gradeId) return entry.id;
    return 0;
  }

  // Set by openGrid to the page opened last; the row and card helpers search inside it.
  StowGridScreen* screen = nullptr;
};

TEST_F(StowGridScreenTest, TypingKeepsTheFieldItsCursorAndFocusWhileEachKeystrokeIsStored) {
  const long long job = makeJob({1000.0, 1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  const long long corn = grade(job, QStringLiteral("Corn"));
  cell(job, 0, wheat, StowDataset::finalData, 0, std::nullopt);
  cell(job, 0, corn, StowDataset::finalData, 1, 40.0);
  ASSERT_TRUE(openGrid(QVariant::fromValue<qlonglong>(job)));
  const long long entry = entryOf(job, 0, wheat, StowDataset::finalData);
  // Both pointers are compared again after each key. A refresh that rebuilt the row would make new
  // widgets and lose the cursor and the focus.
  QWidget* rowBefore = row(entry);
  QLineEdit* edit = field(entry);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(field(entryOf(job, 0, corn, StowDataset::finalData))->text(), QStringLiteral("40"));
  focusField(edit);

  const QStringList expected{"1", "12", "125"};
  for (int i = 0; i < expected.size(); ++i) {
    // The key pressed is the last character of the expected text, so the field grows from 1 to 12
    // to 125. With Corn's 40 mt the hold total follows as 41, 52 and 165.
    QTest::keyClick(edit, expected[i].back().toLatin1());
    EXPECT_EQ(row(entry), rowBefore) << "the same row widget";
    EXPECT_EQ(field(entry), edit);
    EXPECT_EQ(edit->text(), expected[i]);
    EXPECT_EQ(edit->cursorPosition(), i + 1);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(stored(job, StowDataset::finalData)[0].tonnageMt, expected[i].toDouble());
    EXPECT_EQ(holdText(0, "holdTotalLabel"), QStringLiteral("Hold total: %1 mt").arg(expected[i].toInt() + 40));
  }
  EXPECT_EQ(stored(job, StowDataset::finalData).size(), 2u);
  EXPECT_EQ(find<QLabel>("totalLabel")->text(), QStringLiteral("165 mt"));
  EXPECT_EQ(find<StowageDiagram>("stowageDiagram")->data()->holds[0].totalMt, 165.0);

  // Typing in the middle keeps the cursor where it was. A comma is not read
  // here: the text stays as typed with "Not a number" under it, and the
  // tonnage goes back to what it was before this edit began (none), so the
  // totals and the diagram never show a prefix the field disowns.
  edit->setCursorPosition(2);
  QTest::keyClick(edit, ',');
  EXPECT_EQ(edit->text(), QStringLiteral("12,5"));
  EXPECT_EQ(edit->cursorPosition(), 3);
  QLabel* notANumber = NumberFieldCheck::of(edit)->errorLabel();
  EXPECT_TRUE(notANumber->isVisible());
  EXPECT_EQ(notANumber->text(), QStringLiteral("Not a number"));
  EXPECT_FALSE(stored(job, StowDataset::finalData)[0].tonnageMt);
  EXPECT_EQ(holdText(0, "holdTotalLabel"), QStringLiteral("Hold total: 40 mt"));
  EXPECT_EQ(find<QLabel>("totalLabel")->text(), QStringLiteral("40 mt"));
  EXPECT_EQ(find<StowageDiagram>("stowageDiagram")->data()->holds[0].totalMt, 40.0);
  // Letters are kept and refused the same way, never dropped.
  QTest::keyClicks(edit, QStringLiteral("x"));
  EXPECT_EQ(edit->text(), QStringLiteral("12,x5"));
  EXPECT_FALSE(stored(job, StowDataset::finalData)[0].tonnageMt);
  // The whole number typed is stored once it stands in the field.
  edit->selectAll();
  // The first key replaces the selected text, and the warning goes away as soon as a number can be
  // read again.
  QTest::keyClicks(edit, QStringLiteral("1234.5"));
  EXPECT_EQ(stored(job, StowDataset::finalData)[0].tonnageMt, 1234.5);
  EXPECT_FALSE(notANumber->isVisible());
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), QString());
  EXPECT_FALSE(stored(job, StowDataset::finalData)[0].tonnageMt) << "an emptied field clears the tonnage";
}

TEST_F(StowGridScreenTest, MovingAnotherLayerKeepsAHalfTypedRow) {
  const long long job = makeJob({1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  const long long corn = grade(job, QStringLiteral("Corn"));
  const long long soy = grade(job, QStringLiteral("Soy"));
  cell(job, 0, wheat, StowDataset::finalData, 0, 10.0);
  cell(job, 0, corn, StowDataset::finalData, 1, 20.0);
  cell(job, 0, soy, StowDataset::finalData, 2, 30.0);
  ASSERT_TRUE(openGrid(QVariant::fromValue<qlonglong>(job)));
  const long long wheatEntry = entryOf(job, 0, wheat, StowDataset::finalData);
  const long long cornEntry = entryOf(job, 0, corn, StowDataset::finalData);
  const long long soyEntry = entryOf(job, 0, soy, StowDataset::finalData);
  QLineEdit* edit = field(wheatEntry);
  focusField(edit);
  edit->selectAll();
  // "7." already reads as 7, so 7.0 is stored while the field keeps its point. Writing the stored
  // value back into the field would make it "7", and the 5 typed later would give 75 instead of
  // 7.5.
  QTest::keyClicks(edit, QStringLiteral("7."));
  EXPECT_EQ(stored(job, StowDataset::finalData)[0].tonnageMt, 7.0);

  // Soy goes up past Corn. Wheat is not part of the move, yet its row goes through the same
  // refresh.
  auto* up = row(soyEntry)->findChild<QToolButton*>(QStringLiteral("moveUpToolButton"));
  QTest::mouseClick(up, Qt::LeftButton);
  processEvents();
  EXPECT_EQ(field(wheatEntry), edit);
  EXPECT_EQ(edit->text(), QStringLiteral("7.")) << "the half-typed text stays";
  EXPECT_EQ(edit->cursorPosition(), 2);
  // The rows now stand in the new order: Wheat, Soy, Corn.
  auto* rows = holdCard(0)->findChild<QWidget*>(QStringLiteral("holdRowsWidget"));
  QList<QWidget*> order;
  // The layout's own sequence is compared, because finding the rows by name would say nothing
  // about where they stand.
  for (int i = 0; i < rows->layout()->count(); ++i) order << rows->layout()->itemAt(i)->widget();
  EXPECT_EQ(order, (QList<QWidget*>{row(wheatEntry), row(soyEntry), row(cornEntry)}));
  // The buttons have to follow the new places: Corn was in the middle and could go down, but is
  // now last and cannot, while Soy has gained its down button.
  for (const auto& [entry, upOn, downOn] :
       {std::tuple{wheatEntry, false, true}, std::tuple{soyEntry, true, true}, std::tuple{cornEntry, true, false}}) {
    EXPECT_EQ(row(entry)->findChild<QToolButton*>(QStringLiteral("moveUpToolButton"))->isEnabled(), upOn);
    EXPECT_EQ(row(entry)->findChild<QToolButton*>(QStringLiteral("moveDownToolButton"))->isEnabled(), downOn);
  }
  EXPECT_EQ(row(soyEntry)->findChild<QToolButton*>(QStringLiteral("moveUpToolButton"))->toolTip(),
            QStringLiteral("Move layer up"));
  // The click moved the keyboard away from the field; back in it, typing goes on.
  focusField(edit);
  edit->setCursorPosition(2);
  QTest::keyClick(edit, '5');
  EXPECT_EQ(edit->text(), QStringLiteral("7.5"));
  EXPECT_EQ(stored(job, StowDataset::finalData)[0].tonnageMt, 7.5);

  // Tab follows the rows as they now stand: past the enabled buttons to Soy.
  for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(field(soyEntry)->hasFocus());
  for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_TRUE(field(cornEntry)->hasFocus());
}

TEST_F(StowGridScreenTest, ADatasetSwitchRefillsTheFieldsFromStorage) {
  const long long job = makeJob({1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"), 1.3);
  cell(job, 0, wheat, StowDataset::plan, 0, 800.0);
  cell(job, 0, wheat, StowDataset::finalData, 0, 790.0);
  // The settings row has to be there before updateFields can fill one of its columns.
  StowJobDataRepository(*app).ensureRow(job);
  StowJobDataRepository(*app).updateFields(job, DbRow({{QStringLiteral("transit_draft_fwd_m"), 8.5}}));
  ASSERT_TRUE(openGrid(QVariant::fromValue<qlonglong>(job)));
  const long long finalEntry = entryOf(job, 0, wheat, StowDataset::finalData);
  const long long planEntry = entryOf(job, 0, wheat, StowDataset::plan);
  ASSERT_TRUE(find<QPushButton>("finalSegmentButton")->isChecked());
  EXPECT_EQ(find<QLineEdit>("transitFwdLineEdit")->text(), QStringLiteral("8.5"));
  EXPECT_EQ(find<QLineEdit>("transitAftLineEdit")->text(), QString());
  EXPECT_TRUE(find<QWidget>("meanSfCaptionLabel")->isVisible());
  // Becomes null if the switch deletes the field. A plain pointer would dangle, and the check
  // after the switch could not be made.
  QPointer<QLineEdit> edit = field(finalEntry);
  focusField(edit);
  edit->selectAll();
  // The trailing zero tells typed text from stored text: the field has "812.50" while it is being
  // edited and "812.5" once it has been filled from the database. The draft's "9.0" and "9" work
  // the same way.
  QTest::keyClicks(edit, QStringLiteral("812.50"));
  QLineEdit* fwd = find<QLineEdit>("transitFwdLineEdit");
  fwd->selectAll();
  QTest::keyClicks(fwd, QStringLiteral("9.0"));
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(job)->transitDraftFwdM, 9.0);
  EXPECT_EQ(fwd->text(), QStringLiteral("9.0"));

  QTest::mouseClick(find<QPushButton>("planSegmentButton"), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(!edit || !edit->hasFocus());
  EXPECT_TRUE(find<QPushButton>("planSegmentButton")->isChecked());
  EXPECT_FALSE(find<QPushButton>("finalSegmentButton")->isChecked());
  ASSERT_TRUE(field(planEntry));
  EXPECT_EQ(field(planEntry)->text(), QStringLiteral("800"));
  // The old widgets may be deleted a little after the click, so their absence is waited for.
  EXPECT_TRUE(waitUntil([&] { return !row(finalEntry) && !find<QLineEdit>("transitFwdLineEdit"); }))
      << "the final rows and the drafts are gone";
  EXPECT_FALSE(find<QWidget>("meanSfCaptionLabel")->isVisible());
  EXPECT_EQ(find<QLabel>("totalCaptionLabel")->text(), QStringLiteral("PLANNED CARGO"));
  // 800 mt x 1.3 = 1040 m3 in a hold of 1000 m3. An overstowed hold is set in bold as well.
  EXPECT_EQ(holdText(0, "holdFigureLabel"), QStringLiteral("Fill: 104%  OVERSTOW"));
  EXPECT_TRUE(holdCard(0)->findChild<QLabel*>(QStringLiteral("holdFigureLabel"))->font().bold());

  QTest::mouseClick(find<QPushButton>("finalSegmentButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(field(finalEntry)->text(), QStringLiteral("812.5")) << "filled afresh from storage";
  EXPECT_EQ(find<QLineEdit>("transitFwdLineEdit")->text(), QStringLiteral("9"));
  // 1000 / 812.5 = 1.2308 m3/mt, and x 35.3146667 that is 43.464. The figure comes from the
  // tonnage typed before the switch.
  EXPECT_EQ(holdText(0, "holdFigureLabel"), QStringLiteral("Achieved SF: 43.464 cuft/mt"));
}

TEST_F(StowGridScreenTest, HoldsWithoutGradesAndAnArgumentThatIsNoId) {
  const long long job = makeJob({std::nullopt, 500.0});
  // Text is not taken as an id, so this page has no job to load and keeps its progress circle
  // until it is popped.
  ASSERT_TRUE(openGrid(QVariant(QStringLiteral("1"))));
  EXPECT_TRUE(showsProgress());
  nav().pop();
  processEvents();

  ASSERT_TRUE(openGrid(QVariant::fromValue<qlonglong>(job)));
  EXPECT_FALSE(showsProgress());
  EXPECT_TRUE(find<QWidget>("diagramCardFrame")->isVisible());
  EXPECT_TRUE(find<QWidget>("noGradesCardFrame")->isVisible());
  EXPECT_EQ(find<QLabel>("noGradesLabel")->text(),
            QStringLiteral("No grades defined yet. Add grades on the Setup screen first."));
  for (std::size_t hold : {0u, 1u}) {
    EXPECT_TRUE(holdCard(hold)->findChild<QLabel*>(QStringLiteral("holdEmptyLabel"))->isVisible());
    EXPECT_EQ(holdText(hold, "holdEmptyLabel"), QStringLiteral("No grades in this hold yet."));
    auto* add = holdCard(hold)->findChild<QPushButton*>(QStringLiteral("addGradeButton"));
    EXPECT_EQ(add->text(), QStringLiteral("Add Grade to Hold"));
    // The button is off because the job has no grades at all. When a job has grades but they are
    // all in the hold, it stays on and answers with a notice, as the next test shows.
    EXPECT_FALSE(add->isEnabled());
  }
  EXPECT_EQ(holdText(0, "holdTitleLabel"), QStringLiteral("HOLD NO.1"));
  EXPECT_EQ(holdText(0, "holdCapacityLabel"), QStringLiteral("no capacity"));
  // 500 m3 x 35.3146667 = 17657.333 cuft.
  EXPECT_EQ(holdText(1, "holdCapacityLabel"), QStringLiteral("17657.333 cuft"));
  EXPECT_EQ(find<QLabel>("meanSfLabel")->text(), QStringLiteral("-"));
  EXPECT_EQ(find<QLabel>("transitDraftsTitleLabel")->text(), QStringLiteral("TRANSIT DRAFTS"));
}

TEST_F(StowGridScreenTest, AddingThroughTheSheetAndTheNoticeWhenNothingIsLeft) {
  const long long job = makeJob({1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  // A QLabel detects markup by default and would show this name as a bold Corn. The text format is
  // therefore checked in the sheet and again in the new row.
  grade(job, QStringLiteral("<b>Corn</b>"));
  cell(job, 0, wheat, StowDataset::finalData, 0, 5.0);
  ASSERT_TRUE(openGrid(QVariant::fromValue<qlonglong>(job)));
  auto* add = holdCard(0)->findChild<QPushButton*>(QStringLiteral("addGradeButton"));
  QTest::mouseClick(add, Qt::LeftButton);
  processEvents();
  auto* sheet = topDialog<BottomSheet>(nav());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("addGradeTitleLabel"))->text(),
            QStringLiteral("Add grade to Hold No.1"));
  const auto choices = sheet->findChildren<PressableRow*>();
  // Wheat is already in the hold, so the other grade is the one choice left.
  ASSERT_EQ(choices.size(), 1);
  auto* name = choices[0]->findChild<QLabel*>(QStringLiteral("gradeNameLabel"));
  EXPECT_EQ(name->text(), QStringLiteral("<b>Corn</b>"));
  EXPECT_EQ(name->textFormat(), Qt::PlainText);
  QTest::mouseClick(choices[0], Qt::LeftButton);
  processEvents();
  ASSERT_FALSE(topDialog<BottomSheet>(nav()));
  const auto entries = stored(job, StowDataset::finalData);
  ASSERT_EQ(entries.size(), 2u);
  // One above Wheat's layer 0, so the new grade lies on top.
  EXPECT_EQ(entries[1].layerOrder, 1);
  ASSERT_TRUE(field(entries[1].id));
  EXPECT_EQ(field(entries[1].id)->text(), QString());
  EXPECT_EQ(row(entries[1].id)->findChild<QLabel*>(QStringLiteral("gradeNameLabel"))->textFormat(), Qt::PlainText);

  // The same button pointer as before the sheet was opened, so the hold's card has to keep its
  // button through the refresh that added the row.
  QTest::mouseClick(add, Qt::LeftButton);
  processEvents();
  EXPECT_FALSE(topDialog<BottomSheet>(nav()));
  EXPECT_EQ(noticeText(), QStringLiteral("All grades are already in this hold. Add grades on Setup."));
  EXPECT_EQ(shell->notices().currentNotice()->duration, kNoticeDuration) << "never shorter than the default";
  EXPECT_EQ(stored(job, StowDataset::finalData).size(), 2u);
}

TEST_F(StowGridScreenTest, RemovingAsksFirst) {
  const long long job = makeJob({1000.0});
  const long long wheat = grade(job, QStringLiteral("Wheat"));
  cell(job, 0, wheat, StowDataset::finalData, 0, 5.0);
  ASSERT_TRUE(openGrid(QVariant::fromValue<qlonglong>(job)));
  const long long entry = entryOf(job, 0, wheat, StowDataset::finalData);
  auto* remove = row(entry)->findChild<QToolButton*>(QStringLiteral("removeToolButton"));
  EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove from hold"));
  // Shared by both clicks: the first answer must leave the entry stored, and the second must
  // delete it.
  const ExpectedConfirm question{QStringLiteral("Remove Wheat from this hold?"),
                                 QStringLiteral("Its tonnage entry is deleted with it."), QStringLiteral("Remove")};
  QTest::mouseClick(remove, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Dismiss));
  EXPECT_EQ(stored(job, StowDataset::finalData).size(), 1u);
  // Dismissing changed nothing, so the row and its button are still the ones found at the start.
  QTest::mouseClick(remove, Qt::LeftButton);
  processEvents();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
  processEvents();
  EXPECT_TRUE(stored(job, StowDataset::finalData).empty());
  // The entry is gone from the database before its widget has to be, so the row is waited for.
  EXPECT_TRUE(waitUntil([&] { return !row(entry); }));
  EXPECT_TRUE(holdCard(0)->findChild<QLabel*>(QStringLiteral("holdEmptyLabel"))->isVisible());
}

TEST_F(StowGridScreenTest, AFailingLoadOffersRetry) {
  const long long job = makeJob({1000.0});
  // Without the holds table the page's first load fails. The table gets its name back before the
  // retry, so the second attempt can succeed.
  db().execute(QStringLiteral("ALTER TABLE stow_holds RENAME TO stow_holds_away"));
  ASSERT_TRUE(openGrid(QVariant::fromValue<qlonglong>(job)));
  auto* panel = find<LoadErrorPanel>("loadErrorPanel");
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isVisible());
  db().execute(QStringLiteral("ALTER TABLE stow_holds_away RENAME TO stow_holds"));
  QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
  processEvents();
  // The card shows up on the page that had failed: retrying loads again in place, with no new
  // screen opened.
  EXPECT_TRUE(holdCard(0)->isVisible());
}

}  // namespace
}  // namespace tw::test
