// The cargo of a job over its surveys: legs, cargo, constant and, for a
// discharge, the comparisons with the bill of lading and the declared constant.

#include "modules/draft_survey/engine/ds_calculation_engine.h"

#include <gtest/gtest.h>

using namespace tw;

namespace {

// ASSERT_TRUE leaves only this helper, not the calling test, so a missing figure is reported under
// its name and never dereferenced while the test goes on to its next check.
void expectNear(const std::optional<double>& value, double expected, const char* what) {
  ASSERT_TRUE(value.has_value()) << what << " is none";
  EXPECT_NEAR(*value, expected, 1e-9) << what;
}

// The surveys run from heavy to light, so each leg is the earlier net less the later one:
// 38383.434 - 30100.000 = 8283.434, then 30100.000 - 8050.500 = 22049.5.
TEST(JobCalculation, DischargeWithComparisons) {
  const DsCargoResult r = DsCalculationEngine::computeJob(
      30300.0, 210.0, false, 7800.0, {{"Initial", 38383.434}, {"Interim 1", 30100.000}, {"Final", 8050.500}});

  EXPECT_EQ(r.headlineLabel, "Cargo Discharged");
  // Stops the test before legs[0] and legs[1] are indexed if the count is wrong.
  ASSERT_EQ(r.legs.size(), 2u);
  EXPECT_EQ(r.legs[0].fromLabel, "Initial");
  EXPECT_EQ(r.legs[0].toLabel, "Interim 1");
  expectNear(r.legs[0].figure, 8283.434, "first leg");
  EXPECT_EQ(r.legs[1].fromLabel, "Interim 1");
  EXPECT_EQ(r.legs[1].toLabel, "Final");
  expectNear(r.legs[1].figure, 22049.5, "second leg");

  // First net less last: 38383.434 - 8050.500 = 30332.934, which is also the sum of the two legs.
  expectNear(r.cargo, 30332.934, "cargo");
  // A discharge takes its constant from the last survey, when the ship is light: 8050.5 - 7800 =
  // 250.5.
  expectNear(r.constant, 250.5, "constant (final net less lightship)");
  // Worked from the first survey instead, with the bill of lading quantity taken as the cargo:
  // 38383.434 - 7800 - 30300 = 283.434.
  expectNear(r.indicatedConstant, 283.434, "indicated constant");
  expectNear(r.declaredConstant, 210.0, "declared constant");
  // The same first net, less lightship and the declared constant: 38383.434 - 7800 - 210 =
  // 30373.434. The deviation below is this figure less the 30300 of the bill of lading.
  expectNear(r.estimatedCargoOnBoard, 30373.434, "estimated cargo on board");
  expectNear(r.estimateDeviationMt, 73.434, "estimate deviation");
  expectNear(r.estimateDeviationPct, 73.434 / 30300.0 * 100, "estimate deviation %");
  EXPECT_NEAR(*r.estimateDeviationPct, 0.24235, 1e-5);
  // Cargo found by survey less the bill of lading, 30332.934 - 30300, so a positive value means
  // more came out than was billed.
  expectNear(r.cargoDeviationMt, 32.934, "cargo deviation");
  EXPECT_NEAR(*r.cargoDeviationPct, 0.10869, 1e-5);
  // Constant found less constant declared, 250.5 - 210 = 40.5; the percentage is taken of the
  // declared 210.
  expectNear(r.constantDeviationMt, 40.5, "constant deviation");
  EXPECT_NEAR(*r.constantDeviationPct, 19.2857, 1e-4);

  // The pair holds the leg that ends at the given survey and the sum of the legs up to it, here
  // 8283.434 + 22049.5.
  const auto [leg, toDate] = r.progressTo("Final");
  expectNear(leg, 22049.5, "leg to Final");
  expectNear(toDate, 30332.934, "discharged to Final");
  const auto [firstLeg, firstToDate] = r.progressTo("Interim 1");
  expectNear(firstLeg, 8283.434, "leg to Interim 1");
  expectNear(firstToDate, 8283.434, "discharged to Interim 1");
  EXPECT_EQ(r.previousLabelFor("Final"), "Interim 1");
  EXPECT_EQ(r.previousLabelFor("Initial"), std::nullopt);
  // No leg ends at the first survey, so both halves are none rather than zero; a label that is not
  // in the job gives the same answer.
  EXPECT_EQ(r.progressTo("Initial"), std::make_pair(std::optional<double>(), std::optional<double>()));
  EXPECT_EQ(r.progressTo("Interim 7"), std::make_pair(std::optional<double>(), std::optional<double>()));
}

// When loading, legs and cargo are later net less earlier, and the constant comes from the first
// survey: 10000 - 7800 = 2200. The declared constant is still passed through, but no comparison is
// made even though both references are given.
TEST(JobCalculation, LoadingHasNoDischargeComparisons) {
  const DsCargoResult r =
      DsCalculationEngine::computeJob(30300.0, 210.0, true, 7800.0, {{"Initial", 10000.0}, {"Final", 25000.0}});
  EXPECT_EQ(r.headlineLabel, "Cargo Loaded");
  expectNear(r.cargo, 15000.0, "cargo");
  ASSERT_EQ(r.legs.size(), 1u);
  expectNear(r.legs[0].figure, 15000.0, "leg");
  expectNear(r.constant, 2200.0, "constant (initial net less lightship)");
  expectNear(r.declaredConstant, 210.0, "declared constant");
  EXPECT_FALSE(r.indicatedConstant);
  EXPECT_FALSE(r.estimatedCargoOnBoard);
  EXPECT_FALSE(r.estimateDeviationMt);
  EXPECT_FALSE(r.estimateDeviationPct);
  EXPECT_FALSE(r.cargoDeviationMt);
  EXPECT_FALSE(r.cargoDeviationPct);
  EXPECT_FALSE(r.constantDeviationMt);
  EXPECT_FALSE(r.constantDeviationPct);
}

// The nets of the loading test, read as a discharge: 10000 - 25000 = -15000. The sign is kept,
// neither clamped to zero nor turned into none.
TEST(JobCalculation, SameNetsDischargedGiveNegativeCargo) {
  const DsCargoResult r = DsCalculationEngine::computeJob(std::nullopt, std::nullopt, false, 7800.0,
                                                          {{"Initial", 10000.0}, {"Final", 25000.0}});
  expectNear(r.cargo, -15000.0, "cargo");
  expectNear(r.legs.at(0).figure, -15000.0, "leg");
  expectNear(r.constant, 17200.0, "constant (final net less lightship)");
  // Without the B/L quantity and the declared constant nothing is compared.
  EXPECT_FALSE(r.indicatedConstant);
  EXPECT_FALSE(r.estimatedCargoOnBoard);
  EXPECT_FALSE(r.cargoDeviationMt);
  EXPECT_FALSE(r.constantDeviationMt);
  EXPECT_FALSE(r.declaredConstant);
}

TEST(JobCalculation, EmptyAndSingleEntries) {
  // With no surveys the direction makes no difference: every figure checked here is none.
  for (bool loading : {true, false}) {
    const DsCargoResult empty = DsCalculationEngine::computeJob(30300.0, 210.0, loading, 7800.0, {});
    EXPECT_FALSE(empty.cargo);
    EXPECT_FALSE(empty.constant);
    EXPECT_TRUE(empty.legs.empty());
    EXPECT_FALSE(empty.indicatedConstant);
  }
  const std::vector<DsJobSurveyNet> one{{"Initial", 9000.0}};
  const DsCargoResult loading = DsCalculationEngine::computeJob(30300.0, 210.0, true, 7800.0, one);
  EXPECT_TRUE(loading.legs.empty());
  EXPECT_FALSE(loading.cargo);
  // The first survey is the light one when loading, so a single entry is enough: 9000 - 7800 =
  // 1200.
  expectNear(loading.constant, 1200.0, "loading constant of a single survey");

  const DsCargoResult discharge = DsCalculationEngine::computeJob(30300.0, 210.0, false, 7800.0, one);
  EXPECT_TRUE(discharge.legs.empty());
  EXPECT_FALSE(discharge.cargo);
  EXPECT_FALSE(discharge.constant);  // the light survey is the last, which a single entry lacks
  // This needs the first survey only, so it exists without a cargo; 38100 is lightship 7800 plus
  // bill of lading 30300.
  expectNear(discharge.indicatedConstant, 9000.0 - 38100.0, "indicated constant");
  EXPECT_FALSE(discharge.cargoDeviationMt);
  EXPECT_FALSE(discharge.constantDeviationMt);
}

// A leg needs both of its nets, so one missing interim empties the legs on either side, while the
// cargo uses only the first and last nets and survives.
TEST(JobCalculation, SurveyWithoutNetBreaksItsLegsOnly) {
  const DsCargoResult r =
      DsCalculationEngine::computeJob(std::nullopt, std::nullopt, true, 7800.0,
                                      {{"Initial", 10000.0}, {"Interim 1", std::nullopt}, {"Final", 25000.0}});
  ASSERT_EQ(r.legs.size(), 2u);
  EXPECT_FALSE(r.legs[0].figure);
  EXPECT_FALSE(r.legs[1].figure);
  expectNear(r.cargo, 15000.0, "cargo between first and last");

  // The running figure needs every leg before it.
  const DsCargoResult partial =
      DsCalculationEngine::computeJob(std::nullopt, std::nullopt, true, 7800.0,
                                      {{"Initial", std::nullopt}, {"Interim 1", 12000.0}, {"Final", 25000.0}});
  const auto [leg, toDate] = partial.progressTo("Final");
  expectNear(leg, 13000.0, "second leg");
  // The leg into Final is known, 25000 - 12000, but the one before it is not, so the total to date
  // is none rather than a partial sum.
  EXPECT_FALSE(toDate);
  EXPECT_EQ(partial.previousLabelFor("Final"), "Interim 1");
  EXPECT_FALSE(partial.cargo);
  // Lightship is given here; the constant is missing because the first net, which a loading takes
  // it from, is missing.
  EXPECT_FALSE(partial.constant);
}

// Zero counts as a given reference, unlike none: the differences are still worked out, as in 38000
// - 7800 - 0 = 30200, and only the percentages, which would divide by zero, are none.
TEST(JobCalculation, ZeroReferencesGiveNoPercentages) {
  const DsCargoResult r =
      DsCalculationEngine::computeJob(0.0, 0.0, false, 7800.0, {{"Initial", 38000.0}, {"Final", 8000.0}});
  expectNear(r.estimateDeviationMt, 30200.0, "estimate deviation");
  EXPECT_FALSE(r.estimateDeviationPct);
  expectNear(r.cargoDeviationMt, 30000.0, "cargo deviation");
  EXPECT_FALSE(r.cargoDeviationPct);
  expectNear(r.constantDeviationMt, 200.0, "constant deviation");
  EXPECT_FALSE(r.constantDeviationPct);
}

// Lightship enters the constant and both estimates but not the cargo, which is a difference of two
// nets. The cargo deviation therefore remains on a discharge: 30000 - 30300 = -300.
TEST(JobCalculation, NoLightshipGivesCargoWithoutConstant) {
  const DsCargoResult r =
      DsCalculationEngine::computeJob(30300.0, 210.0, true, std::nullopt, {{"Initial", 10000.0}, {"Final", 25000.0}});
  expectNear(r.cargo, 15000.0, "cargo");
  EXPECT_FALSE(r.constant);

  const DsCargoResult d =
      DsCalculationEngine::computeJob(30300.0, 210.0, false, std::nullopt, {{"Initial", 38000.0}, {"Final", 8000.0}});
  expectNear(d.cargo, 30000.0, "cargo");
  EXPECT_FALSE(d.constant);
  EXPECT_FALSE(d.indicatedConstant);
  EXPECT_FALSE(d.estimatedCargoOnBoard);
  EXPECT_FALSE(d.constantDeviationMt);
  expectNear(d.cargoDeviationMt, -300.0, "cargo deviation");
}

}  // namespace
