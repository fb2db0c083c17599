// The tank form's state: the sounding correction and adjusted sounding, the
// table rows and trims, both table readings and their auto-filled fields, the
// ballast weight and density, validation, the result handed back and the
// intervals remembered on the job.

#include "modules/draft_survey/screens/ds_tank_form_controller.h"
#include "core/logging/crash_logger.h"
#include "ds_survey_data_fixture.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QFile>

#include <chrono>
#include <memory>

using namespace tw;
using namespace tw::test;

namespace {

using Field = DsTankFormController::Field;

// The settings question, answered after a short wait with a scripted answer.
struct ScriptedSettings {
  // Raised before the wait starts, so a test can check the number of questions while one is still
  // open.
  int calls = 0;
  // Left empty, this plays a question the user dismissed. A test fills it in before the next call
  // to play a chosen mode and unit.
  std::optional<DsTankTableSettings> answer;

  // A static coroutine that takes the shared pointer by value: the coroutine frame then owns a
  // share of the script, so it outlives the wait even when the form and its callback are destroyed
  // meanwhile.
  static QCoro::Task<std::optional<DsTankTableSettings>> ask(std::shared_ptr<ScriptedSettings> self) {
    ++self->calls;
    // The wait makes the form suspend, which gives the tests a moment in which the settings are
    // still being asked for.
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return self->answer;
  }
  static DsEnsureTankTableSettings callback(const std::shared_ptr<ScriptedSettings>& self) {
    // The lambda is not a coroutine itself. It hands its captured pointer to ask(), so nothing in
    // the suspended code refers back to the lambda object.
    return [self]() { return ask(self); };
  }
};

// Inputs for a form whose table settings are known, correction and volume both read across trim,
// unless a test says otherwise. Passing std::nullopt for both arguments gives a job whose settings
// still have to be asked for. Survey trim and job intervals stay unset, so a test adds the ones it
// needs.
DsTankFormInputs ballast(std::optional<DsTankCorrectionMode> mode = DsTankCorrectionMode::both,
                         std::optional<DsTankCorrectionUnit> unit = DsTankCorrectionUnit::mm) {
  DsTankFormInputs in;
  in.categoryLabel = QStringLiteral("Ballast");
  in.correctionMode = mode;
  in.correctionUnit = unit;
  return in;
}

class DsTankFormControllerTest : public DsSurveyDataTest {
 protected:
  // Held by a unique_ptr so that a test can destroy the form in the middle of a question or
  // replace it with a fresh one. The inputs are taken by value, so the caller's copy can be
  // changed and used again.
  std::unique_ptr<DsTankFormController> form(DsTankFormInputs in) {
    return std::make_unique<DsTankFormController>(std::move(in), app, logger);
  }
  // Applies the edits one by one in the order listed. The order matters: an edit can refill an
  // automatic field or change its flag, so a cell typed before or after a hand-typed value gives a
  // different outcome.
  static void type(DsTankFormController& f, std::initializer_list<std::pair<Field, const char*>> edits) {
    for (const auto& [field, text] : edits) f.edit(field, QString::fromUtf8(text));
  }

  // Built from the scratch folder of the fixture's base class, which is constructed first. The
  // test that reads the log calls init() on it before provoking an entry.
  CrashLogger logger{env.scratchDir() + QStringLiteral("/logs")};
};

TEST(DsTankFormTexts, TrimsAndRows) {
  // Trailing zeros go down to one decimal, further decimals that carry a value stay, and negative
  // zero prints without its sign, so a bracket ending at even keel reads 0.0.
  const std::pair<double, const char*> trims[] = {{0.5, "0.5"},  {1.0, "1.0"},     {-0.25, "-0.25"}, {0.0, "0.0"},
                                                  {-0.0, "0.0"}, {2.125, "2.125"}, {-0.5, "-0.5"},   {10.0, "10.0"}};
  for (const auto& [value, text] : trims) EXPECT_EQ(dsFormatTrim(value), QString::fromUtf8(text)) << value;
  // Table rows have two fixed decimals, and a missing row shows a dash instead of a number.
  EXPECT_EQ(dsFormatTableRow(1.2), QStringLiteral("1.20"));
  EXPECT_EQ(dsFormatTableRow(std::nullopt), QStringLiteral("—"));
}

// Mode volume: no correction stage, so a stored correction is neither applied
// nor returned, and the quantity is read at the observed sounding.
TEST_F(DsTankFormControllerTest, VolumeModeIgnoresAStoredCorrection) {
  DsTankFormInputs in = ballast(DsTankCorrectionMode::volume);
  DsDeductibleTank tank;
  tank.tankName = QStringLiteral("No. 2 DB S");
  // In a mode with a correction stage this would move the sounding to 1.234 + 0.025 = 1.259 m.
  tank.soundingCorrectionM = 0.025;
  in.existingTank = tank;
  auto f = form(in);
  type(*f, {{Field::sounding, "1.234"}, {Field::soundingInterval, "0.1"}});
  EXPECT_FALSE(f->hasCorrectionStage());
  EXPECT_TRUE(f->quantityHasTrimColumns());
  EXPECT_EQ(f->correctionMetres(), std::nullopt);
  // With no correction to apply, the adjusted sounding is the observed 1.234 itself, so both
  // tables are looked up at the same rows.
  EXPECT_EQ(f->adjustedSounding(), f->observedSounding());
  EXPECT_EQ(f->quantityRows(), f->correctionRows());
  // Volume and density together give a weight, which the submission needs before it returns a
  // result.
  type(*f, {{Field::volume, "50"}, {Field::density, "1.025"}});
  const auto result = f->submit();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->reading.soundingCorrectionM, std::nullopt);
}

// Mode sounding with a trim bracket: the correction is read across trim, the
// even-keel quantity table in its first column only, at the sounding the
// filled-in correction adjusts; a sounding edit refills both, correction first.
TEST_F(DsTankFormControllerTest, SoundingModeReadsCorrectionAcrossTrimAndQuantityEvenKeel) {
  DsTankFormInputs in = ballast(DsTankCorrectionMode::sounding);
  in.surveyTrim = 0.3;
  // The job's intervals prefill the form, so the rows and the trim bracket exist as soon as a
  // sounding is typed. Trim 0.3 on a 0.5 interval lies between the columns 0.0 and 0.5.
  in.jobTrimInterval = 0.5;
  in.jobSoundingInterval = 0.1;
  auto f = form(in);
  EXPECT_FALSE(f->quantityHasTrimColumns());
  type(*f, {{Field::sounding, "1.25"},
            {Field::corrFloorT1, "10"},
            {Field::corrFloorT2, "20"},
            {Field::corrCeilT1, "30"},
            {Field::corrCeilT2, "50"}});
  // t = 0.6: rows 16 and 42, f = 0.5.
  ASSERT_TRUE(f->interpolatedCorrection());
  // Across trim the floor row gives 10 + 0.6 x 10 = 16 and the ceiling row 30 + 0.6 x 20 = 42.
  // Halfway between the rows that is 29 mm.
  EXPECT_NEAR(*f->interpolatedCorrection(), 29.0, 1e-9);
  EXPECT_TRUE(f->correctionAuto());
  EXPECT_EQ(f->text(Field::soundingCorrection), QStringLiteral("29.0000"));
  // The correction is in millimetres and the sounding in metres: 1.25 + 0.029.
  EXPECT_NEAR(*f->adjustedSounding(), 1.279, 1e-12);
  EXPECT_EQ(f->correctionCells().size(), 4u);
  EXPECT_EQ(f->quantityCells(), (std::vector<Field>{Field::volFloorT1, Field::volCeilT1}));

  // The T2 figures are deliberately far off, so any use of the second column would show. From the
  // first column alone, 1.279 lies 0.79 of the way from 1.20 to 1.30, which gives 100 + 0.79 x 100
  // = 179.
  type(*f,
       {{Field::volFloorT1, "100"}, {Field::volFloorT2, "999"}, {Field::volCeilT1, "200"}, {Field::volCeilT2, "888"}});
  EXPECT_TRUE(f->quantityAuto());
  EXPECT_EQ(f->text(Field::volume), QStringLiteral("179.000"));

  // The new sounding lies 0.1 above its row, so the correction becomes 16 + 0.1 x 26 = 18.6 mm and
  // the adjusted sounding 1.2286 m, which reads 128.6. Had the quantity been refilled first, it
  // would have used the old 29 mm.
  type(*f, {{Field::sounding, "1.21"}});
  EXPECT_EQ(f->text(Field::soundingCorrection), QStringLiteral("18.6000"));
  EXPECT_EQ(f->text(Field::volume), QStringLiteral("128.600"));
}

TEST_F(DsTankFormControllerTest, NegativeTrimBracketsDownwardsAndT1IsTheLowerTrim) {
  DsTankFormInputs in = ballast(DsTankCorrectionMode::both);
  // The bracket runs from -0.5 up to 0.0, and T1 holds the lower trim, not the one nearer to even
  // keel. The fraction is therefore counted from -0.5: (-0.3 + 0.5) / 0.5 = 0.4.
  in.surveyTrim = -0.3;
  in.jobTrimInterval = 0.5;
  auto f = form(in);
  type(*f, {{Field::sounding, "1.25"}, {Field::soundingInterval, "0.1"}});
  EXPECT_EQ(f->tableTrimsText(), QStringLiteral("-0.5 / 0.0 m"));
  // The labels name the row and trim a cell belongs to, so they have to follow the same bracket as
  // the calculation. Swapped columns would have the user type figures into the wrong cells.
  EXPECT_EQ(f->cellLabel(Field::volFloorT1), QStringLiteral("Volume at 1.20 m / trim -0.5"));
  EXPECT_EQ(f->cellLabel(Field::volCeilT2), QStringLiteral("Volume at 1.30 m / trim 0.0"));
  EXPECT_EQ(f->cellLabel(Field::corrFloorT2), QStringLiteral("Correction at 1.20 m / trim 0.0 (mm)"));
  // t = 0.4 from the -0.5 column: rows 140 and 380, f = 0.5.
  type(*f,
       {{Field::volFloorT1, "100"}, {Field::volFloorT2, "200"}, {Field::volCeilT1, "300"}, {Field::volCeilT2, "500"}});
  ASSERT_TRUE(f->interpolatedQuantity());
  // Across trim the rows give 100 + 0.4 x 100 = 140 and 300 + 0.4 x 200 = 380. No correction is
  // entered, so the quantity is read at 1.25, halfway between them.
  EXPECT_NEAR(*f->interpolatedQuantity(), 260.0, 1e-9);
}

// Rows of a sounding on a 0.1 table, first column only (no trim bracket).
struct RowCase {
  // Kept as typed text, so that the form's number parsing, decimal comma included, is part of the
  // case.
  const char* sounding;
  const char* floorLabel;
  const char* ceilingLabel;
  double value;  // with 100 at the floor row and 200 at the ceiling row
};

// GoogleTest finds this overload by argument lookup and uses it to name a failing case by its
// sounding.
void PrintTo(const RowCase& c, std::ostream* os) { *os << "sounding " << c.sounding; }

class DsTankFormRowsTest : public DsTankFormControllerTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(DsTankFormRowsTest, RowsAndFraction) {
  const RowCase& c = GetParam();
  // Volume mode keeps the correction stage out, so the rows follow directly from the typed
  // sounding.
  auto f = form(ballast(DsTankCorrectionMode::volume));
  type(*f, {{Field::sounding, c.sounding},
            {Field::soundingInterval, "0.1"},
            {Field::volFloorT1, "100"},
            {Field::volCeilT1, "200"}});
  // Without a survey trim there is no bracket, so the reading needs the two T1 cells and is
  // complete once both are filled.
  EXPECT_EQ(f->quantityCells(), (std::vector<Field>{Field::volFloorT1, Field::volCeilT1}));
  EXPECT_EQ(f->cellLabel(Field::volFloorT1), QString::fromUtf8(c.floorLabel));
  EXPECT_EQ(f->cellLabel(Field::volCeilT1), QString::fromUtf8(c.ceilingLabel));
  ASSERT_TRUE(f->interpolatedQuantity());
  EXPECT_NEAR(*f->interpolatedQuantity(), c.value, 1e-9);
}

// The value follows from the distance to the floor row: 1.234 lies 0.34 of the way from 1.20 to
// 1.30, hence 100 + 0.34 x 100 = 134. The last case types a decimal comma.
INSTANTIATE_TEST_SUITE_P(Cases, DsTankFormRowsTest,
                         ::testing::Values(RowCase{"1.234", "Volume at 1.20 m", "Volume at 1.30 m", 134.0},
                                           // On a row: that row starts the bracket with a fraction of 0.
                                           RowCase{"1.30", "Volume at 1.30 m", "Volume at 1.40 m", 100.0},
                                           RowCase{"1,25", "Volume at 1.20 m", "Volume at 1.30 m", 150.0}));

TEST_F(DsTankFormControllerTest, ACorrectionOf25MillimetresMovesTheQuantityRows) {
  auto f = form(ballast(DsTankCorrectionMode::sounding, DsTankCorrectionUnit::mm));
  // The sounding is chosen so that the correction crosses a row: 1.28 + 0.025 = 1.305. The
  // correction table stays at the observed row 1.20, while the quantity table moves up to 1.30 and
  // 1.40.
  type(*f, {{Field::sounding, "1.28"}, {Field::soundingInterval, "0.1"}, {Field::soundingCorrection, "25"}});
  // A correction typed by hand counts as the user's own value, so it is not marked as filled from
  // the table.
  EXPECT_FALSE(f->correctionAuto());
  EXPECT_NEAR(*f->correctionMetres(), 0.025, 1e-15);
  EXPECT_NEAR(*f->adjustedSounding(), 1.305, 1e-12);
  EXPECT_EQ(f->adjustedSoundingText(), QStringLiteral("1.3050 m"));
  EXPECT_EQ(f->cellLabel(Field::corrFloorT1), QStringLiteral("Correction at 1.20 m (mm)"));
  EXPECT_EQ(f->cellLabel(Field::volFloorT1), QStringLiteral("Volume at 1.30 m"));
  EXPECT_EQ(f->cellLabel(Field::volCeilT1), QStringLiteral("Volume at 1.40 m"));
  // In cm the same figure is a quarter metre.
  auto cm = form(ballast(DsTankCorrectionMode::both, DsTankCorrectionUnit::cm));
  // The same digits go through the other unit: -25 cm is -0.25 m, and 1.28 - 0.25 = 1.03.
  type(*cm, {{Field::sounding, "1.28"}, {Field::soundingCorrection, "-25"}});
  EXPECT_NEAR(*cm->adjustedSounding(), 1.03, 1e-12);
}

TEST_F(DsTankFormControllerTest, AnIntervalOfZeroOrBelowGivesNoRowsAndKeepsTheAutoFields) {
  // Zero, a negative interval and an empty field have to behave alike: no rows, no reading, and
  // above all no division by the interval.
  for (const char* interval : {"0", "-0.1", ""}) {
    DsDeductibleTank tank;
    tank.tankName = QStringLiteral("AP");
    // The stored volume differs from what the cells would give at 1.25 on a 0.1 table, which is
    // 45. An unwanted refill would therefore change the text checked below.
    tank.volumeM3 = 42.5;
    tank.volFloorT1 = 40;
    tank.volCeilT1 = 50;
    DsTankFormInputs in = ballast(DsTankCorrectionMode::volume);
    in.existingTank = tank;
    auto f = form(in);
    type(*f, {{Field::sounding, "1.25"}, {Field::soundingInterval, interval}});
    EXPECT_EQ(f->quantityRows(), std::nullopt) << interval;
    EXPECT_EQ(f->interpolatedQuantity(), std::nullopt) << interval;
    EXPECT_FALSE(f->quantityAuto()) << interval;
    // The label keeps its wording and shows a dash where the row would stand.
    EXPECT_EQ(f->cellLabel(Field::volFloorT1), QStringLiteral("Volume at — m")) << interval;
    EXPECT_EQ(f->text(Field::volume), QStringLiteral("42.5")) << interval;
  }
}

TEST_F(DsTankFormControllerTest, AutoFlagsFollowTypingAndCellEdits) {
  auto f = form(ballast(DsTankCorrectionMode::both));
  // One of the two cells a reading needs without a trim bracket, so nothing is filled yet.
  type(*f, {{Field::sounding, "1.25"}, {Field::soundingInterval, "0.1"}, {Field::volFloorT1, "100"}});
  EXPECT_FALSE(f->quantityAuto());  // no reading yet
  type(*f, {{Field::volCeilT1, "200"}});
  // The second cell completes the reading, which fills the volume halfway between 100 and 200.
  EXPECT_TRUE(f->quantityAuto());
  EXPECT_EQ(f->text(Field::volume), QStringLiteral("150.000"));
  // Typed by hand: the tables stop filling it, even when the sounding moves.
  type(*f, {{Field::volume, "151"}, {Field::sounding, "1.21"}});
  EXPECT_FALSE(f->quantityAuto());
  EXPECT_EQ(f->text(Field::volume), QStringLiteral("151"));
  // A cell edit that reads sets it again.
  type(*f, {{Field::volCeilT1, "300"}});
  // At 1.21 the fraction is 0.1, so the new ceiling value gives 100 + 0.1 x 200 = 120 and replaces
  // the hand-typed 151.
  EXPECT_TRUE(f->quantityAuto());
  EXPECT_EQ(f->text(Field::volume), QStringLiteral("120.000"));

  type(*f, {{Field::corrFloorT1, "10"}, {Field::corrCeilT1, "20"}});
  EXPECT_TRUE(f->correctionAuto());
  // At the observed 1.21 the correction table reads 10 + 0.1 x 10 = 11 mm.
  EXPECT_EQ(f->text(Field::soundingCorrection), QStringLiteral("11.0000"));
  type(*f, {{Field::soundingCorrection, "5"}});
  EXPECT_FALSE(f->correctionAuto());
  // Typing the correction still refills the quantity at the new adjusted sounding.
  EXPECT_EQ(f->text(Field::volume), QStringLiteral("130.000"));
  // An interval edit sets both flags from whether the tables read.
  type(*f, {{Field::volume, "1"}, {Field::trimInterval, "0.5"}});
  EXPECT_TRUE(f->correctionAuto());
  EXPECT_TRUE(f->quantityAuto());
  // Both typed values give way to the tables: the correction goes back from 5 to 11 mm, and the
  // volume is read at 1.221 as 100 + 0.21 x 200 = 142.
  EXPECT_EQ(f->text(Field::soundingCorrection), QStringLiteral("11.0000"));
  EXPECT_EQ(f->text(Field::volume), QStringLiteral("142.000"));
}

// A stored tank with both tables filled in the first column. Its own division of 0.05 and its own
// density let a test tell stored values from the job's or inherited ones, and its weight matches
// 150 x 1.025 = 153.75.
DsDeductibleTank storedTankWithTables() {
  DsDeductibleTank tank;
  tank.id = 9;
  tank.tankName = QStringLiteral("No. 1 DB P");
  tank.soundingM = 1.25;
  // Stored in metres whatever unit the form shows: it appears as 1.23 in cm and as 12.3 in mm.
  tank.soundingCorrectionM = 0.0123;
  tank.volumeM3 = 150;
  tank.density = 1.025;
  tank.tableDivision = 0.05;
  tank.volFloorT1 = 100;
  tank.volCeilT1 = 200;
  tank.corrFloorT1 = 10;
  tank.corrCeilT1 = 20;
  tank.weightMt = 153.75;
  return tank;
}

TEST_F(DsTankFormControllerTest, AStoredTankOpensWithItsTablesWhenTheSettingsAreKnown) {
  DsTankFormInputs in = ballast(DsTankCorrectionMode::both, DsTankCorrectionUnit::cm);
  in.existingTank = storedTankWithTables();
  in.jobSoundingInterval = 0.1;
  in.jobTrimInterval = 0.5;
  // Offered although the tank has a density of its own, to show that the stored 1.025 wins and is
  // not marked as inherited.
  in.inheritedDensity = 1.0;
  auto f = form(in);
  EXPECT_TRUE(f->isEditing());
  EXPECT_TRUE(f->tablesExpanded());
  // Both flags start set because the stored cells can be read at once. Opening does not refill the
  // fields, though: on the 0.05 table 1.25 is a row of its own and would read a correction of 10
  // cm, yet the text stays at the stored 1.23.
  EXPECT_TRUE(f->correctionAuto());
  EXPECT_TRUE(f->quantityAuto());
  EXPECT_FALSE(f->densityInherited());
  EXPECT_EQ(f->text(Field::name), QStringLiteral("No. 1 DB P"));
  EXPECT_EQ(f->text(Field::soundingCorrection), QStringLiteral("1.23"));
  // The tank's own division goes before the job's 0.1, while the trim interval, which this tank
  // does not hold, comes from the job.
  EXPECT_EQ(f->text(Field::soundingInterval), QStringLiteral("0.05"));
  EXPECT_EQ(f->text(Field::trimInterval), QStringLiteral("0.5"));
  EXPECT_EQ(f->text(Field::density), QStringLiteral("1.025"));
  EXPECT_EQ(f->text(Field::weight), QStringLiteral("153.75"));
  EXPECT_EQ(f->text(Field::volCeilT1), QStringLiteral("200.0"));
  // Prefilling from the stored tank does not count as an edit, so the form can be left without a
  // question.
  EXPECT_FALSE(f->hasUnsavedEdits());
  // Closing and opening again needs no question.
  awaitTask(f->toggleTables());
  EXPECT_FALSE(f->tablesExpanded());
  awaitTask(f->toggleTables());
  EXPECT_TRUE(f->tablesExpanded());
}

TEST_F(DsTankFormControllerTest, WithoutSettingsTheSectionOpensOnlyAfterTheQuestionIsAnswered) {
  auto settings = std::make_shared<ScriptedSettings>();
  DsTankFormInputs in = ballast(std::nullopt, std::nullopt);
  in.existingTank = storedTankWithTables();
  in.ensureTableSettings = ScriptedSettings::callback(settings);
  auto f = form(in);
  // The stored tables alone do not open the section: without mode and unit the form cannot tell
  // how to read them.
  EXPECT_FALSE(f->tablesExpanded());
  // Without a unit there is no figure to show for the stored 0.0123 m, so the field stays empty
  // for now.
  EXPECT_EQ(f->text(Field::soundingCorrection), QString());

  // Dismissed: stays closed.
  awaitTask(f->toggleTables());
  EXPECT_EQ(settings->calls, 1);
  EXPECT_FALSE(f->tablesExpanded());
  EXPECT_FALSE(f->settingsBusy());

  settings->answer = DsTankTableSettings{DsTankCorrectionMode::sounding, DsTankCorrectionUnit::mm};
  // Started but not awaited: the task runs up to the question's wait and returns, which leaves the
  // form busy for the checks that follow.
  QCoro::Task<> asking = f->toggleTables();
  EXPECT_TRUE(f->settingsBusy());
  awaitTask(f->toggleTables());  // ignored while busy
  // One call for the dismissed question and one for the open one; the second toggle has added
  // none.
  EXPECT_EQ(settings->calls, 2);
  awaitTask(std::move(asking));
  EXPECT_FALSE(f->settingsBusy());
  EXPECT_TRUE(f->tablesExpanded());
  EXPECT_EQ(f->correctionMode(), DsTankCorrectionMode::sounding);
  // The stored correction appears in the unit just chosen.
  EXPECT_EQ(f->text(Field::soundingCorrection), QStringLiteral("12.3"));
}

TEST_F(DsTankFormControllerTest, AnAnswerAfterTheFormClosedChangesNothing) {
  auto settings = std::make_shared<ScriptedSettings>();
  settings->answer = DsTankTableSettings{DsTankCorrectionMode::volume, DsTankCorrectionUnit::mm};
  DsTankFormInputs in = ballast(std::nullopt, std::nullopt);
  in.ensureTableSettings = ScriptedSettings::callback(settings);
  auto f = form(in);
  QCoro::Task<> asking = f->toggleTables();
  // Destroys the controller while its own coroutine is suspended. When the answer arrives, the
  // resumed code has to notice this before it touches any member, or it would write to freed
  // memory.
  f.reset();
  awaitTask(std::move(asking));
  EXPECT_EQ(settings->calls, 1);
}

TEST_F(DsTankFormControllerTest, IndividualDensityDerivesTheWeight) {
  auto f = form(ballast());
  // The blanks around the name are typed on purpose: the result carries it trimmed. Volume times
  // density, 80 x 1.025 = 82, takes the place of a typed weight.
  type(*f, {{Field::name, "  No. 3 WT P "}, {Field::volume, "80"}, {Field::density, "1.025"}});
  ASSERT_TRUE(f->derivedWeight());
  EXPECT_NEAR(*f->derivedWeight(), 82.0, 1e-12);
  EXPECT_FALSE(f->weightIsTyped());
  const auto result = f->submit();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->tankName, QStringLiteral("No. 3 WT P"));
  EXPECT_NEAR(result->reading.weightMt, 82.0, 1e-12);
  EXPECT_EQ(result->reading.volumeM3, 80.0);
  EXPECT_EQ(result->reading.density, 1.025);
}

TEST_F(DsTankFormControllerTest, CommonDensityMode) {
  DsTankFormInputs in = ballast();
  in.commonDensityMode = true;
  in.commonDensity = 1.02;
  auto f = form(in);
  // The density typed here has to be ignored: the weight is 80 x 1.02 = 81.6, and the common
  // figure is also the one to store.
  type(*f, {{Field::name, "FPT"}, {Field::volume, "80"}, {Field::density, "1.5"}});
  EXPECT_NEAR(*f->derivedWeight(), 81.6, 1e-12);
  EXPECT_FALSE(f->awaitingCommonDensity());
  EXPECT_EQ(f->densityToStore(), 1.02);

  // The common density has not been entered yet. A volume still makes a valid tank: the weight is
  // 0.0, not missing, and the result keeps the volume but holds no density.
  in.commonDensity = std::nullopt;
  f = form(in);
  type(*f, {{Field::name, "FPT"}, {Field::volume, "80"}});
  EXPECT_EQ(f->derivedWeight(), 0.0);
  EXPECT_TRUE(f->awaitingCommonDensity());
  auto result = f->submit();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->reading.weightMt, 0.0);
  EXPECT_EQ(result->reading.density, std::nullopt);
  EXPECT_EQ(result->reading.volumeM3, 80.0);

  // Without a volume the weight is typed and required.
  f = form(in);
  type(*f, {{Field::name, "FPT"}});
  EXPECT_TRUE(f->weightIsTyped());
  EXPECT_FALSE(f->submit());
  EXPECT_EQ(f->weightError(), QStringLiteral("A weight is required"));
  // The decimal comma is accepted, and the successful submission clears the error left by the
  // failed one.
  type(*f, {{Field::weight, "12,5"}});
  result = f->submit();
  ASSERT_TRUE(result);
  EXPECT_EQ(f->weightError(), QString());
  EXPECT_EQ(result->reading.weightMt, 12.5);
  EXPECT_EQ(result->reading.volumeM3, std::nullopt);
  EXPECT_EQ(result->reading.density, std::nullopt);
}

TEST_F(DsTankFormControllerTest, FreshWaterReturnsOnlyAWeightFilledFromItsTable) {
  DsTankFormInputs in = ballast(DsTankCorrectionMode::volume);
  in.freshWater = true;
  DsDeductibleTank tank;
  tank.tankName = QStringLiteral("FW 1");
  // Volume and density are stored along with the weight, yet for fresh water they neither derive a
  // weight nor reach the result.
  tank.volumeM3 = 30;
  tank.density = 1.0;
  tank.weightMt = 30;
  in.existingTank = tank;
  auto f = form(in);
  EXPECT_EQ(f->quantityField(), Field::weight);
  EXPECT_EQ(f->derivedWeight(), std::nullopt);
  EXPECT_EQ(f->cellLabel(Field::volFloorT1), QStringLiteral("Quantity at — m (mt)"));
  // 0.5 lies halfway between the rows 0.4 and 0.6, so the table reads 25. That goes into the
  // weight and replaces the stored 30, while the volume text stays as it was.
  type(*f, {{Field::sounding, "0.5"},
            {Field::soundingInterval, "0.2"},
            {Field::volFloorT1, "20"},
            {Field::volCeilT1, "30"}});
  EXPECT_EQ(f->text(Field::weight), QStringLiteral("25.000"));
  EXPECT_EQ(f->text(Field::volume), QStringLiteral("30.0"));
  const auto result = f->submit();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->reading.weightMt, 25.0);
  EXPECT_EQ(result->reading.volumeM3, std::nullopt);
  EXPECT_EQ(result->reading.density, std::nullopt);
}

TEST_F(DsTankFormControllerTest, NameAndWeightAreRequired) {
  DsTankFormInputs in = ballast();
  in.freshWater = true;
  auto f = form(in);
  // Blanks alone count as no name. Both errors appear after one submission, so the check does not
  // stop at the first problem.
  type(*f, {{Field::name, "   "}});
  EXPECT_FALSE(f->submit());
  EXPECT_EQ(f->nameError(), QStringLiteral("A tank name is required"));
  EXPECT_EQ(f->weightError(), QStringLiteral("A weight is required"));
}

// Which table values the result carries.
struct ResultCase {
  const char* name;
  DsTankCorrectionMode mode;
  // Empty text stands for a tank without a sounding.
  const char* sounding;
  std::optional<double> surveyTrim;
  // The flags from here on tell which table values the result must carry; a false one means the
  // value has to come back empty although the test typed it. Each cell flag covers the floor and
  // the ceiling row of its column.
  bool division;
  bool trims;
  bool volT1;
  bool volT2;
  bool corrT1;
  bool corrT2;
};

class DsTankFormResultTest : public DsTankFormControllerTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(DsTankFormResultTest, TableFields) {
  const ResultCase& c = GetParam();
  DsTankFormInputs in = ballast(c.mode);
  in.surveyTrim = c.surveyTrim;
  auto f = form(in);
  // Each case types the same full set of figures, so what is missing from the result follows from
  // the mode, the sounding and the survey trim alone. Volume and density are typed last to provide
  // the weight a submission needs.
  type(*f, {{Field::name, "DB 1"},
            {Field::sounding, c.sounding},
            {Field::soundingInterval, "0.1"},
            {Field::trimInterval, "0.5"},
            {Field::volFloorT1, "100"},
            {Field::volFloorT2, "110"},
            {Field::volCeilT1, "200"},
            {Field::volCeilT2, "220"},
            {Field::corrFloorT1, "10"},
            {Field::corrFloorT2, "11"},
            {Field::corrCeilT1, "20"},
            {Field::corrCeilT2, "22"},
            {Field::volume, "150"},
            {Field::density, "1.025"}});
  const auto result = f->submit();
  ASSERT_TRUE(result);
  const DsTankReading& r = result->reading;
  // Compares with the typed figure where the value should be present and with an empty optional
  // where it should not.
  const auto expect = [](std::optional<double> value, bool present, std::optional<double> expected, const char* what) {
    EXPECT_EQ(value, present ? expected : std::nullopt) << what;
  };
  expect(r.tableDivision, c.division, 0.1, "division");
  expect(r.tableTrim1, c.trims, 0.0, "trim 1");
  expect(r.tableTrim2, c.trims, 0.5, "trim 2");
  expect(r.volFloorT1, c.volT1, 100, "vol floor T1");
  expect(r.volCeilT1, c.volT1, 200, "vol ceil T1");
  expect(r.volFloorT2, c.volT2, 110, "vol floor T2");
  expect(r.volCeilT2, c.volT2, 220, "vol ceil T2");
  expect(r.corrFloorT1, c.corrT1, 10, "corr floor T1");
  expect(r.corrCeilT1, c.corrT1, 20, "corr ceil T1");
  expect(r.corrFloorT2, c.corrT2, 11, "corr floor T2");
  expect(r.corrCeilT2, c.corrT2, 22, "corr ceil T2");
}

void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

// Without a sounding even the typed interval is dropped. In sounding mode the T2 volume cells are
// returned although the quantity is read from the first column only. The cases are numbered
// because their descriptions contain blanks and colons, which GoogleTest does not accept in test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, DsTankFormResultTest,
                         ::testing::Values(ResultCase{"no sounding: nothing read", DsTankCorrectionMode::both, "", 0.3,
                                                      false, false, false, false, false, false},
                                           ResultCase{"no trim bracket: T1 only", DsTankCorrectionMode::both, "1.25",
                                                      std::nullopt, true, false, true, false, true, false},
                                           ResultCase{"both across trim", DsTankCorrectionMode::both, "1.25", 0.3, true,
                                                      true, true, true, true, true},
                                           ResultCase{"volume mode: no correction cells", DsTankCorrectionMode::volume,
                                                      "1.25", 0.3, true, true, true, true, false, false},
                                           ResultCase{"sounding mode", DsTankCorrectionMode::sounding, "1.25", 0.3,
                                                      true, true, true, true, true, true}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) { return std::to_string(info.index); });

TEST_F(DsTankFormControllerTest, IntervalsAreRememberedOnTheJobOnlyWhenChanged) {
  const long long job = addJob();
  // The text in updated_at is a marker: as long as it reads 'before', nothing has written to the
  // row.
  db().execute(QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, tank_table_division, tank_trim_interval, "
                              "created_at, updated_at) VALUES (?, 'd-1', 0.1, 0.5, 'before', 'before')"),
               {job});
  const auto stored = [&]() {
    return db().queryFirst(QStringLiteral("SELECT tank_table_division AS d, tank_trim_interval AS t, updated_at AS u "
                                          "FROM ds_job_data WHERE job_id = ?"),
                           {job});
  };
  DsTankFormInputs in = ballast();
  in.jobId = job;
  in.jobSoundingInterval = 0.1;
  in.jobTrimInterval = 0.5;
  auto f = form(in);
  // Typed differently but equal in value to the job's 0.5, so the intervals count as unchanged and
  // no write follows.
  type(*f, {{Field::name, "DB 1"}, {Field::weight, "3"}, {Field::trimInterval, "0,50"}});
  ASSERT_TRUE(f->submit());
  EXPECT_EQ(stored()->asText(QStringLiteral("u")), QStringLiteral("before"));

  // Opened (not read), the new division still goes to the job; the trim interval stays.
  type(*f, {{Field::soundingInterval, "0.05"}});
  ASSERT_TRUE(f->submit());
  EXPECT_EQ(stored()->asDouble(QStringLiteral("d")), 0.05);
  EXPECT_EQ(stored()->asDouble(QStringLiteral("t")), 0.5);
  EXPECT_NE(stored()->asText(QStringLiteral("u")), QStringLiteral("before"));
}

TEST_F(DsTankFormControllerTest, AFailedIntervalWriteIsLoggedAndTheTankStillGoesBack) {
  // The logger has to be running before the failure happens, or there would be no file to read
  // afterwards.
  awaitTask(logger.init());
  AppDatabase closed(env.scratchDir() + QStringLiteral("/never-opened.db"));
  DsTankFormInputs in = ballast();
  in.jobId = 1;
  // Built directly instead of through form(), which would pass the fixture's working database.
  DsTankFormController f(in, closed, logger);
  f.edit(Field::name, QStringLiteral("DB 1"));
  f.edit(Field::weight, QStringLiteral("3"));
  // The job inputs hold no interval, so this one counts as changed and makes submit() try the
  // write that fails.
  f.edit(Field::soundingInterval, QStringLiteral("0.1"));
  const auto result = f.submit();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->reading.weightMt, 3.0);
  QFile log(awaitTask(logger.currentLogPath()));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  // The entry holds both what was being done and the database's own message.
  EXPECT_TRUE(text.contains(QStringLiteral("Remembering the tank table intervals failed"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("AppDatabase.initialize() has not been called."))) << text.toStdString();
}

}  // namespace
