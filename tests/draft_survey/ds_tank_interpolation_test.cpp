// Reading tank tables between sounding rows and trim columns.

#include "core/utils/number_text.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/engine/ds_table_bracket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tw;

namespace {

// The double a surveyor's typed decimal reads as.
double typed(double value, int decimals) { return std::stod(fixedText(value, decimals)); }

// One table lookup: a reading, the spacing of the table's rows, and the two neighbouring rows
// expected around it.
struct BracketCase {
  double value;
  double step;
  double lower;
  double upper;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe a failing
// parameter; without it the struct would be printed as raw bytes.
void PrintTo(const BracketCase& c, std::ostream* os) {
  *os << doubleText(c.value) << " on a table of " << doubleText(c.step);
}

class TableBracketTest : public ::testing::TestWithParam<BracketCase> {};

TEST_P(TableBracketTest, RowsAroundTheValue) {
  const BracketCase& c = GetParam();
  const auto bracket = dsTableBracket(c.value, c.step);
  ASSERT_TRUE(bracket);
  EXPECT_NEAR(bracket->first, c.lower, 1e-12) << c.value << " / " << c.step;
  EXPECT_NEAR(bracket->second, c.upper, 1e-12) << c.value << " / " << c.step;
}

INSTANTIATE_TEST_SUITE_P(Cases, TableBracketTest,
                         ::testing::Values(BracketCase{1.234, 0.05, 1.2, 1.25}, BracketCase{-0.3, 0.5, -0.5, 0.0},
                                           BracketCase{-0.5, 0.5, -0.5, 0.0}, BracketCase{0.0, 0.5, 0.0, 0.5},
                                           BracketCase{0.75, 0.5, 0.5, 1.0}, BracketCase{0.5, 0.5, 0.5, 1.0},
                                           // On a row: binary fractions must not slip into the bracket below.
                                           BracketCase{0.84, 0.02, 0.84, 0.86}, BracketCase{0.3, 0.1, 0.3, 0.4},
                                           BracketCase{1.23, 0.01, 1.23, 1.24}, BracketCase{-1.2, 0.4, -1.2, -0.8},
                                           BracketCase{0.8399, 0.02, 0.82, 0.84}));

// Multiplying k by the step leaves a binary error, so each product first passes through
// three-decimal text, as a typed reading would. Each step here is a multiple of 0.001, so three
// decimals lose nothing.
TEST(TableBracket, EveryTypedRowStartsItsOwnBracket) {
  for (double step : {0.001, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1.0}) {
    for (int k = -200; k <= 3000; ++k) {
      const double value = typed(k * step, 3);
      const auto bracket = dsTableBracket(value, step);
      ASSERT_TRUE(bracket);
      ASSERT_NEAR(bracket->first, value, 1e-9) << value << " on a table of " << step;
    }
  }
}

// A zero, negative or absent step, or an absent value, gives an empty optional instead of a
// bracket, so callers must test the result before reading it.
TEST(TableBracket, NeedsValueAndPositiveStep) {
  EXPECT_FALSE(dsTableBracket(1.0, 0.0));
  EXPECT_FALSE(dsTableBracket(1.0, -0.1));
  EXPECT_FALSE(dsTableBracket(1.0, std::nullopt));
  EXPECT_FALSE(dsTableBracket(std::nullopt, 0.1));
}

// 1.23 lies 0.3 of the way from row 1.2 to row 1.3, so the volume is 10 + 0.3 * (12 - 10) = 10.6.
TEST(TankInterpolation, BetweenRowsOfOneTrimColumn) {
  // sounding, division, lower trim, upper trim, trim, upper row (t1, t2), lower row (t1, t2)
  const auto v = DsCalculationEngine::interpolateTankVolume(1.23, 0.1, std::nullopt, std::nullopt, std::nullopt, 12.0,
                                                            std::nullopt, 10.0, std::nullopt);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*v, 10.6, 1e-9);
}

// The lower trim column gives 10.6 as above and the upper one 11 + 0.3 * 2 = 11.6. Trim 0.75 is
// halfway between 0.5 and 1.0, which gives 11.1.
TEST(TankInterpolation, BetweenRowsAndTrimColumns) {
  const auto v = DsCalculationEngine::interpolateTankVolume(1.23, 0.1, 0.5, 1.0, 0.75, 12.0, 13.0, 10.0, 11.0);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*v, 11.1, 1e-9);
}

TEST(TankInterpolation, FallsBackToTheLowerTrimColumn) {
  // A trim but no upper trim column values.
  auto v =
      DsCalculationEngine::interpolateTankVolume(1.23, 0.1, 0.5, 1.0, 0.75, 12.0, std::nullopt, 10.0, std::nullopt);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*v, 10.6, 1e-9);
  // Both bracket trims the same: no division by their difference.
  v = DsCalculationEngine::interpolateTankVolume(1.23, 0.1, 0.5, 0.5, 0.5, 12.0, 13.0, 10.0, 11.0);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*v, 10.6, 1e-9);
  // No trim at all.
  v = DsCalculationEngine::interpolateTankVolume(1.23, 0.1, 0.5, 1.0, std::nullopt, 12.0, 13.0, 10.0, 11.0);
  ASSERT_TRUE(v);
  EXPECT_NEAR(*v, 10.6, 1e-9);
}

TEST(TankInterpolation, SoundingOnARowReadsThatRow) {
  // 0.84 on a 0.02 table is the row 0.84 itself, not the top of 0.82-0.84.
  auto v = DsCalculationEngine::interpolateTankVolume(0.84, 0.02, std::nullopt, std::nullopt, std::nullopt, 55.0,
                                                      std::nullopt, 50.0, std::nullopt);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 50.0);
  v = DsCalculationEngine::interpolateTankVolume(0.3, 0.1, 0.5, 1.0, 0.5, 8.0, 9.0, 6.0, 7.0);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 6.0);
}

// The two lower-trim values are the least a result needs. Values in the upper trim column do not
// stand in for a missing one, as the last two calls show.
TEST(TankInterpolation, NoValueWithoutSoundingDivisionOrLowerColumn) {
  for (double division : {0.0, -0.1}) {
    EXPECT_FALSE(DsCalculationEngine::interpolateTankVolume(1.23, division, 0.5, 1.0, 0.75, 12.0, 13.0, 10.0, 11.0));
  }
  EXPECT_FALSE(DsCalculationEngine::interpolateTankVolume(std::nullopt, 0.1, 0.5, 1.0, 0.75, 12.0, 13.0, 10.0, 11.0));
  EXPECT_FALSE(DsCalculationEngine::interpolateTankVolume(1.23, std::nullopt, 0.5, 1.0, 0.75, 12.0, 13.0, 10.0, 11.0));
  EXPECT_FALSE(DsCalculationEngine::interpolateTankVolume(1.23, 0.1, std::nullopt, std::nullopt, std::nullopt,
                                                          std::nullopt, 13.0, 10.0, 11.0));
  EXPECT_FALSE(DsCalculationEngine::interpolateTankVolume(1.23, 0.1, std::nullopt, std::nullopt, std::nullopt, 12.0,
                                                          13.0, std::nullopt, 11.0));
}

// A table whose values are linear in sounding and trim is read back exactly
// by interpolating between its rows and trim columns, on them and between.
TEST(TankInterpolation, ReadsALinearTableExactly) {
  // The function has no product of sounding and trim, so interpolating first by row and then by
  // column has no error beyond rounding.
  const auto table = [](double sounding, double trim) { return 250.0 * sounding + 12.0 * trim + 3.0; };
  const double division = 0.02;
  const double trimInterval = 0.5;
  // Soundings go from 0 to 1.5 in steps of 0.005, four to a division, and trims from -1 to 1 in
  // steps of 0.125, four to an interval. Rows, columns and the points between them are thus all
  // visited.
  for (int si = 0; si <= 300; ++si) {
    const double sounding = typed(si * 0.005, 3);
    const auto rows = dsTableBracket(sounding, division);
    ASSERT_TRUE(rows);
    for (int ti = -8; ti <= 8; ++ti) {
      const double trim = typed(ti * 0.125, 3);
      const auto trims = dsTableBracket(trim, trimInterval);
      ASSERT_TRUE(trims);
      const auto [lowRow, highRow] = *rows;
      const auto [lowTrim, highTrim] = *trims;
      // The volumes go in with the upper row first and the lower row second, each as lower trim
      // then upper trim. Swapping the rows would reverse the slope over sounding.
      const auto v = DsCalculationEngine::interpolateTankVolume(sounding, division, lowTrim, highTrim, trim,
                                                                table(highRow, lowTrim), table(highRow, highTrim),
                                                                table(lowRow, lowTrim), table(lowRow, highTrim));
      ASSERT_TRUE(v);
      ASSERT_NEAR(*v, table(sounding, trim), 1e-9) << "sounding " << sounding << ", trim " << trim;
    }
  }
}

}  // namespace
