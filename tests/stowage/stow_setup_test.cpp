// A stowage job's setup page: the settings, holds and grades read and written
// on a real database with the unit conversion at the edge, the texts shown,
// failures, and the page's dialogs and save button driven offscreen.

#include "core/async/tasks.h"
#include "core/database/exit_writes.h"
#include "input_support.h"
#include "modules/stowage/engine/stowage_engine.h"
#include "modules/stowage/models/stow_grade_palette.h"
#include "modules/stowage/presentation/stow_number_text.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/screens/stow_setup_controller.h"
#include "modules/stowage/screens/stow_setup_screen.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "modules/stowage/widgets/stow_list_tile.h"
#include "modules/stowage/widgets/stow_setup_dialogs.h"
#include "screen_shots.h"
#include "shared/widgets/port_field.h"
#include "shell/focus_mark.h"
#include "shell/theme.h"
#include "stow_screen_support.h"
#include "visibility_checks.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace tw::test {
namespace {

// Drives the setup controller, and further down the whole page, against the fixture's database,
// then reads the result back through the repositories, so a check on stored data does not rest on
// what the controller remembers. A test creates a job, puts its id in jobId, makes the controller
// or opens the page, acts, and compares. jobId must be set first, because the capacity lookup and
// the page's route argument both read it. Rows written straight through a repository reach the
// controller only with its next load.
class StowSetupTest : public StowScreenTest {
 protected:
  // The parameter hides the member of the same name. Notices are connected before the load starts,
  // so one raised during the load is collected too, and since the load is awaited the caller gets
  // holds, grades and fields ready to read.
  std::unique_ptr<StowSetupController> makeController(long long jobId) {
    auto controller = std::make_unique<StowSetupController>(*app, identity, *crashLogger);
    EXPECT_TRUE(controller->takeArgument(QVariant::fromValue<qlonglong>(jobId)));
    // The duration is kept with the text, so a test comparing notices checks both: a "Settings
    // saved" shown for 4000 ms is stored as "Settings saved (4000)".
    QObject::connect(controller.get(), &StowSetupController::notice,
                     [this](const QString& text, int ms) { notices << QStringLiteral("%1 (%2)").arg(text).arg(ms); });
    awaitTask(controller->load());
    return controller;
  }
  // Joins the title and capacity text of each hold in the controller's order, giving for example
  // "Hold No.1 Capacity: 100 m3". It reads what the controller holds now, so it follows the chosen
  // unit without a reload.
  QStringList holdTexts(const StowSetupController& c) {
    QStringList out;
    for (const StowHold& hold : c.holds())
      out << StowSetupController::holdTitle(hold.holdNo) + " " + c.capacityText(hold);
    return out;
  }
  // Looks the hold up in the database, in cubic metres whatever unit is shown. Both a hold without
  // a capacity and an id that is not among the job's holds give nullopt, so dereference the result
  // only where a value is expected.
  std::optional<double> storedCapacity(long long holdId) {
    for (const StowHold& hold : StowHoldRepository(*app).holdsForJob(jobId)) {
      if (hold.id == holdId) return hold.capacityM3;
    }
    return std::nullopt;
  }

  long long jobId = 0;
  QStringList notices;
};

TEST_F(StowSetupTest, AnEmptyJobLoadsItsDefaultsAndMakesItsSettingsRow) {
  jobId = createJob(QStringLiteral("Empty"), QStringLiteral("MV Ocean"), {}, QDate(2025, 3, 7), 0).id;
  // With the table emptied here, the single row counted at the end can only have come from the
  // load.
  db().execute(QStringLiteral("DELETE FROM stow_job_data"));
  auto setup = std::make_unique<StowSetupController>(*app, identity, *crashLogger);
  // The id must arrive as an integer variant: a string is refused even when it spells a number,
  // and so is an empty variant. Neither refusal stops the controller from taking a proper id
  // afterwards.
  EXPECT_FALSE(setup->takeArgument(QVariant(QStringLiteral("12"))));
  EXPECT_FALSE(setup->takeArgument(QVariant()));
  ASSERT_TRUE(setup->takeArgument(QVariant::fromValue<qlonglong>(jobId)));
  // Once an id is taken, another one is refused, so a controller stays with its job.
  EXPECT_FALSE(setup->takeArgument(QVariant::fromValue<qlonglong>(jobId + 1)));
  // The controller counts as loading from the start, before load() is called, so its empty lists
  // are not yet to be read as a job without holds.
  EXPECT_TRUE(setup->isLoading());
  awaitTask(setup->load());
  EXPECT_FALSE(setup->isLoading());
  EXPECT_TRUE(setup->holds().empty());
  EXPECT_TRUE(setup->grades().empty());
  EXPECT_EQ(setup->unit(), StowUnitSystem::cuft);
  // The vessel comes from the job itself, not from the settings row, which did not exist before
  // this load. A setting without a value is shown as empty text.
  EXPECT_EQ(setup->fields().vessel, QStringLiteral("MV Ocean"));
  EXPECT_EQ(setup->fields().contractQty, QString());
  EXPECT_EQ(count(QStringLiteral("stow_job_data")), 1);
}

// Capacities are stored in cubic metres and converted only when shown or typed, so changing the
// unit never touches a stored figure.
TEST_F(StowSetupTest, CapacitiesConvertAtTheEdgeAndComeBackToTheDigit) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  auto setup = makeController(jobId);
  const long long hold = setup->holds().front().id;
  StowHoldRepository(*app).updateHold(hold, 100.0);
  // The capacity was written behind the controller's back, so it has to load again. 100 m3 is
  // about 3531.46667 cuft, shown at three decimals as 3531.467.
  awaitTask(setup->load());
  EXPECT_EQ(holdTexts(*setup), QStringList{QStringLiteral("Hold No.1 Capacity: 3531.467 cuft")});

  // Typed back in cubic feet: 100 m3 again.
  awaitTask(setup->applyCapacity(hold, QStringLiteral("3531.46667")));
  // Compared with a small tolerance, because the typed cubic feet are themselves rounded and are
  // divided by the conversion factor on the way in.
  EXPECT_NEAR(*storedCapacity(hold), 100.0, 1e-7);
  EXPECT_EQ(holdTexts(*setup), QStringList{QStringLiteral("Hold No.1 Capacity: 3531.467 cuft")});

  // Shown in m3 at once, stored only by Save Settings; a reload brings the stored unit back.
  setup->setUnit(StowUnitSystem::m3);
  EXPECT_EQ(holdTexts(*setup), QStringList{QStringLiteral("Hold No.1 Capacity: 100 m3")});
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->unitSystem, StowUnitSystem::cuft);
  awaitTask(setup->applyCapacity(hold, QStringLiteral("10.5")));
  // Exact equality is right here: with m3 chosen no factor is applied, so 10.5 is stored as typed.
  EXPECT_EQ(*storedCapacity(hold), 10.5) << "m3 as shown";
  EXPECT_EQ(setup->unit(), StowUnitSystem::m3) << "the unit chosen and not saved yet stays";
  awaitTask(setup->load());
  EXPECT_EQ(setup->unit(), StowUnitSystem::cuft) << "a load brings the stored unit back";

  // Empty clears; zero, unreadable and nothing typed in a cancelled dialog store nothing.
  for (const char* text : {"0", "0,000", "1.2.3", "abc", "10,5", "1e5"}) {
    awaitTask(setup->applyCapacity(hold, QString::fromLatin1(text)));
    EXPECT_EQ(*storedCapacity(hold), 10.5) << text;
  }
  // Blanks alone count as empty and clear the capacity, whereas a typed zero is refused. That
  // difference lets a surveyor unset a hold without ever storing a capacity of 0.
  awaitTask(setup->applyCapacity(hold, QStringLiteral("  ")));
  EXPECT_EQ(storedCapacity(hold), std::nullopt);
  EXPECT_EQ(holdTexts(*setup), QStringList{QStringLiteral("Hold No.1 Capacity not set")});
  // Refused input is dropped without a notice, and a capacity that is stored or cleared announces
  // nothing either.
  EXPECT_TRUE(notices.isEmpty());
}

TEST_F(StowSetupTest, NewHoldsTakeTheNextNumberAndRemovingOneTakesItsEntries) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 0).id;
  auto setup = makeController(jobId);
  awaitTask(setup->addHold());
  EXPECT_EQ(holdTexts(*setup), QStringList{QStringLiteral("Hold No.1 Capacity not set")});
  awaitTask(setup->addHold());
  // Leaves a gap in the numbers: the job now has holds 1, 2 and 5, the last with sort order 2. The
  // next hold must be 6, one past the highest number; counting the holds would give 4.
  StowHoldRepository(*app).insertHold(jobId, 5, 2);
  awaitTask(setup->load());
  awaitTask(setup->addHold());
  QStringList numbers;
  for (const StowHold& hold : setup->holds()) numbers << QString::number(hold.holdNo);
  EXPECT_EQ(numbers, (QStringList{"1", "2", "5", "6"}));
  // Read straight from the table to check the place in the order as well: the new hold gets 3,
  // after the 2 that hold 5 was given.
  const DbRow added =
      *db().queryFirst(QStringLiteral("SELECT sort_order FROM stow_holds WHERE job_id = ? AND hold_no = 6"), {jobId});
  EXPECT_EQ(added.asInt(QStringLiteral("sort_order")), 3);

  const long long grade =
      StowGradeRepository(*app).insertGrade(jobId, QStringLiteral("G"), kStowGradePalette[0], {}, 0);
  const long long hold = setup->holds().front().id;
  // Two entries sit on the first hold, one in each dataset, and one on the second. The single row
  // left after the removal shows that both datasets went with the hold and that the other hold
  // kept its own.
  StowEntryRepository entries(*app);
  entries.upsertCell(jobId, hold, grade, StowDataset::plan, 0, 10.0);
  entries.upsertCell(jobId, hold, grade, StowDataset::finalData, 0, 11.0);
  entries.upsertCell(jobId, setup->holds()[1].id, grade, StowDataset::plan, 0, 12.0);
  awaitTask(setup->removeHold(hold));
  EXPECT_EQ(setup->holds().size(), 3u);
  EXPECT_EQ(count(QStringLiteral("stow_entries")), 1);
}

// Follows a grade from adding to editing: no id means a new grade, an id changes that one. The
// factor is given in the unit shown and stored as cubic metres per tonne.
TEST_F(StowSetupTest, GradesTakeTheNextColourKeepAForeignOneAndLoseAnEmptiedFactor) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 2).id;
  auto setup = makeController(jobId);
  EXPECT_EQ(setup->nextGradeColour(), kStowGradePalette[0]);
  awaitTask(setup->saveGrade(std::nullopt, {QStringLiteral("HMS 1"), kStowGradePalette[0], 48.5}));
  awaitTask(setup->saveGrade(std::nullopt, {QStringLiteral("PNS"), kStowGradePalette[1], std::nullopt}));
  // With the first two palette colours in use, the third is offered next.
  EXPECT_EQ(setup->nextGradeColour(), kStowGradePalette[2]);
  ASSERT_EQ(setup->grades().size(), 2u);
  // A copy, so its id and old values can still be used after the loads below replace the
  // controller's list.
  const StowGrade hms = setup->grades()[0];
  // 48.5 cuft/mt is stored as roughly 1.3734 m3/mt. The texts below convert that stored figure
  // again for the unit chosen, which gives 48.5 in cuft and 1.373 in m3.
  EXPECT_NEAR(*hms.assumedSfM3PerMt, 48.5 / kCubicFeetPerCubicMetre, 1e-12);
  EXPECT_EQ(setup->sfText(hms), QStringLiteral("Assumed SF: 48.5 cuft/mt"));
  EXPECT_EQ(setup->sfText(setup->grades()[1]), QStringLiteral("No assumed SF"));
  setup->setUnit(StowUnitSystem::m3);
  EXPECT_EQ(setup->sfText(hms), QStringLiteral("Assumed SF: 1.373 m3/mt"));
  // Brings the stored unit back after the unsaved switch to m3, so the edit below starts from
  // cuft.
  awaitTask(setup->load());

  // Edited with a colour outside the palette and the factor emptied.
  awaitTask(setup->saveGrade(hms.id, {QStringLiteral("HMS 2"), 0xFF123456, std::nullopt}));
  const StowGrade edited = setup->grades()[0];
  EXPECT_EQ(edited.name, QStringLiteral("HMS 2"));
  EXPECT_EQ(edited.colour, 0xFF123456u);
  EXPECT_EQ(edited.assumedSfM3PerMt, std::nullopt);
  EXPECT_EQ(setup->sfText(edited), QStringLiteral("No assumed SF"));

  // What the dialog accepts.
  EXPECT_EQ(StowSetupController::readGradeInput(QStringLiteral("  "), 1, {}), std::nullopt);
  // A factor is optional, but one that is typed must be a readable number above zero. Any fault in
  // name or factor gives nullopt for the whole input, never a partly filled grade.
  EXPECT_EQ(StowSetupController::readGradeInput(QStringLiteral("A"), 1, QStringLiteral("0")), std::nullopt);
  EXPECT_EQ(StowSetupController::readGradeInput(QStringLiteral("A"), 1, QStringLiteral("1.2.3")), std::nullopt);
  EXPECT_EQ(StowSetupController::readGradeInput(QStringLiteral("A"), 1, QStringLiteral("1,25")), std::nullopt);
  const auto read = StowSetupController::readGradeInput(QStringLiteral(" A "), 7, QStringLiteral("1.25"));
  // The name is trimmed and the colour passed through as it is, even one outside the palette such
  // as 7. The factor stays in the unit typed; converting it is left to saveGrade.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, QStringLiteral("A"));
  EXPECT_EQ(read->colour, 7u);
  EXPECT_EQ(read->sf, 1.25);
}

// The fields show numbers at three decimals; saving the other settings keeps
// a stored figure with more of them as it is, while a typed one replaces it.
TEST_F(StowSetupTest, SavingKeepsAStoredFigureTheFieldShowsRounded) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  // The row is made first so that the update below has something to change.
  StowJobDataRepository(*app).ensureRow(jobId);
  // Both figures have a fourth decimal the field cannot show: 12345.6789 appears as 12345.679 and
  // 0.0004 as 0. Writing the shown texts back would shift the first and turn the second into a
  // plain zero.
  StowJobDataRepository(*app).updateFields(
      jobId, DbRow({{QStringLiteral("contract_qty_mt"), 12345.6789}, {QStringLiteral("tolerance_pct"), 0.0004}}));
  auto setup = makeController(jobId);
  StowSetupFields fields = setup->fields();
  EXPECT_EQ(fields.contractQty, QStringLiteral("12345.679"));
  EXPECT_EQ(fields.tolerance, QStringLiteral("0"));
  fields.refNo = QStringLiteral("R-1");
  // Only the reference was changed. The two number texts go back as they were loaded, which the
  // save must take as "not edited" and not as new values.
  EXPECT_TRUE(awaitTask(setup->saveSettings(fields)));
  StowJobData stored = *StowJobDataRepository(*app).dataForJob(jobId);
  EXPECT_EQ(stored.contractQtyMt, 12345.6789);
  EXPECT_EQ(stored.tolerancePct, 0.0004);
  fields = setup->fields();
  // Setting the same text again is no edit: what counts is whether the text differs from the
  // loaded one, not whether the field was touched.
  fields.contractQty = QStringLiteral("12345.679");
  fields.tolerance = QString();
  fields.refNo = QStringLiteral("R-2");
  EXPECT_TRUE(awaitTask(setup->saveSettings(fields)));
  stored = *StowJobDataRepository(*app).dataForJob(jobId);
  EXPECT_EQ(stored.contractQtyMt, 12345.6789) << "the same text as loaded";
  EXPECT_EQ(stored.tolerancePct, std::nullopt) << "an emptied field clears";
  fields = setup->fields();
  // Differs from the loaded 12345.679 in its text, so this time the typed figure replaces the
  // longer stored one.
  fields.contractQty = QStringLiteral("12345.68");
  EXPECT_TRUE(awaitTask(setup->saveSettings(fields)));
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->contractQtyMt, 12345.68);
}

TEST_F(StowSetupTest, RemovingAGradeSaysHowManyEntriesGoWithIt) {
  // The three wordings are checked on the function alone: none, the singular for one, the plural
  // for more. The confirm question on the page uses the first of them.
  EXPECT_EQ(StowSetupController::removeGradeMessage(0), QStringLiteral("This grade has no tonnage entries."));
  EXPECT_EQ(StowSetupController::removeGradeMessage(1),
            QStringLiteral("This deletes 1 tonnage entry with it. This cannot be undone."));
  EXPECT_EQ(StowSetupController::removeGradeMessage(3),
            QStringLiteral("This deletes 3 tonnage entries with it. This cannot be undone."));
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 2).id;
  auto setup = makeController(jobId);
  const long long grade =
      StowGradeRepository(*app).insertGrade(jobId, QStringLiteral("G"), kStowGradePalette[0], {}, 0);
  EXPECT_EQ(setup->entryCountForGrade(grade), 0);
  // A cell without a tonnage is still a row that would be deleted, so it counts as one entry. The
  // controller is not loaded in between, so the count going from 0 to 1 shows that it is taken
  // from the database at each call.
  StowEntryRepository(*app).upsertCell(jobId, setup->holds()[0].id, grade, StowDataset::plan, 0, std::nullopt);
  EXPECT_EQ(setup->entryCountForGrade(grade), 1);
  awaitTask(setup->removeGrade(grade));
  EXPECT_TRUE(setup->grades().empty());
  // Removing the grade must take its entry along, or the row would be left pointing at a grade
  // that is gone.
  EXPECT_EQ(count(QStringLiteral("stow_entries")), 0);
}

TEST_F(StowSetupTest, SavingSettingsWritesSevenColumnsAndTheVesselThenReloads) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  auto setup = makeController(jobId);
  int reloads = 0;
  // Connected after the first load, so only reloads caused by the saves below are counted.
  QObject::connect(setup.get(), &StowSetupController::fieldsReloaded, [&] { ++reloads; });
  setup->setUnit(StowUnitSystem::m3);
  // Filled by position: vessel, reference, loading port, discharge port, cargo, contract quantity,
  // tolerance. A change in the order of the members would shift the values without a compile error
  // where the types match. The outer blanks must be trimmed, and the texts of blanks alone must be
  // stored as null.
  StowSetupFields fields{
      QStringLiteral(" MV Nordic Star "),  QStringLiteral(" REF-7 "), QStringLiteral("Rotterdam"), QStringLiteral("  "),
      QStringLiteral("Mixed Steel Scrap"), QStringLiteral("1.5"),     QStringLiteral(" ")};
  // A number text that is not a number holds the whole save: nothing is
  // written, nothing announced.
  for (const char* refused : {"1,5", "1e5", "5,000.5"}) {
    StowSetupFields typed = fields;
    typed.contractQty = QString::fromLatin1(refused);
    EXPECT_FALSE(awaitTask(setup->saveSettings(typed))) << refused;
  }
  EXPECT_TRUE(notices.isEmpty());
  // The reference was valid in each refused save and is still null, so one bad number holds back
  // the other settings as well.
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->refNo, std::nullopt);
  EXPECT_TRUE(awaitTask(setup->saveSettings(fields)));
  EXPECT_FALSE(setup->isSaving());
  EXPECT_EQ(notices, QStringList{QStringLiteral("Settings saved (4000)")});
  // Exactly one reload, from the save that went through. The three refused saves must not cause
  // any, since a reload would replace what the user typed.
  EXPECT_EQ(reloads, 1);
  const StowJobData data = *StowJobDataRepository(*app).dataForJob(jobId);
  EXPECT_EQ(data.unitSystem, StowUnitSystem::m3);
  EXPECT_EQ(data.refNo, QStringLiteral("REF-7"));
  EXPECT_EQ(data.loadport, QStringLiteral("Rotterdam"));
  EXPECT_EQ(data.dischargePort, std::nullopt);
  EXPECT_EQ(data.cargoDescription, QStringLiteral("Mixed Steel Scrap"));
  EXPECT_EQ(data.contractQtyMt, 1.5);
  EXPECT_EQ(data.tolerancePct, std::nullopt);
  // The vessel belongs to the job, so the save writes two tables: this column in jobs, the rest in
  // stow_job_data.
  EXPECT_EQ(jobRow(jobId).asText(QStringLiteral("vessel")), QStringLiteral("MV Nordic Star"));
  EXPECT_EQ(setup->fields().contractQty, QStringLiteral("1.5"));
  EXPECT_EQ(setup->fields().vessel, QStringLiteral("MV Nordic Star"));
  EXPECT_EQ(setup->fields().tolerance, QString());

  // A failing write keeps the stored values, is logged and announced, and the button comes back.
  notices.clear();
  // Makes the vessel's update fail inside an otherwise valid save. In SQLite, RAISE(ABORT) undoes
  // only the statement that failed and leaves the transaction open, so the contract quantity of 99
  // stays out of the database only if the save itself rolls back both tables.
  db().execute(
      QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON jobs BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  fields.contractQty = QStringLiteral("99");
  EXPECT_FALSE(awaitTask(setup->saveSettings(fields)));
  // The saving flag must be cleared on failure too, or the save button would stay disabled and the
  // user could not try again.
  EXPECT_FALSE(setup->isSaving());
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Could not save: "))) << notices[0].toStdString();
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->contractQtyMt, 1.5) << "one transaction";
  EXPECT_TRUE(crashLogText().contains(QStringLiteral("Stowage setup: save failed")));
}

// The page itself: its dialogs and the save button.
class StowSetupScreenTest : public StowSetupTest {
 protected:
  // Opens the page for the member jobId, which must be set beforehand. The route "/" lies beneath
  // it, so the tests of leaving have a page to come back to.
  StowSetupScreen* openSetup() {
    RouteTable table = pagesTable({QStringLiteral("/")});
    table.add(routes::kStowageSetup, [this](const RouteContext&) {
      return new StowSetupScreen(new StowSetupController(*app, identity, *crashLogger));
    });
    useRoutes(std::move(table));
    // The id is wrapped as a qlonglong because the controller refuses an argument of another kind,
    // such as a string.
    auto* screen = open<StowSetupScreen>(routes::kStowageSetup, QVariant::fromValue<qlonglong>(jobId));
    processEvents();
    return screen;
  }
  // Returns the dialog on top if it is a D, otherwise null. Tests use this both ways: the same
  // pointer after a click means the dialog refused to close, null means it is gone. Pending events
  // run first, so an opening or closing under way is finished.
  template <typename D>
  D* dialog() {
    processEvents();
    return topDialog<D>(nav());
  }
  // Gives "title / subtitle" for each tile with this object name on the current page, for example
  // "Hold No.1 / Capacity not set". Only the current route's widget is searched, so pages beneath
  // it add nothing.
  QStringList tiles(const char* name) {
    QStringList out;
    for (auto* tile : nav().currentRoute()->widget()->findChildren<StowListTile*>(QString::fromLatin1(name)))
      out << tile->titleLabel()->text() + " / " + tile->subtitleLabel()->text();
    return out;
  }
};

// Whether picture shows the keyboard's ring round the control at disc (in
// the picture's coordinates) on all four sides: past its edge first 2 px or
// more of what stood there before the focus came (the background), then at
// least 2 px of the primary colour, so the ring stands apart from a disc of
// any colour.
::testing::AssertionResult ringStandsClearOf(const QImage& before, const QImage& picture, const QRect& disc) {
  // Adds up the differences of the three channels and asks for strictly less than the limit. With
  // a limit of 60, differences of 20, 20 and 19 pass, while 20, 20 and 20 do not.
  const auto near = [](const QColor& a, const QColor& b, int within) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < within;
  };
  const QColor primary = colors().primary;
  // Each side starts at the middle of an edge and walks straight outwards. QRect's bottom() and
  // right() are the last row and column inside the rectangle, so the first step already lands
  // outside the disc on all four sides.
  const struct {
    const char* side;
    QPoint edge;
    QPoint out;
  } sides[] = {{"top", {disc.center().x(), disc.top()}, {0, -1}},
               {"bottom", {disc.center().x(), disc.bottom()}, {0, 1}},
               {"left", {disc.left(), disc.center().y()}, {-1, 0}},
               {"right", {disc.right(), disc.center().y()}, {1, 0}}};
  for (const auto& side : sides) {
    int gap = 0;
    int ring = 0;
    // Counts background first, then ring, and stops at the first pixel that is neither. Background
    // counts only while no ring pixel has been seen, so what lies beyond the ring cannot widen the
    // gap. Two pixels of each are enough: background, background, primary, primary, background
    // gives gap 2 and ring 2.
    for (int step = 1; step <= 8; ++step) {
      const QPoint at = side.edge + step * side.out;
      const QColor c = picture.pixelColor(at);
      if (ring == 0 && near(c, before.pixelColor(at), 30)) {
        ++gap;
      } else if (near(c, primary, 60)) {
        ++ring;
      } else {
        break;
      }
    }
    if (gap < 2 || ring < 2) {
      return ::testing::AssertionFailure()
             << side.side << ": " << gap << " px of background, then " << ring << " px of the ring";
    }
  }
  return ::testing::AssertionSuccess();
}

// Tab through the grade dialog's colours: each swatch, once it has the focus,
// shows the kit's ring round its disc past a gap, apart from the chosen
// swatch's own ring, and Space takes it; the chosen swatch keeps the ring.
TEST_F(StowSetupScreenTest, ASwatchWithTheFocusShowsTheKitsRingAndSpaceTakesIt) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  ASSERT_TRUE(openSetup());
  find<QPushButton>("addGradeButton")->click();
  auto* grade = dialog<StowGradeDialog>();
  ASSERT_TRUE(grade);
  activeWindowOf(grade);
  // Taken before any swatch has the focus, as the background to compare with. The same points are
  // read from this picture and the later ones, so the dialog must keep its size and place its
  // swatches alike in all of them.
  const QImage unfocused = grade->grab().toImage();
  // The third colour is green, on which a ring of the primary colour hugging
  // the disc was hard to see.
  QToolButton* third = grade->swatches()[2];
  // Tabs on until the third swatch has the focus. The last swatch and the save button end the loop
  // as well, so a tab order that skips the third one fails at the assertion below and does not
  // loop on.
  while (QApplication::focusWidget() != third && QApplication::focusWidget() != grade->swatches().last()) {
    pressOnWindow(grade, Qt::Key_Tab);
    if (QApplication::focusWidget() == grade->findChild<QPushButton*>(QStringLiteral("saveButton"))) break;
  }
  ASSERT_EQ(QApplication::focusWidget(), third);
  QWidget* ring = shownFocusMark();
  ASSERT_TRUE(ring);
  // The mark and the swatch are both mapped into the dialog, so the two rectangles can be compared
  // with each other and with points in its picture. That fits the pixels one to one only at a
  // device pixel ratio of 1.
  const QRect around(ring->mapTo(grade, QPoint(0, 0)), ring->size());
  const QRect disc(third->mapTo(grade, QPoint(0, 0)), third->size());
  // contains() is also true for two equal rectangles, so the second condition is needed to rule
  // out a mark lying exactly on the disc.
  EXPECT_TRUE(around.contains(disc) && around != disc) << "round the disc, outside it";
  EXPECT_TRUE(ringStandsClearOf(unfocused, grade->grab().toImage(), disc));
  // The counter-check: the neighbouring swatch must fail the same test. It also proves that the
  // check can fail at all and does not accept just any picture.
  EXPECT_FALSE(ringStandsClearOf(unfocused, grade->grab().toImage(),
                                 QRect(grade->swatches()[3]->mapTo(grade, QPoint(0, 0)), grade->swatches()[3]->size())))
      << "on the focused swatch only";
  saveScreenShots(shell.get(), QStringLiteral("stow_grade_swatch_focus"));
  pressOnWindow(grade, Qt::Key_Space);
  EXPECT_EQ(grade->colour(), kStowGradePalette[2]);
  // Chosen and focused: the chosen mark inside the disc, the ring outside.
  processEvents();
  // The first picture still serves as the background, although the swatch now looks different:
  // only points outside the disc are compared, so the chosen mark inside it does not matter.
  EXPECT_TRUE(ringStandsClearOf(unfocused, grade->grab().toImage(), disc));
}

TEST_F(StowSetupScreenTest, TheGradeDialogRefusesQuietlyCancelsAndTakesASwatch) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  StowGradeRepository(*app).insertGrade(jobId, QStringLiteral("FIRST"), kStowGradePalette[0], {}, 0);
  StowSetupScreen* screen = openSetup();
  ASSERT_TRUE(screen);
  EXPECT_EQ(tiles("gradeTile"), QStringList{QStringLiteral("FIRST / No assumed SF")});

  find<QPushButton>("addGradeButton")->click();
  auto* grade = dialog<StowGradeDialog>();
  ASSERT_TRUE(grade);
  EXPECT_EQ(findIn<QLabel>(grade, "titleLabel")->text(), QStringLiteral("Add Grade"));
  // FIRST already uses the first palette colour, so the dialog opens with the second one proposed
  // and its swatch checked.
  EXPECT_EQ(grade->colour(), kStowGradePalette[1]);
  EXPECT_TRUE(grade->swatches()[1]->isChecked());
  EXPECT_EQ(grade->nameField(), QApplication::focusWidget());
  // Refused: no name, then a factor of zero; the dialog stays open.
  findIn<QPushButton>(grade, "saveButton")->click();
  EXPECT_EQ(dialog<StowGradeDialog>(), grade);
  QTest::keyClicks(grade->nameField(), QStringLiteral("hms 1"));
  // The name field turns what is typed into capitals, so the grade is stored and listed as HMS 1.
  EXPECT_EQ(grade->nameField()->text(), QStringLiteral("HMS 1"));
  QTest::keyClicks(grade->sfField(), QStringLiteral("0"));
  findIn<QPushButton>(grade, "saveButton")->click();
  EXPECT_EQ(dialog<StowGradeDialog>(), grade);
  grade->sfField()->setText(QStringLiteral("48,5"));  // no comma on the stowage screens
  findIn<QPushButton>(grade, "saveButton")->click();
  EXPECT_EQ(dialog<StowGradeDialog>(), grade);
  // After a refused factor the keyboard is put into the field at fault, so it can be corrected at
  // once.
  EXPECT_EQ(grade->sfField(), QApplication::focusWidget());
  grade->sfField()->setText(QStringLiteral("48.5"));
  // Only one swatch can be chosen: taking the fifth must release the second, which was checked
  // when the dialog opened.
  grade->swatches()[4]->click();
  EXPECT_TRUE(grade->swatches()[4]->isChecked());
  EXPECT_FALSE(grade->swatches()[1]->isChecked());
  findIn<QPushButton>(grade, "saveButton")->click();
  processEvents();
  EXPECT_EQ(dialog<StowGradeDialog>(), nullptr);
  EXPECT_EQ(tiles("gradeTile"),
            (QStringList{QStringLiteral("FIRST / No assumed SF"), QStringLiteral("HMS 1 / Assumed SF: 48.5 cuft/mt")}));
  EXPECT_EQ(StowGradeRepository(*app).gradesForJob(jobId)[1].colour, kStowGradePalette[4]);

  // Editing a grade of a foreign colour marks no swatch; Cancel writes nothing.
  db().execute(QStringLiteral("UPDATE stow_grades SET colour = ? WHERE name = 'FIRST'"), {0xFF123456LL});
  awaitTask(screen->controller()->load());
  processEvents();  // the cards drawn before go
  find<QToolButton>("editGradeToolButton")->click();
  grade = dialog<StowGradeDialog>();
  ASSERT_TRUE(grade);
  EXPECT_EQ(findIn<QLabel>(grade, "titleLabel")->text(), QStringLiteral("Edit Grade"));
  for (QToolButton* swatch : grade->swatches()) EXPECT_FALSE(swatch->isChecked());
  grade->nameField()->setText(QStringLiteral("CHANGED"));
  findIn<QPushButton>(grade, "cancelButton")->click();
  processEvents();
  // Both are read from the database: the typed name was dropped by Cancel, and the colour that no
  // swatch could show came through the dialog unchanged.
  EXPECT_EQ(StowGradeRepository(*app).gradesForJob(jobId)[0].name, QStringLiteral("FIRST"));
  EXPECT_EQ(StowGradeRepository(*app).gradesForJob(jobId)[0].colour, 0xFF123456u);
}

TEST_F(StowSetupScreenTest, TheCapacityDialogAndTheRemoveQuestions) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  StowSetupScreen* screen = openSetup();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(find<QLabel>("noGradesLabel")->isVisible());
  find<QToolButton>("editHoldToolButton")->click();
  auto* capacity = dialog<StowCapacityDialog>();
  ASSERT_TRUE(capacity);
  EXPECT_EQ(findIn<QLabel>(capacity, "titleLabel")->text(), QStringLiteral("Hold No.1 capacity"));
  EXPECT_EQ(capacity->field(), QApplication::focusWidget());
  // A letter is kept, and the dialog refuses to save until it is gone.
  QTest::keyClicks(capacity->field(), QStringLiteral("4500x"));
  EXPECT_EQ(capacity->field()->text(), QStringLiteral("4500x"));
  EXPECT_TRUE(findIn<QLabel>(capacity, "capacityNumberErrorLabel")->isVisible());
  // Return in the field asks to save, as the button would. With "4500x" the dialog must stay open
  // and keep the focus, so the Backspace below removes just the x and the next Return stores 4500.
  QTest::keyClick(capacity->field(), Qt::Key_Return);
  processEvents();
  EXPECT_EQ(dialog<StowCapacityDialog>(), capacity);
  EXPECT_EQ(capacity->field(), QApplication::focusWidget());
  QTest::keyClick(capacity->field(), Qt::Key_Backspace);
  QTest::keyClick(capacity->field(), Qt::Key_Return);
  processEvents();
  EXPECT_EQ(tiles("holdTile"), QStringList{QStringLiteral("Hold No.1 / Capacity: 4500 cuft")});

  find<QPushButton>("addHoldButton")->click();
  processEvents();
  EXPECT_EQ(tiles("holdTile").size(), 2);
  find<QToolButton>("removeHoldToolButton")->click();
  ASSERT_TRUE(
      expectConfirm({QStringLiteral("Remove Hold No.1?"),
                     QStringLiteral("Any tonnage entries in this hold are deleted with it. This cannot be undone."),
                     QStringLiteral("Remove")},
                    ConfirmAnswer::Cancel));
  // Cancel leaves both holds in place; only the confirmed question further down removes one.
  EXPECT_EQ(tiles("holdTile").size(), 2);
  find<QToolButton>("removeHoldToolButton")->click();
  ASSERT_TRUE(
      expectConfirm({QStringLiteral("Remove Hold No.1?"),
                     QStringLiteral("Any tonnage entries in this hold are deleted with it. This cannot be undone."),
                     QStringLiteral("Remove")},
                    ConfirmAnswer::Confirm));
  processEvents();
  // The remaining hold is still No.2. Numbers are not closed up after a removal, so a number the
  // surveyor knows keeps meaning the same hold.
  EXPECT_EQ(tiles("holdTile"), QStringList{QStringLiteral("Hold No.2 / Capacity not set")});

  StowGradeRepository(*app).insertGrade(jobId, QStringLiteral("G"), kStowGradePalette[0], {}, 0);
  // The grade was inserted past the page, so it gets a tile with a remove button only after this
  // load.
  awaitTask(screen->controller()->load());
  processEvents();
  find<QToolButton>("removeGradeToolButton")->click();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Remove grade \"G\"?"),
                             QStringLiteral("This grade has no tonnage entries."), QStringLiteral("Remove")},
                            ConfirmAnswer::Confirm));
  processEvents();
  EXPECT_TRUE(find<QLabel>("noGradesLabel"));
}

TEST_F(StowSetupScreenTest, SaveSettingsShowsItsNoticeAndRefillsTheFields) {
  jobId = createJob(QStringLiteral("Job"), QStringLiteral("MV Ocean"), {}, QDate(2025, 3, 7), 1).id;
  // Stored before the page opens, so the first load already finds it and no reload is needed.
  StowHoldRepository(*app).updateHold(StowHoldRepository(*app).holdsForJob(jobId)[0].id, 100.0);
  StowSetupScreen* screen = openSetup();
  ASSERT_TRUE(screen);
  EXPECT_EQ(find<QLineEdit>("vesselLineEdit")->text(), QStringLiteral("MV Ocean"));
  auto* units = find<QComboBox>("unitsComboBox");
  EXPECT_EQ(units->currentText(), QStringLiteral("cuft"));
  EXPECT_EQ(tiles("holdTile"), QStringList{QStringLiteral("Hold No.1 / Capacity: 3531.467 cuft")});
  units->setCurrentIndex(1);
  // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the test sends
  // the signal itself to stand for the user's choice.
  Q_EMIT units->activated(1);
  processEvents();
  EXPECT_EQ(tiles("holdTile"), QStringList{QStringLiteral("Hold No.1 / Capacity: 100 m3")});
  find<QLineEdit>("contractQtyLineEdit")->setText(QStringLiteral("25000.5"));
  find<QPushButton>("saveSettingsButton")->click();
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Settings saved"));
  // The controller asks for 4000 ms, yet the notice on show carries the shell's default duration:
  // a shorter request is raised to it.
  EXPECT_EQ(shell->notices().currentNotice()->duration, kNoticeDuration) << "never shorter than the default";
  EXPECT_EQ(find<QLineEdit>("contractQtyLineEdit")->text(), QStringLiteral("25000.5"));
  EXPECT_TRUE(find<QPushButton>("saveSettingsButton")->isEnabled());
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->unitSystem, StowUnitSystem::m3);
}

// "Save Settings" clicked at the foot of the view moves nothing: the page
// keeps its scroll, the button and the hold cards stand where they stood, so
// the next click lands on what it aimed at, and the keyboard stays on the
// button (Enter saves again).
TEST_F(StowSetupScreenTest, SaveSettingsKeepsThePageWhereTheSurveyorHasIt) {
  jobId = createJob(QStringLiteral("Job"), QStringLiteral("MV Ocean"), {}, QDate(2025, 3, 7), 2).id;
  StowSetupScreen* screen = openSetup();
  ASSERT_TRUE(screen);
  // Small enough that the page is taller than its view. Without something to scroll, the checks on
  // the scroll position would hold by themselves.
  shell->resize(1000, 700);
  activeWindowOf(shell.get());
  processEvents();
  auto* scroll = find<QScrollArea>("stowSetupScrollArea");
  auto* save = find<QPushButton>("saveSettingsButton");
  ASSERT_TRUE(scroll && save);
  // The settings typed as a surveyor types them, then the page scrolled
  // down just far enough to show the button at the foot of the view.
  const std::pair<const char*, QString> typed[] = {{"refNoLineEdit", QStringLiteral("R-77")},
                                                   {"cargoDescriptionLineEdit", QStringLiteral("Mixed Steel Scrap")},
                                                   {"contractQtyLineEdit", QStringLiteral("25000")},
                                                   {"toleranceLineEdit", QStringLiteral("5")}};
  for (const auto& [name, text] : typed) {
    auto* field = find<QLineEdit>(name);
    // The clicks and keys go through the window, as a user's do, so each field has to be in view
    // before it is clicked.
    scroll->ensureWidgetVisible(field);
    processEvents();
    test::clickThroughWindow(field);
    test::typeOnWindow(shell.get(), text);
  }
  // The button's lower edge measured in the page's own coordinates. Taking off the view's height
  // and adding 4 puts the edge 4 px above the foot of the view: for an edge at 900 and a view of
  // 600 the page scrolls to 304 and shows 304 to 904.
  const int saveFoot = save->mapTo(scroll->widget(), QPoint(0, save->height())).y();
  scroll->verticalScrollBar()->setValue(saveFoot + 4 - scroll->viewport()->height());
  processEvents();
  ASSERT_TRUE(wholeOnScreen(save, shell.get()));
  const int scrolled = scroll->verticalScrollBar()->value();
  // Guards the test itself: a page still at the top could not show that the save had made it jump
  // back there.
  ASSERT_GT(scrolled, 0);
  // Measured in the window, not in the page, so a shift of the contents counts as well as a change
  // of scroll. The tiles are looked up afresh at each call, because a reload may have replaced
  // those found before.
  const auto positions = [&] {
    QStringList at;
    at << QStringLiteral("save %1").arg(test::centreInWindow(save).y());
    for (auto* tile : screen->findChildren<StowListTile*>(QStringLiteral("holdTile")))
      at << tile->titleLabel()->text() + QStringLiteral(" %1").arg(test::centreInWindow(tile).y());
    return at;
  };
  const QStringList before = positions();

  test::clickThroughWindow(save);
  ASSERT_TRUE(waitUntil([&] { return noticeText() == QStringLiteral("Settings saved"); }));
  processEvents();
  EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(positions(), before);
  EXPECT_EQ(QApplication::focusWidget(), save);
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->contractQtyMt, 25000.0);

  // Enter on the button saves again, and again nothing moves.
  find<QLineEdit>("contractQtyLineEdit")->setText(QStringLiteral("26000"));
  test::pressOnWindow(shell.get(), Qt::Key_Return);
  // Waits for the stored figure and not for the notice, because the text of the first save may
  // still be on show and would end the wait too early.
  ASSERT_TRUE(waitUntil([&] { return StowJobDataRepository(*app).dataForJob(jobId)->contractQtyMt == 26000.0; }));
  processEvents();
  EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(positions(), before);
}

// A contract quantity that is not a number ("5,000.5": a comma is not read
// here) holds "Save Settings": the field is named and focused, says "Not a
// number", and nothing is saved, neither the number nor the other settings.
TEST_F(StowSetupScreenTest, SaveSettingsIsRefusedWhileANumberFieldSaysNotANumber) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  StowJobDataRepository(*app).ensureRow(jobId);
  StowJobDataRepository(*app).updateFields(jobId, DbRow({{QStringLiteral("contract_qty_mt"), 5000.0}}));
  StowSetupScreen* screen = openSetup();
  ASSERT_TRUE(screen);
  auto* contract = find<QLineEdit>("contractQtyLineEdit");
  EXPECT_EQ(contract->text(), QStringLiteral("5000"));
  EXPECT_EQ(contract->toolTip(), numberFormatHint(kStowNumberFormat)) << "the field tells how it reads a comma";
  // Three texts a looser reader might accept: one with a thousands comma, one with an exponent,
  // and one in full-width digits, which Unicode counts as digits too. The last is why the texts
  // are decoded as UTF-8.
  for (const char* typed : {"5,000.5", "1e5", "５０００"}) {
    SCOPED_TRACE(typed);
    contract->setFocus();
    contract->selectAll();
    test::typeText(contract, QString::fromUtf8(typed));
    // A valid change next to the bad number. It must not reach the database, which the null
    // reference below confirms.
    QTest::keyClicks(find<QLineEdit>("refNoLineEdit"), QStringLiteral("R"));
    EXPECT_TRUE(find<QLabel>("contractQtyNumberErrorLabel")->isVisible());
    find<QPushButton>("saveSettingsButton")->click();
    processEvents();
    EXPECT_EQ(noticeText(), QStringLiteral("Contract Quantity (mt) is not a number."));
    // Asks the page for its own focus widget, which does not depend on the window being the active
    // one.
    EXPECT_EQ(screen->focusWidget(), contract);
    EXPECT_EQ(contract->text(), QString::fromUtf8(typed)) << "what was typed stays";
    const StowJobData stored = *StowJobDataRepository(*app).dataForJob(jobId);
    EXPECT_EQ(stored.contractQtyMt, 5000.0);
    EXPECT_EQ(stored.refNo, std::nullopt);
    // Wrapped in a QByteArray so that the contents are compared; two char pointers would compare
    // addresses. One picture is enough for the three texts.
    if (QByteArray(typed) == "5,000.5") saveScreenShots(shell.get(), QStringLiteral("stow_setup_not_a_number"));
  }
  // Same page, now with a number it can read: the earlier refusals must not keep a later save from
  // going through.
  contract->selectAll();
  QTest::keyClicks(contract, QStringLiteral("5000.5"));
  find<QPushButton>("saveSettingsButton")->click();
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Settings saved"));
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->contractQtyMt, 5000.5);
}

// The program ending with nobody to ask (the session's end, the display
// gone: the held work is written) keeps the settings typed as "Save Settings"
// would; a number field that holds no number keeps none of them, and a page
// with nothing typed writes nothing.
TEST_F(StowSetupScreenTest, SettingsTypedAreKeptWhenTheProgramEndsWithNobodyToAsk) {
  // A null contract means that nothing is typed in that round. The last two members are what the
  // database must hold after the program has ended, starting from 10000 and 5.
  struct Case {
    const char* name;
    const char* contract;
    const char* tolerance;
    std::optional<double> keptContract;
    std::optional<double> keptTolerance;
  };
  // In the second case the tolerance of 7.5 is valid, but the contract text is not, so both stored
  // figures must stay: the settings are kept together or not at all.
  const Case cases[] = {
      {"typed", "12500", "7.5", 12500.0, 7.5},
      {"not a number", "12,500", "7.5", 10000.0, 5.0},
      {"nothing typed", nullptr, nullptr, 10000.0, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
    StowJobDataRepository(*app).ensureRow(jobId);
    StowJobDataRepository(*app).updateFields(
        jobId, DbRow({{QStringLiteral("contract_qty_mt"), 10000.0}, {QStringLiteral("tolerance_pct"), 5.0}}));
    ASSERT_TRUE(openSetup());
    const auto settingsWritten = [&] {
      return db()
          .queryFirst(QStringLiteral("SELECT updated_at FROM stow_job_data WHERE job_id = ?"), {jobId})
          ->asText(QStringLiteral("updated_at"));
    };
    // Read only after the setup above has written the row and the page has opened, so that neither
    // counts as a write made at the end.
    const std::optional<QString> writtenBefore = settingsWritten();
    if (c.contract) {
      const std::pair<const char*, const char*> typed[] = {{"contractQtyLineEdit", c.contract},
                                                           {"toleranceLineEdit", c.tolerance}};
      for (const auto& [field, text] : typed) {
        auto* edit = find<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        test::typeText(edit, QString::fromUtf8(text));
      }
    }
    Clock::setCurrent(nullptr);
    // Stands for the end of the program. Nobody clicks "Save Settings", so whatever is stored
    // afterwards was written by the page's held work.
    writeHeldWork();
    const StowJobData stored = *StowJobDataRepository(*app).dataForJob(jobId);
    EXPECT_EQ(stored.contractQtyMt, c.keptContract);
    EXPECT_EQ(stored.tolerancePct, c.keptTolerance);
    // Equal values alone would not reveal a row rewritten with what it already held; the unchanged
    // time of the last write does.
    if (!c.contract) {
      EXPECT_EQ(settingsWritten(), writtenBefore) << "nothing written";
    }
  }
}

// Settings typed and not saved survive the edits of holds and grades around
// them, and a capacity or factor dialog saved as it opened rewrites nothing:
// a stored figure with more digits than the dialog shows stays exact.
TEST_F(StowSetupScreenTest, HoldAndGradeEditsKeepTypedSettingsAndUntouchedFigures) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  const long long hold = StowHoldRepository(*app).holdsForJob(jobId)[0].id;
  // Both figures have more digits than a dialog shows: the capacity appears as 1234.568 and the
  // factor below as 1.235. A dialog that stored its own text would cut them to that.
  StowHoldRepository(*app).updateHold(hold, 1234.56789012);
  const long long grade =
      StowGradeRepository(*app).insertGrade(jobId, QStringLiteral("Wheat"), kStowGradePalette[0], 1.23456789, 0);
  StowSetupScreen* screen = openSetup();
  ASSERT_TRUE(screen);
  auto* contract = find<QLineEdit>("contractQtyLineEdit");
  contract->selectAll();
  QTest::keyClicks(contract, QStringLiteral("43000"));
  auto* units = find<QComboBox>("unitsComboBox");
  // In m3 the dialogs show the stored figures rounded but not converted. The choice is also an
  // unsaved setting that has to outlast the edits below.
  units->setCurrentIndex(1);
  Q_EMIT units->activated(1);

  find<QPushButton>("addHoldButton")->click();
  ASSERT_TRUE(waitUntil([&] { return tiles("holdTile").size() == 2; }));
  find<QToolButton>("editHoldToolButton")->click();
  auto* capacity = dialog<StowCapacityDialog>();
  ASSERT_TRUE(capacity);
  EXPECT_EQ(capacity->field()->text(), QStringLiteral("1234.568"));
  // Return at once, with the text as the dialog opened. The capacity must keep all its digits,
  // although this counts as a save and not as a cancel.
  QTest::keyClick(capacity->field(), Qt::Key_Return);
  processEvents();
  find<QToolButton>("editGradeToolButton")->click();
  auto* gradeDialog = dialog<StowGradeDialog>();
  ASSERT_TRUE(gradeDialog);
  EXPECT_EQ(gradeDialog->sfField()->text(), QStringLiteral("1.235"));
  gradeDialog->nameField()->selectAll();
  // Here the grade really changes, but only its name. The untouched factor must still come through
  // the same save with all its digits.
  QTest::keyClicks(gradeDialog->nameField(), QStringLiteral("Barley"));
  QTest::keyClick(gradeDialog->nameField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tiles("gradeTile").join(QString()).contains(QStringLiteral("BARLEY")); }));

  EXPECT_EQ(contract->text(), QStringLiteral("43000")) << "typed and not saved: still there";
  EXPECT_EQ(units->currentText(), QStringLiteral("m3"));
  EXPECT_EQ(*storedCapacity(hold), 1234.56789012) << "saved as opened: not rewritten rounded";
  const std::vector<StowGrade> grades = StowGradeRepository(*app).gradesForJob(jobId);
  ASSERT_EQ(grades.size(), 1u);
  // The same id shows that the grade was changed in place. A new row in its stead would lose the
  // link to entries made for the old one.
  EXPECT_EQ(grades[0].id, grade);
  EXPECT_EQ(grades[0].name, QStringLiteral("BARLEY"));
  EXPECT_EQ(grades[0].assumedSfM3PerMt, 1.23456789);

  find<QPushButton>("saveSettingsButton")->click();
  // The quantity and unit left unsaved through all the edits are still complete enough to be
  // stored by one click.
  ASSERT_TRUE(waitUntil([&] { return StowJobDataRepository(*app).dataForJob(jobId)->contractQtyMt == 43000.0; }));
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->unitSystem, StowUnitSystem::m3);
}

// Settings typed and not saved are not lost in silence: leaving asks the
// question every form asks; keeping edits stays, discarding leaves the stored
// settings; saved settings and an untouched page leave without a word.
TEST_F(StowSetupScreenTest, LeavingWithUnsavedSettingsAsksFirst) {
  jobId = createJob(QStringLiteral("Job"), {}, {}, QDate(2025, 3, 7), 1).id;
  StowJobDataRepository(*app).ensureRow(jobId);
  StowJobDataRepository(*app).updateFields(jobId, DbRow({{QStringLiteral("contract_qty_mt"), 42000.0}}));
  // Clicks the back button of whichever page is current, then lets events run so that a question,
  // if one is asked, is open when the test looks for it.
  const auto back = [this] {
    QTest::mouseClick(findIn<QToolButton>(nav().currentRoute()->widget(), "backButton"), Qt::LeftButton);
    processEvents();
  };
  StowSetupScreen* screen = openSetup();
  ASSERT_TRUE(screen);
  auto* contract = find<QLineEdit>("contractQtyLineEdit");
  contract->selectAll();
  QTest::keyClicks(contract, QStringLiteral("43000"));
  back();
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Cancel));
  processEvents();
  // The very same page object is still current, so the typed text was never thrown away and filled
  // in again.
  EXPECT_EQ(nav().currentRoute()->widget(), screen);
  EXPECT_EQ(contract->text(), QStringLiteral("43000"));
  back();
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->contractQtyMt, 42000.0);

  // A unit chosen and not saved counts too; once saved, back simply leaves.
  screen = openSetup();
  // A page opened anew shows the stored 42000; the discarded 43000 must not return with it.
  EXPECT_EQ(find<QLineEdit>("contractQtyLineEdit")->text(), QStringLiteral("42000"));
  auto* units = find<QComboBox>("unitsComboBox");
  units->setCurrentIndex(1);
  Q_EMIT units->activated(1);
  back();
  ASSERT_TRUE(expectConfirm(kDiscardChangesConfirm, ConfirmAnswer::Cancel));
  // Saving turns the chosen unit into the stored one, so nothing is unsaved any more and the next
  // back must leave without a question. If one still came up, the wait below would run out.
  find<QPushButton>("saveSettingsButton")->click();
  processEvents();
  back();
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_EQ(StowJobDataRepository(*app).dataForJob(jobId)->unitSystem, StowUnitSystem::m3);
  openSetup();
  back();
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }))
      << "an untouched page asks nothing";
}

}  // namespace
}  // namespace tw::test
