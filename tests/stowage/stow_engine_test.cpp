// The stowage arithmetic: totals, maximum cargo, the factor sweep and its
// guards, the contract check, the mean factor and a hold's plan fill.

#include "modules/stowage/engine/stowage_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace tw;

namespace {

using Opt = std::optional<double>;
// Stands for a missing capacity, tonnage, factor or tolerance on the input side, and for "no
// figure" as an expected result.
constexpr Opt none = std::nullopt;

// Only hold 1 has a usable capacity, so every figure worked from this list rests on 5000: the
// maximum cargo at a factor of 1.25 is 5000 / 1.25 = 4000, and the sweep rows below expect 5000 /
// sf.
const std::vector<StowHoldInput> kHolds{{1, 5000.0}, {2, none}, {3, 0.0}};

struct EngineCase {
  const char* name;
  // Deferred, so the engine is called inside the test body and not while the cases are being
  // registered.
  std::function<Opt()> run;
  // Empty means the engine must give no figure at all, which is a different outcome from 0.0.
  Opt expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EngineCase; without it a failing case would be printed as raw bytes.
void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

class StowEngineCases : public ::testing::TestWithParam<EngineCase> {};

TEST_P(StowEngineCases, GivesTheExpectedFigure) {
  const EngineCase& c = GetParam();
  const Opt got = c.run();
  // Stops here when only one side has a value, so both can be dereferenced below.
  ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? std::to_string(*got) : "none");
  if (got) {
    // The tolerance is relative above 1 and absolute below it: 4e-6 for 4000, but still 1e-9 for
    // an expected 0, where a purely relative one would shrink to nothing.
    EXPECT_NEAR(*got, *c.expected, 1e-9 * std::max(1.0, std::fabs(*c.expected)));
  }
}

// Each cell is hold, grade, tonnage. Hold 1 sums to 1000 + 250.5 = 1250.5, grade 10 to 1000 + 75 =
// 1075 and the whole list to 1325.5. Hold 2 has only an empty and a zero cell, and its total must
// be 0.0, not none.
const std::vector<StowCellInput> kCells{{1, 10, 1000.0}, {1, 11, 250.5}, {2, 10, none}, {2, 11, 0.0}, {3, 10, 75.0}};

// Taking vectors by value lets the cases below pass plain brace lists.
Opt mean(std::vector<StowHoldInput> holds, std::vector<StowCellInput> cells) {
  return StowageEngine::meanSf(holds, cells);
}

// No hold id is passed: the cells given are taken as those of the one hold whose capacity is
// given.
Opt fill(std::unordered_map<long long, Opt> sf, Opt capacity, std::vector<StowCellInput> cells) {
  return StowageEngine::holdPlanFillPct(sf, capacity, cells);
}

// The lambda at the end turns each case name into part of the test name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Figures, StowEngineCases,
    ::testing::Values(
        EngineCase{"HoldTotal", [] { return Opt(StowageEngine::holdTotalMt(kCells, 1)); }, 1250.5},
        EngineCase{"HoldTotalOnlyNoneAndZero", [] { return Opt(StowageEngine::holdTotalMt(kCells, 2)); }, 0.0},
        EngineCase{"GradeTotal", [] { return Opt(StowageEngine::gradeTotalMt(kCells, 10)); }, 1075.0},
        EngineCase{"GrandTotal", [] { return Opt(StowageEngine::grandTotalMt(kCells)); }, 1325.5},
        EngineCase{"GrandTotalEmpty", [] { return Opt(StowageEngine::grandTotalMt({})); }, 0.0},
        EngineCase{"MaxCargo", [] { return StowageEngine::maxCargoTotal(kHolds, 1.25); }, 4000.0},
        EngineCase{"MaxCargoFactorZero", [] { return StowageEngine::maxCargoTotal(kHolds, 0.0); }, none},
        EngineCase{"MaxCargoFactorNegative", [] { return StowageEngine::maxCargoTotal(kHolds, -1.0); }, none},
        EngineCase{"MaxCargoFactorNone", [] { return StowageEngine::maxCargoTotal(kHolds, none); }, none},
        EngineCase{"MaxCargoNoCapacity",
                   [] {
                     return StowageEngine::maxCargoTotal({{1, none}, {2, 0.0}, {3, -5.0}}, 1.25);
                   },
                   none},
        EngineCase{"MaxCargoTwoHolds",
                   [] {
                     return StowageEngine::maxCargoTotal({{1, 5000.0}, {2, 2500.0}}, 1.5);
                   },
                   5000.0},
        EngineCase{"MeanSfOneLoadedHold",
                   [] {
                     // Hold 2 lacks a capacity but carries nothing, so it does not spoil the mean.
                     return mean({{1, 4000.0}, {2, none}}, {{1, 10, 3000.0}});
                   },
                   4000.0 / 3000.0},
        EngineCase{"MeanSfLoadedHoldWithoutCapacity",
                   [] {
                     // Now hold 2 is loaded, and its unknown capacity leaves the whole mean
                     // unknown; neither 4000 / 3000 nor 4000 / 3100 would be right.
                     return mean({{1, 4000.0}, {2, none}}, {{1, 10, 3000.0}, {2, 10, 100.0}});
                   },
                   none},
        EngineCase{"MeanSfLoadedHoldWithZeroCapacity",
                   [] {
                     return mean({{1, 4000.0}, {2, 0.0}}, {{1, 10, 3000.0}, {2, 10, 100.0}});
                   },
                   none},
        EngineCase{"MeanSfNothingLoaded",
                   [] {
                     return mean({{1, 4000.0}}, {{1, 10, none}, {1, 11, 0.0}});
                   },
                   none},
        EngineCase{"MeanSfTwoHolds",
                   [] {
                     return mean({{1, 4000.0}, {2, 2000.0}}, {{1, 10, 3000.0}, {2, 11, 1500.0}});
                   },
                   6000.0 / 4500.0},
        EngineCase{"FillTwoParcels",
                   [] {
                     // 1000 x 1.2 + 1000 x 1.4 = 2600 m3 of 4000, which is 65 percent.
                     return fill({{10, 1.2}, {11, 1.4}}, 4000.0, {{1, 10, 1000.0}, {1, 11, 1000.0}});
                   },
                   65.0},
        EngineCase{"FillGradeWithoutFactor",
                   [] {
                     // Grade 11 has tonnage but no factor, so its volume is unknown; counting
                     // grade 10 alone would report a misleading 30 percent.
                     return fill({{10, 1.2}, {11, none}}, 4000.0, {{1, 10, 1000.0}, {1, 11, 1000.0}});
                   },
                   none},
        EngineCase{"FillGradeMissingFromMap",
                   [] {
                     return fill({{10, 1.2}}, 4000.0, {{1, 10, 1000.0}, {1, 12, 5.0}});
                   },
                   none},
        EngineCase{"FillFactorlessGradeWithEmptyCell",
                   [] {
                     // Grade 11 still has no factor, but with no positive tonnage it needs none:
                     // 1200 / 4000 = 30 percent.
                     return fill({{10, 1.2}, {11, none}}, 4000.0, {{1, 10, 1000.0}, {1, 11, 0.0}, {1, 11, none}});
                   },
                   30.0},
        EngineCase{"FillNoCapacity",
                   [] {
                     return fill({{10, 1.2}}, none, {{1, 10, 1000.0}});
                   },
                   none},
        EngineCase{"FillZeroCapacity",
                   [] {
                     return fill({{10, 1.2}}, 0.0, {{1, 10, 1000.0}});
                   },
                   none},
        EngineCase{"FillNoPositiveCell",
                   [] {
                     // The empty map does no harm because no cell is positive, and the negative
                     // cell is ignored, not subtracted.
                     return fill({}, 4000.0, {{1, 10, none}, {1, 11, -3.0}});
                   },
                   0.0},
        EngineCase{"FillOverstow",
                   [] {
                     // 1500 m3 into 1000: the percentage is not capped at 100, so overfilling
                     // stays visible.
                     return fill({{10, 1.5}}, 1000.0, {{1, 10, 1000.0}});
                   },
                   150.0},
        EngineCase{"CuftToM3", [] { return Opt(sfCuftToM3(50)); }, 50 / 35.3146667},
        EngineCase{"CuftToM3Unit", [] { return Opt(sfCuftToM3(35.3146667)); }, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StowContractCheck, BoundsAreInclusiveAndToleranceDefaultsToZero) {
  struct Case {
    const char* name;
    // The tolerance is a percentage of the contract: 5 on 10000 allows 500 either way, 9500 to
    // 10500.
    Opt contract, tolerance;
    double actual;
    std::optional<StowContractCheck> expected;
  };
  const Case cases[] = {
      {"at the upper bound", 10000.0, 5.0, 10500, StowContractCheck{10500, 10000, 9500, 10500, 500, true}},
      {"just over", 10000.0, 5.0, 10501, StowContractCheck{10501, 10000, 9500, 10500, 501, false}},
      {"at the lower bound", 10000.0, 5.0, 9500, StowContractCheck{9500, 10000, 9500, 10500, -500, true}},
      {"short", 10000.0, 5.0, 9499.5, StowContractCheck{9499.5, 10000, 9500, 10500, -500.5, false}},
      {"no tolerance", 10000.0, none, 10000, StowContractCheck{10000, 10000, 10000, 10000, 0, true}},
      {"no tolerance, off by one", 10000.0, none, 10001, StowContractCheck{10001, 10000, 10000, 10000, 1, false}},
      {"no contract", none, 5.0, 100, std::nullopt},
      {"zero contract", 0.0, 5.0, 100, std::nullopt},
      {"negative contract", -10.0, 5.0, 100, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = StowageEngine::contractCheck(c.contract, c.tolerance, c.actual);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    // Both are empty here, as the assertion above has shown, so there are no fields to compare.
    if (!got) continue;
    EXPECT_DOUBLE_EQ(got->actualMt, c.expected->actualMt) << c.name;
    EXPECT_DOUBLE_EQ(got->contractMt, c.expected->contractMt) << c.name;
    EXPECT_DOUBLE_EQ(got->minMt, c.expected->minMt) << c.name;
    EXPECT_DOUBLE_EQ(got->maxMt, c.expected->maxMt) << c.name;
    EXPECT_DOUBLE_EQ(got->deltaMt, c.expected->deltaMt) << c.name;
    EXPECT_EQ(got->within, c.expected->within) << c.name;
  }
}

TEST(StowSweep, WalksByRepeatedAdditionAndKeepsTheEnd) {
  const auto rows = StowageEngine::sfSweep(kHolds, 1.4, 0.05, 1.7);
  ASSERT_EQ(rows.size(), 7u);
  // Must be accumulated just as the engine does it, since the comparison in the loop is exact.
  double sf = 1.4;
  for (const StowSweepRow& row : rows) {
    EXPECT_EQ(row.sfM3PerMt, sf);  // exactly the repeated sums, not start + i x step
    EXPECT_EQ(row.maxCargoMt, 5000 / sf);
    sf += 0.05;
  }
  // Six additions of 0.05 overshoot 1.7 by a rounding error, so a plain sf <= to test would lose
  // this last row.
  EXPECT_EQ(rows.back().sfM3PerMt, 1.7000000000000002);

  // The cubic-feet range of the documents: 50 to 60 by 1, as m3 per tonne.
  EXPECT_EQ(StowageEngine::sfSweep(kHolds, sfCuftToM3(50), sfCuftToM3(1), sfCuftToM3(60)).size(), 11u);
  // A row limit cuts the list (the planner asks for 31 to know there are more than 30).
  const auto limited = StowageEngine::sfSweep(kHolds, 1.0, 0.01, 3.0, 31);
  ASSERT_EQ(limited.size(), 31u);
  const auto full = StowageEngine::sfSweep(kHolds, 1.0, 0.01, 3.0);
  EXPECT_EQ(full.size(), 201u);
  // The limit only truncates: the limited rows must equal the first 31 of the full sweep.
  EXPECT_EQ(std::vector<StowSweepRow>(full.begin(), full.begin() + 31), limited);
  // A single factor.
  EXPECT_EQ(StowageEngine::sfSweep(kHolds, 1.5, 0.1, 1.5).size(), 1u);
}

TEST(StowSweep, GuardsReturnPromptly) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<StowHoldInput> holds;
    double from, step, to;
    // Empty means no limit, whereas 0 is a real limit that allows no rows.
    std::optional<std::size_t> limit;
    std::size_t rows;
  };
  // At 1e17 neighbouring doubles are 16 apart, so adding 1 changes nothing and the sweep must end
  // after one row instead of looping forever.
  const Case cases[] = {
      {"step zero", kHolds, 1.4, 0, 1.7, {}, 0},
      {"negative step", kHolds, 1.4, -0.05, 1.7, {}, 0},
      {"from above to", kHolds, 1.7, 0.05, 1.4, {}, 0},
      {"holds without capacity", {{1, none}, {2, 0.0}}, 1, 1e-6, 1e9, {}, 0},
      {"no holds", {}, 1, 1e-6, 1e9, {}, 0},
      {"wide range, tiny step, row limit", kHolds, 1, 1e-6, 1e9, 31, 31},
      {"factor too large for its step", kHolds, 1e17, 1, 1e18, {}, 1},
      {"NaN from", kHolds, nan, 0.05, 1.7, {}, 0},
      {"NaN step", kHolds, 1.4, nan, 1.7, {}, 0},
      {"NaN to", kHolds, 1.4, 0.05, nan, {}, 0},
      {"infinite to", kHolds, 1.4, 0.05, inf, {}, 0},
      {"infinite step", kHolds, 1.4, inf, 1.7, {}, 0},
      {"infinite from", kHolds, -inf, 0.05, 1.7, {}, 0},
      {"zero row limit", kHolds, 1.4, 0.05, 1.7, 0, 0},
  };
  // Each returns at all (a sweep walking 1e15 steps would not); how fast is
  // bench_stowage_plan's concern.
  for (const Case& c : cases) {
    const auto rows = StowageEngine::sfSweep(c.holds, c.from, c.step, c.to, c.limit);
    EXPECT_EQ(rows.size(), c.rows) << c.name;
  }

  // A start at or below 0 gives rows only from the first positive factor on,
  // without walking the non-positive part one step at a time.
  const auto rows = StowageEngine::sfSweep(kHolds, -1e9, 1e-6, 1e-5);
  // About ten multiples of 1e-6 lie above 0 and up to 1e-5. Doubles near -1e9 are about 1.2e-7
  // apart, so rounding may move the first factor, and one row either way is accepted.
  ASSERT_GE(rows.size(), 9u);
  EXPECT_LE(rows.size(), 11u);
  for (const StowSweepRow& row : rows) EXPECT_GT(row.sfM3PerMt, 0);
  const auto fromZero = StowageEngine::sfSweep(kHolds, -0.1, 0.05, 0.2);
  ASSERT_FALSE(fromZero.empty());
  // The steps are -0.1, -0.05, 0, 0.05: zero itself is skipped, as a factor must be positive to
  // divide by.
  EXPECT_NEAR(fromZero.front().sfM3PerMt, 0.05, 1e-12);
}

}  // namespace
