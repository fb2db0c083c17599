#include "core/utils/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <compare>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace tw;

struct TextCase {
  double value;
  const char* number;
  const char* dbl;
};

class NumberTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberTextTest, ShortestForms) {
  const auto& c = GetParam();
  EXPECT_EQ(numberText(c.value), c.number);
  EXPECT_EQ(doubleText(c.value), c.dbl);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTextTest,
    ::testing::Values(TextCase{182.0, "182", "182.0"}, TextCase{182.35, "182.35", "182.35"},
                      TextCase{65.0, "65", "65.0"}, TextCase{60.5, "60.5", "60.5"}, TextCase{5e-7, "5e-7", "5e-7"},
                      TextCase{1.5e-7, "1.5e-7", "1.5e-7"}, TextCase{0.000001, "0.000001", "0.000001"},
                      TextCase{1e21, "1e+21", "1e+21"},
                      TextCase{1e20, "100000000000000000000", "100000000000000000000.0"},
                      TextCase{0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"}, TextCase{-2.5, "-2.5", "-2.5"},
                      TextCase{0.0, "0", "0.0"}, TextCase{-0.0, "0", "0.0"},
                      TextCase{123456789.0, "123456789", "123456789.0"},
                      TextCase{std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
                      TextCase{-std::numeric_limits<double>::infinity(), "-Infinity", "-Infinity"}));

struct PlainCase {
  double value;
  const char* plain;
  const char* withPoint;
};

class NumberTextWithoutExponentTest : public ::testing::TestWithParam<PlainCase> {};

// The forms a number field shows: the shortest digits, never an exponent.
TEST_P(NumberTextWithoutExponentTest, WritesEveryDigitOut) {
  const auto& c = GetParam();
  EXPECT_EQ(numberTextWithoutExponent(c.value), c.plain);
  EXPECT_EQ(numberTextWithoutExponent(c.value, true), c.withPoint);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberTextWithoutExponentTest,
                         ::testing::Values(PlainCase{1e21, "1000000000000000000000", "1000000000000000000000.0"},
                                           PlainCase{5e-7, "0.0000005", "0.0000005"},
                                           PlainCase{-1.5e-7, "-0.00000015", "-0.00000015"},
                                           PlainCase{182.35, "182.35", "182.35"}, PlainCase{65.0, "65", "65.0"},
                                           PlainCase{0.0, "0", "0.0"}, PlainCase{-0.0, "0", "0.0"}));

TEST(NumberTextWithoutExponent, ExtremesKeepAllTheirDigits) {
  EXPECT_EQ(numberTextWithoutExponent(1e308), "1" + std::string(308, '0'));
  EXPECT_EQ(numberTextWithoutExponent(5e-324), "0." + std::string(323, '0') + "5");
  EXPECT_EQ(numberTextWithoutExponent(-1e308), "-1" + std::string(308, '0'));
}

// Fifteen significant digits drop a binary tail and keep what was typed.
TEST(RoundSignificant, DropsBinaryTailsOnly) {
  EXPECT_EQ(roundSignificant(0.1 + 0.2, 15), 0.3);
  EXPECT_EQ(roundSignificant(1.1 * 1.1, 15), 1.21);
  EXPECT_EQ(roundSignificant(189.95, 15), 189.95);
  EXPECT_EQ(roundSignificant(123456789012345.0, 15), 123456789012345.0);
  EXPECT_EQ(roundSignificant(5e-324, 15), 5e-324);
  EXPECT_EQ(roundSignificant(-2.675, 3), -2.67);  // the exact binary value lies below the half
  EXPECT_TRUE(std::isnan(roundSignificant(std::numeric_limits<double>::quiet_NaN(), 15)));
}

struct FixedCase {
  double value;
  int decimals;
  const char* text;
  const char* grouped;
};

class FixedTextTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextTest, RoundsHalfAwayFromZero) {
  const auto& c = GetParam();
  EXPECT_EQ(fixedText(c.value, c.decimals), c.text);
  EXPECT_EQ(groupedFixedText(c.value, c.decimals), c.grouped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedTextTest,
    ::testing::Values(FixedCase{0.0625, 3, "0.063", "0.063"},     // exact tie goes up, not to even
                      FixedCase{-0.0625, 3, "-0.063", "-0.063"},  // and away from zero below zero
                      FixedCase{2.5, 0, "3", "3"}, FixedCase{-2.5, 0, "-3", "-3"},
                      FixedCase{1.005, 2, "1.00", "1.00"},  // 1.00499999999999989... is below the half
                      FixedCase{0.125, 2, "0.13", "0.13"}, FixedCase{9.9995, 3, "9.999", "9.999"},
                      FixedCase{9.99951, 3, "10.000", "10.000"},
                      FixedCase{1234567.891, 3, "1234567.891", "1,234,567.891"},
                      FixedCase{999.9996, 3, "1000.000", "1,000.000"}, FixedCase{46086.594, 2, "46086.59", "46,086.59"},
                      FixedCase{-1234.5, 1, "-1234.5", "-1,234.5"},
                      FixedCase{-0.0001, 2, "0.00", "0.00"},  // rounds to zero: no minus
                      FixedCase{-0.0004, 3, "0.000", "0.000"}, FixedCase{-0.4, 0, "0", "0"},
                      FixedCase{-0.0005, 3, "-0.001", "-0.001"}, FixedCase{0.0, 3, "0.000", "0.000"},
                      FixedCase{5e-7, 6, "0.000000", "0.000000"},  // 4.99999999999999977e-7 in binary
                      FixedCase{123.0, 0, "123", "123"}));

TEST(SignedFixedText, PlusUnlessTheFigureReadsBelowZero) {
  const std::vector<std::pair<double, const char*>> cases{{12.5, "+12.500"},   {0.0, "+0.000"},       {-0.0, "+0.000"},
                                                          {-0.0004, "+0.000"}, {-0.0005, "-0.001"},   {-1.25, "-1.250"},
                                                          {0.0004, "+0.000"},  {std::nan(""), "+NaN"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(signedFixedText(value, 3), text) << value;
    EXPECT_EQ(signedFixedQText(value, 3), QString::fromLatin1(text)) << value;
  }
}

// Sums and products that are exact in the decimals typed compare as typed;
// one unit in the last compared decimal either side still tells.
TEST(CompareDecimals, ComparesFiguresAsTheyRead) {
  struct Case {
    double a;
    double b;
    int decimals;
    int expected;  // -1, 0, 1
  };
  const double sum = 3939.7 + 4785.9 + 1274.4;  // 9999.999999999998 in binary
  const double fill = (966.2 * 1.3 + 1585.4 * 1.1) / 3000 * 100;
  const std::vector<Case> cases{
      {sum, 10000, 3, 0},
      {sum, 10000, 6, 0},
      {10000.001, 10000, 3, 1},
      {9999.999, 10000, 3, -1},
      {10000.0004, 10000, 3, 0},
      {10000.0005, 10000, 3, 1},
      {fill, 100, 6, 0},
      {100.04, 100, 6, 1},
      {100.04, 100, 1, 0},
      {0.1 + 0.7, 0.8, 3, 0},
      {-0.0004, 0, 3, 0},
      {-0.0005, 0, 3, -1},
      {1e300, 1e300 * 0.5, 2, 1},
      {-2.5, -2.5, 0, 0},
      {2.675, 2.67, 2, 0},  // 2.67499999... in binary
      {std::numeric_limits<double>::infinity(), 1e308, 3, 1},
  };
  ASSERT_NE(sum, 10000.0);
  ASSERT_GT(fill, 100.0);
  for (const Case& c : cases) {
    const std::partial_ordering order = compareDecimals(c.a, c.b, c.decimals);
    const int got = order < 0 ? -1 : (order > 0 ? 1 : 0);
    EXPECT_EQ(got, c.expected) << c.a << " vs " << c.b << " at " << c.decimals;
    const std::partial_ordering back = compareDecimals(c.b, c.a, c.decimals);
    EXPECT_EQ(back < 0 ? -1 : (back > 0 ? 1 : 0), -c.expected);
  }
  EXPECT_EQ(compareDecimals(std::nan(""), 0, 3), std::partial_ordering::unordered);
  EXPECT_FALSE(compareDecimals(std::nan(""), 0, 3) >= 0);
  EXPECT_FALSE(compareDecimals(std::nan(""), 0, 3) < 0);
}

TEST(RoundHalfAwayFromZero, GivesTheNearestDouble) {
  EXPECT_EQ(roundHalfAwayFromZero(0.0625, 3), 0.063);
  EXPECT_EQ(roundHalfAwayFromZero(-0.0625, 3), -0.063);
  EXPECT_EQ(roundHalfAwayFromZero(2.675, 2), 2.67);  // 2.67499999... in binary
  EXPECT_EQ(roundHalfAwayFromZero(1e300, 2), 1e300);
  EXPECT_TRUE(std::isnan(roundHalfAwayFromZero(std::nan(""), 2)));
}

TEST(GroupThousands, KeepsSignAndFraction) {
  EXPECT_EQ(groupThousands("1234567"), "1,234,567");
  EXPECT_EQ(groupThousands("-1234.5678"), "-1,234.5678");
  EXPECT_EQ(groupThousands("123"), "123");
  EXPECT_EQ(groupThousands("1000"), "1,000");
}
