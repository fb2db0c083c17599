// The stowage number texts and the reader of typed numbers.

#include "modules/stowage/presentation/stow_number_text.h"
#include "shared/input/typed_number.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tw;

namespace {

TEST(StowNumberText, FixedThenTrimmed) {
  struct Case {
    double value;
    int decimals;
    const char* trimmed;
    const char* fixed;
  };
  const Case cases[] = {
      {1200, 3, "1200", "1200.000"},
      {12.5, 3, "12.5", "12.500"},
      {0.125, 3, "0.125", "0.125"},
      {0, 3, "0", "0.000"},
      {1250.5, 3, "1250.5", "1250.500"},
      {0.0625, 3, "0.063", "0.063"},
      {0.0004, 3, "0", "0.000"},
      {99.95, 1, "100", "100.0"},
      {65, 1, "65", "65.0"},
      {9.504, 2, "9.5", "9.50"},
      {1765.733335, 2, "1765.73", "1765.73"},
      {100, 0, "100", "100"},
      {1e21, 3, "1000000000000000000000", "1000000000000000000000.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stowTrimmedText(c.value, c.decimals), c.trimmed) << c.value << " at " << c.decimals;
    EXPECT_EQ(stowFixedText(c.value, c.decimals), c.fixed) << c.value << " at " << c.decimals;
  }
  EXPECT_EQ(stowTrimmedText(12.5), "12.5");  // three decimals unless told
  EXPECT_EQ(stowTonnageText(1200), "1200 mt");
  EXPECT_EQ(stowTonnageText(12.5), "12.5 mt");
  EXPECT_EQ(stowTonnageText(0.125), "0.125 mt");
}

// Every stowage field reads a point as the decimal mark and nothing else: a
// comma, a sign or an exponent make the text no number ("Not a number").
TEST(StowTypedNumber, ReadsPointDecimalsOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"12", 12.0},
      {"  12.5 ", 12.5},
      {"12,5", std::nullopt},
      {"\t0.125\n", 0.125},
      {".5", 0.5},
      {",5", std::nullopt},
      {"3.", 3.0},
      {"-0.5", std::nullopt},
      {"-,5", std::nullopt},
      {"+7", std::nullopt},
      {"007.250", 7.25},
      {"0.1", 0.1},  // the nearest double, as the C locale reads it
      {"", std::nullopt},
      {"   ", std::nullopt},
      {".", std::nullopt},
      {",", std::nullopt},
      {"-", std::nullopt},
      {"1,234.5", std::nullopt},  // grouping
      {"1.234,5", std::nullopt},
      {"1 234", std::nullopt},
      {"12,5,0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x1A", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"nan", std::nullopt},
      {"12abc", std::nullopt},
      {"--5", std::nullopt},
      {"+-5", std::nullopt},
      {"5-", std::nullopt},
      {"١٢", std::nullopt},  // digits of another script
  };
  for (const Case& c : cases) {
    const auto got = readTypedNumber(QString::fromUtf8(c.text), kStowNumberFormat);
    ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.value) << '"' << c.text << '"';
    }
  }
  EXPECT_FALSE(readTypedNumber(QString(400, QLatin1Char('9')), kStowNumberFormat));  // too large for a double
  EXPECT_EQ(readTypedNumber(QString(300, QLatin1Char('9')), kStowNumberFormat), std::stod(std::string(300, '9')));
}

}  // namespace
