/*
 * Drives a cargo intake controller the way a form would: texts go in through setters, and the
 * checks read back the displayed result, message, limit rows and warnings. Most tests start from
 * one worked example, change a few fields and compare exact display strings, so wording, grouping
 * and rounding are all part of the contract. Figures pass from text through the parser into
 * vessel, deductible, port and cubic values, and from there into the result card. Fields hidden by
 * the current choices keep their text but must not influence the outcome.
 */
#include "modules/tools/screens/cargo_intake_controller.h"

#include <functional>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::cargo_intake;
using Field = CargoIntakeController::Field;
using PortFieldKind = CargoIntakeController::PortFieldKind;
using LimitRow = CargoIntakeController::LimitRow;

namespace tw {
// Sits in namespace tw so that argument-dependent lookup from inside the gtest and QList templates
// can find it; in the anonymous namespace below, comparing whole lists of rows would not compile.
inline bool operator==(const LimitRow& a, const LimitRow& b) {
  return a.label == b.label && a.value == b.value && a.governing == b.governing;
}
// gtest picks this up by name when an expectation fails and prints the row as readable text.
// QString has no standard stream operator, hence the conversion to std::string.
inline void PrintTo(const LimitRow& r, std::ostream* os) {
  *os << "{" << r.label.toStdString() << ", " << r.value.toStdString() << (r.governing ? ", governing}" : "}");
}
}  // namespace tw

namespace {

// Expected whenever a required figure is missing, whichever one it is. The text must match the
// card character for character.
const QString kPrompt = QStringLiteral(
    "Enter the vessel DWT, summer draft and TPC, and each port's permissible draft and water density, to see the "
    "result.");

// Summer DWT 50,000 MT, summer draft 12.0 m, TPC 50, displacement 60,000 MT,
// one load port of 11.5 m in water of 1.010, bunkers 1,000 MT and the default
// fresh water, constants and ballast (150, 300, 0).
void enterWorkedExample(CargoIntakeController& c) {
  // Commas are typed on purpose, so each test using this example also passes through the
  // thousands-separator parsing.
  c.setText(Field::summerDwt, QStringLiteral("50,000"));
  c.setText(Field::summerDraft, QStringLiteral("12.0"));
  c.setText(Field::tpc, QStringLiteral("50"));
  c.setText(Field::displacement, QStringLiteral("60,000"));
  c.setText(Field::bunkersRob, QStringLiteral("1,000"));
  c.setPortText(0, PortFieldKind::permissibleDraft, QStringLiteral("11.5"));
  c.setPortText(0, PortFieldKind::density, QStringLiteral("1.010"));
}

// Reads the message and checks on the way that no result is shown with it. The check does not
// abort, so the text is still returned and compared after a failure.
QString message(const CargoIntakeController& c) {
  EXPECT_FALSE(c.results().hasResult);
  return c.results().message;
}

}  // namespace

// The message and the defaults are checked together because the defaults alone, 150 + 300 + 0 MT
// and a density of 1.025, must not be enough to produce a result.
TEST(CargoIntakeController, AFreshScreenAsksForTheFiguresWithTheDefaultDeductibles) {
  CargoIntakeController c;
  EXPECT_EQ(message(c), kPrompt);
  EXPECT_EQ(c.text(Field::freshWater), QStringLiteral("150"));
  EXPECT_EQ(c.text(Field::constants), QStringLiteral("300"));
  EXPECT_EQ(c.text(Field::unpumpableBallast), QStringLiteral("0"));
  ASSERT_EQ(c.ports().size(), 1);
  EXPECT_EQ(c.ports()[0].density, QStringLiteral("1.025"));
  EXPECT_EQ(c.fwaBasis(), CargoIntakeController::FwaBasis::displacement);
  EXPECT_FALSE(c.cubicExpanded());
  // One port is the minimum, so removal starts out disabled.
  EXPECT_FALSE(c.canRemovePort());
  EXPECT_TRUE(c.canAddPort());
}

// Spaces around a figure are ignored, but a misplaced comma refuses the whole text instead of
// being dropped: "1,025" is 1025, while "1,5" is nothing rather than 15 or 1.5.
TEST(CargoIntakeController, FiguresReadCommasAsThousandsSeparators) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"47,536", 47536},     {" 1,234,567.5 ", 1234567.5}, {"1,025", 1025},     {"0.45", 0.45},
               {"", std::nullopt},    {"  ", std::nullopt},         {",", std::nullopt}, {"1.2.3", std::nullopt},
               {"1,5", std::nullopt}, {"12,34,567", std::nullopt},  // commas only between groups of three
               {"1e5", std::nullopt}, {"47536,", std::nullopt}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.text);
    // Compares optionals, so a refused or blank text must give no value at all and cannot pass as
    // 0.
    EXPECT_EQ(CargoIntakeController::parse(QString::fromUtf8(tc.text)), tc.value);
  }
  CargoIntakeController c;
  c.setText(Field::summerDwt, QStringLiteral("47,536"));
  EXPECT_EQ(c.vessel().summerDwt, 47536);
  // The default text goes through the same path into a number without having been typed.
  EXPECT_EQ(c.deductibles().freshWater, 150);
}

TEST(CargoIntakeController, TheWorkedExampleReadsAsTheResultsCard) {
  CargoIntakeController c;
  enterWorkedExample(c);
  // This reference serves the checks before the next edit; after the name and type change below,
  // results() is called again.
  const auto& r = c.results();
  ASSERT_TRUE(r.hasResult) << r.message.toStdString();
  EXPECT_EQ(r.maxIntake, QStringLiteral("46,087 MT"));
  EXPECT_EQ(r.governedBy, QStringLiteral("Governed by draft at port 1"));
  // Deductibles are 1,000 + 150 + 300 + 0 = 1,450 MT, so deadweight leaves 50,000 - 1,450 =
  // 48,550. The port is 50 cm short of summer draft at 50 x 1.010 / 1.025 = 49.268 MT per cm,
  // which leaves 50,000 - 2,463.4 - 1,450 = 46,086.6, shown as 46,087. The smaller row governs.
  EXPECT_EQ(r.limits, (QList<LimitRow>{{QStringLiteral("Deadweight"), QStringLiteral("48,550 MT"), false},
                                       {QStringLiteral("Draft - Port 1 (load)"), QStringLiteral("46,087 MT"), true}}));
  EXPECT_EQ(
      r.sensitivity,
      QStringLiteral("Each additional 1 cm of permissible draft at the governing port is about +49.3 MT intake."));
  EXPECT_TRUE(r.warnings.isEmpty());

  // A named port is called by its trimmed name; a discharge port says so.
  c.setPortText(0, PortFieldKind::name, QStringLiteral("  Santos "));
  // Changing the type alters the row's label but not which limit governs.
  c.setPortType(0, PortType::discharge);
  EXPECT_EQ(c.results().governedBy, QStringLiteral("Governed by draft at Santos"));
  EXPECT_EQ(c.results().limits[1].label, QStringLiteral("Draft - Santos (discharge)"));
  EXPECT_EQ(c.results().sensitivity,
            QStringLiteral("Each additional 1 cm of permissible draft at Santos is about +49.3 MT intake."));
}

TEST(CargoIntakeController, ConsumptionBeyondRobShowsItsOwnMessageUnlessAnEarlierPortIsIncomplete) {
  CargoIntakeController c;
  enterWorkedExample(c);
  c.setText(Field::bunkersRob, QString());  // an empty ROB counts as 0
  c.addPort();
  // No draft has been typed for port 2, yet its consumption is what gets reported: 10 MT against a
  // ROB of 0 is found before the missing draft.
  c.setPortText(1, PortFieldKind::bunkersConsumed, QStringLiteral("10"));
  EXPECT_EQ(message(c), QStringLiteral("Consumption exceeds ROB before port 2"));
  c.setPortText(1, PortFieldKind::name, QStringLiteral(" Santos "));
  EXPECT_EQ(message(c), QStringLiteral("Consumption exceeds ROB before Santos"));

  // Ports are checked in voyage order: the first port's missing draft comes first.
  c.setPortText(0, PortFieldKind::permissibleDraft, QString());
  EXPECT_EQ(message(c), kPrompt);

  // The first port's own consumption never counts.
  CargoIntakeController first;
  enterWorkedExample(first);
  // Far more than the 1,000 MT on board; on a later port this would stop the calculation.
  first.setPortText(0, PortFieldKind::bunkersConsumed, QStringLiteral("99,999"));
  EXPECT_TRUE(first.results().hasResult);
}

TEST(CargoIntakeController, OnlyTheSelectedFwaBasisCountsAndEachKeepsItsText) {
  CargoIntakeController c;
  enterWorkedExample(c);
  // Emptying the displacement while its basis is still selected leaves no FWA at all, so the load
  // line limit stays at 12.0 m.
  c.setText(Field::displacement, QString());
  c.setPortText(0, PortFieldKind::permissibleDraft, QStringLiteral("13"));  // the load line binds
  c.setText(Field::manualFwa, QStringLiteral("300"));
  // The typed allowance stays out of the vessel figures until its basis is selected.
  EXPECT_EQ(c.vessel().fwaManual, std::nullopt);
  EXPECT_EQ(c.results().limits[1].value, QStringLiteral("48,550 MT")) << "no FWA: summer draft exactly";

  c.setFwaBasis(CargoIntakeController::FwaBasis::manualFwa);
  EXPECT_EQ(c.fwaField(), Field::manualFwa);
  EXPECT_EQ(c.vessel().fwaManual, 300);
  // The allowance lifts the limit to 12.18 m: 50,000 + 18 cm x 49.268 - 1,450 = 49,436.8 MT.
  EXPECT_EQ(c.results().limits[1].value, QStringLiteral("49,437 MT")) << "DWA 180 mm at 1.010";

  // Lightship counts only with its own basis and keeps its text meanwhile.
  c.setText(Field::lightship, QStringLiteral("10,000"));
  // This must be withheld here, because the engine prefers summer DWT plus lightship to a manual
  // allowance and would otherwise override the chosen basis.
  EXPECT_EQ(c.vessel().lightship, std::nullopt);
  c.setFwaBasis(CargoIntakeController::FwaBasis::lightship);
  EXPECT_EQ(c.vessel().lightship, 10000);
  // Both bases come to 300 mm here, so the limit row cannot tell them apart; the vessel fields
  // show which one was passed on.
  EXPECT_EQ(c.vessel().fwaManual, std::nullopt);
  EXPECT_EQ(c.results().limits[1].value, QStringLiteral("49,437 MT")) << "60,000 MT displacement again";
  EXPECT_EQ(c.text(Field::manualFwa), QStringLiteral("300"));
}

TEST(CargoIntakeController, CubicFiguresCountOnlyWhileTheCardIsOpen) {
  CargoIntakeController c;
  enterWorkedExample(c);
  c.setText(Field::capacity, QStringLiteral("20,000"));
  c.setText(Field::stowageFactor, QStringLiteral("0.45"));
  c.setText(Field::brokenStowage, QStringLiteral("10"));
  // All three cubic figures are typed by now, so it is the closed card, not missing input, that
  // keeps them out.
  EXPECT_EQ(c.cubic(), std::nullopt);
  EXPECT_EQ(c.results().limits.size(), 2);

  c.setCubicExpanded(true);
  const auto& open = c.results();
  ASSERT_EQ(open.limits.size(), 3);
  // 20,000 m3 less 10% leaves 18,000, and 18,000 / 0.45 = 40,000 MT. Bunkers and the other
  // deductibles do not reduce a cubic limit.
  EXPECT_EQ(open.limits[2], (LimitRow{QStringLiteral("Cubic"), QStringLiteral("40,000 MT"), true}));
  EXPECT_EQ(open.maxIntake, QStringLiteral("40,000 MT"));
  EXPECT_EQ(open.governedBy, QStringLiteral("Governed by cubic capacity"));
  // The first figure is a real step, 18,000 / 0.46 - 40,000 = -869.6, not a derivative. One per
  // cent less broken stowage frees 200 m3, and 200 / 0.45 = 444.4 MT.
  EXPECT_EQ(open.sensitivity, QStringLiteral("Each +0.01 m3/MT of stowage factor is about -869.6 MT; each 1% less "
                                             "broken stowage is about +444.4 MT."));

  // Units change the figures; the capacity basis never enters.
  c.setCapacityBasis(CapacityBasis::bale);
  EXPECT_EQ(c.results().limits[2].value, QStringLiteral("40,000 MT"));
  c.setStowageFactorUnit(StowageFactorUnit::ft3PerLt);
  EXPECT_EQ(c.cubic()->stowageFactorUnit, StowageFactorUnit::ft3PerLt);
  // The number typed stays 0.45, but as ft3 per long ton it is about 0.0125 m3/MT, so the cubic
  // limit rises to well over a million tonnes.
  EXPECT_NE(c.results().limits[2].value, QStringLiteral("40,000 MT"));

  // Closing the card drops its row and hands the governing place back to the port, although the
  // cubic texts are still there.
  c.setCubicExpanded(false);
  EXPECT_EQ(c.results().limits.size(), 2);
  EXPECT_EQ(c.results().governedBy, QStringLiteral("Governed by draft at port 1"));
}

TEST(CargoIntakeController, TheRotationHoldsOneToSixPorts) {
  CargoIntakeController c;
  c.removePort(0);
  EXPECT_EQ(c.ports().size(), 1) << "the last port stays";
  // Five of these calls fill the list up to six ports and the last two must do nothing.
  for (int i = 0; i < 7; ++i) c.addPort();
  EXPECT_EQ(c.ports().size(), CargoIntakeController::kMaxPorts);
  EXPECT_FALSE(c.canAddPort());
  EXPECT_TRUE(c.canRemovePort());

  // Removing the first row makes the second the first, with its texts.
  c.setPortText(1, PortFieldKind::name, QStringLiteral("Santos"));
  c.setPortText(1, PortFieldKind::bunkersConsumed, QStringLiteral("50"));
  c.removePort(0);
  // Five left after one removal also pins the maximum at six, independently of the constant.
  ASSERT_EQ(c.ports().size(), 5);
  EXPECT_EQ(c.ports()[0].name, QStringLiteral("Santos"));
  EXPECT_EQ(c.ports()[0].bunkersConsumed, QStringLiteral("50"));
  EXPECT_TRUE(c.canAddPort());
  while (c.ports().size() > 1) c.removePort(c.ports().size() - 1);
  EXPECT_FALSE(c.canRemovePort());
  EXPECT_EQ(c.ports()[0].name, QStringLiteral("Santos"));
}

TEST(CargoIntakeController, AnUnnamedGoverningThirdPortIsCalledByItsNumber) {
  CargoIntakeController c;
  enterWorkedExample(c);
  c.setPortText(0, PortFieldKind::name, QStringLiteral("Santos"));
  // Each added row gets the same draft and density as the first, so port 2 ties with port 1 until
  // the drafts are changed below.
  for (int row : {1, 2}) {
    c.addPort();
    c.setPortText(row, PortFieldKind::permissibleDraft, QStringLiteral("11.5"));
    c.setPortText(row, PortFieldKind::density, QStringLiteral("1.010"));
  }
  c.setPortType(1, PortType::discharge);
  // 200 cm below summer draft costs 9,853.7 MT, leaving 50,000 - 9,853.7 - 1,450 = 38,696.3 MT,
  // well under the other ports' 46,087.
  c.setPortText(2, PortFieldKind::permissibleDraft, QStringLiteral("10.0"));
  const auto& r = c.results();
  ASSERT_TRUE(r.hasResult) << r.message.toStdString();
  EXPECT_EQ(r.governedBy, QStringLiteral("Governed by draft at port 3"));
  ASSERT_EQ(r.limits.size(), 4);
  // A named port that does not govern still shows its name in its row, while the result line
  // speaks of the governing port.
  EXPECT_EQ(r.limits[1], (LimitRow{QStringLiteral("Draft - Santos (load)"), QStringLiteral("46,087 MT"), false}));
  EXPECT_EQ(r.limits[2].label, QStringLiteral("Draft - Port 2 (discharge)"));
  EXPECT_EQ(r.limits[3].label, QStringLiteral("Draft - Port 3 (load)"));
  EXPECT_TRUE(r.limits[3].governing);
  EXPECT_EQ(r.maxIntake, r.limits[3].value);
  EXPECT_EQ(
      r.sensitivity,
      QStringLiteral("Each additional 1 cm of permissible draft at the governing port is about +49.3 MT intake."));
}

TEST(CargoIntakeController, WholeTonnesAreGroupedAndRoundedHalfAwayFromZero) {
  CargoIntakeController c;
  c.setText(Field::summerDwt, QStringLiteral("1,234,567.5"));
  c.setText(Field::summerDraft, QStringLiteral("12"));
  c.setText(Field::tpc, QStringLiteral("50"));
  // The default deductibles are cleared so that the half tonne reaches the display; bunkers were
  // never typed and count as 0.
  c.setText(Field::freshWater, QStringLiteral("0"));
  c.setText(Field::constants, QStringLiteral("0"));
  // Equal to the summer draft in the default salt water, so the draft limit ties with deadweight,
  // and deadweight takes the tie.
  c.setPortText(0, PortFieldKind::permissibleDraft, QStringLiteral("12"));
  const auto& r = c.results();
  ASSERT_TRUE(r.hasResult) << r.message.toStdString();
  EXPECT_EQ(r.maxIntake, QStringLiteral("1,234,568 MT"));
  EXPECT_EQ(r.governedBy, QStringLiteral("Governed by deadweight"));
  EXPECT_EQ(r.sensitivity,
            QStringLiteral("Each 10 MT of deductibles saved frees about +10 MT (1:1, framed against bunkers ROB)."));
}

TEST(CargoIntakeController, ADensityTypedWithACommaIsFlagged) {
  CargoIntakeController c;
  enterWorkedExample(c);
  // Correctly grouped, so it parses as 1025 and is not refused as text; the doubt shows up as a
  // warning next to a result.
  c.setPortText(0, PortFieldKind::density, QStringLiteral("1,025"));
  ASSERT_TRUE(c.results().hasResult);
  // The governing limit is far below zero here, but the card shows no negative intake.
  EXPECT_EQ(c.results().maxIntake, QStringLiteral("0 MT"));
  EXPECT_EQ(
      c.results().warnings,
      (QStringList{QStringLiteral("Deductibles exceed available deadweight at draft at port 1 - vessel cannot lift "
                                  "cargo under these inputs."),
                   QStringLiteral("Water density 1025.0 t/m3 is outside the typical range 0.99-1.035 t/m3.")}));
}

// A figure that is not a number is no figure: the card shows no result and
// names the field, in the form's order, rather than working out the intake
// as if the field were blank. A hidden field does not count.
TEST(CargoIntakeController, ARefusedFigureShowsNoResultAndNamesItsField) {
  const char* refused[] = {"1.234,5", "1e5", "12,5", "+3", "7a", "1.2.3"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    CargoIntakeController c;
    enterWorkedExample(c);
    // Bunkers show the danger best: a blank ROB counts as 0, so ignoring the bad text would
    // display 47,087 MT instead of 46,087.
    c.setText(Field::bunkersRob, QString::fromUtf8(text));
    EXPECT_EQ(message(c), QStringLiteral("Bunkers ROB is not a number."));
    EXPECT_TRUE(c.results().maxIntake.isEmpty());
    EXPECT_TRUE(c.results().limits.isEmpty());
  }

  // Each case applies one change to a fresh worked example and states the message expected, or
  // none if the bad text sits in a field that does not count.
  struct Case {
    const char* what;
    std::function<void(CargoIntakeController&)> change;
    std::optional<QString> named;  // none: the result stands
  };
  const Case cases[] = {
      {"the first refused field in the form's order",
       [](CargoIntakeController& c) {
         // The density is spoilt first, yet TPC must be named, so the order of typing plays no
         // part.
         c.setPortText(0, PortFieldKind::density, QStringLiteral("1..025"));
         c.setText(Field::tpc, QStringLiteral("5O"));
       },
       QStringLiteral("TPC (salt water) is not a number.")},
      {"before the engine's own complaints",
       [](CargoIntakeController& c) {
         // A missing DWT on its own would give the general prompt; the refused constants figure
         // has to come before it.
         c.setText(Field::summerDwt, QString());
         c.setText(Field::constants, QStringLiteral("3OO"));
       },
       QStringLiteral("Constants is not a number.")},
      {"a port's field with its port",
       [](CargoIntakeController& c) {
         c.addPort();
         c.setPortText(1, PortFieldKind::permissibleDraft, QStringLiteral("11.5"));
         c.setPortText(1, PortFieldKind::freshWaterConsumed, QStringLiteral("2-0"));
       },
       QStringLiteral("FW consumed (Port 2) is not a number.")},
      {"the chosen FWA basis",
       [](CargoIntakeController& c) {
         // The text is set while its field is still hidden and becomes an error once the basis is
         // chosen.
         c.setText(Field::manualFwa, QStringLiteral("250mm"));
         c.setFwaBasis(CargoIntakeController::FwaBasis::manualFwa);
       },
       QStringLiteral("Fresh Water Allowance is not a number.")},
      {"an open cubic card",
       [](CargoIntakeController& c) {
         c.setText(Field::stowageFactor, QStringLiteral("0,45"));
         c.setCubicExpanded(true);
       },
       QStringLiteral("Stowage factor is not a number.")},
      {"a basis not chosen", [](CargoIntakeController& c) { c.setText(Field::lightship, QStringLiteral("x")); },
       std::nullopt},
      {"the first port's hidden consumption",
       [](CargoIntakeController& c) { c.setPortText(0, PortFieldKind::bunkersConsumed, QStringLiteral("x")); },
       std::nullopt},
      {"a closed cubic card", [](CargoIntakeController& c) { c.setText(Field::capacity, QStringLiteral("x")); },
       std::nullopt},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    CargoIntakeController c;
    enterWorkedExample(c);
    tc.change(c);
    if (tc.named) {
      // Compares the full text, with message() also checking that no result is shown.
      EXPECT_EQ(message(c), *tc.named);
    } else {
      EXPECT_TRUE(c.results().hasResult) << c.results().message.toStdString();
    }
  }

  // Corrected, the figure counts again.
  CargoIntakeController c;
  enterWorkedExample(c);
  // Point and comma swapped: the comma after the decimal point refuses the text, whereas "1,000.0"
  // below is read as 1000.
  c.setText(Field::bunkersRob, QStringLiteral("1.000,0"));
  EXPECT_FALSE(c.results().hasResult);
  c.setText(Field::bunkersRob, QStringLiteral("1,000.0"));
  EXPECT_EQ(c.results().maxIntake, QStringLiteral("46,087 MT"));
}
