// Reading typed numbers, writing stored numbers and date-times into fields,
// and finding which numeric fields changed since an entry screen was loaded.

#include "modules/draft_survey/presentation/ds_field_values.h"
#include "qt_printers.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace tw;

namespace tw {
void PrintTo(const DsFieldChange& c, std::ostream* os) {
  *os << '{' << c.label.toStdString() << ": " << (c.oldValue ? c.oldValue->toStdString() : "none") << " -> "
      << (c.newValue ? c.newValue->toStdString() : "none") << '}';
}
}  // namespace tw

namespace {

TEST(DsFieldValuesTest, ParseReadsOnlyPlainDecimals) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"  ", std::nullopt},
      {"", std::nullopt},
      {"1,5", 1.5},
      {" 2 ", 2.0},
      {"-0.25", -0.25},
      {"+3", std::nullopt},  // no field takes a "+"
      {".5", 0.5},
      {"1.", 1.0},
      {"0.0000001", 1e-7},     // the field's own text of a tiny value reads back
      {"1e-7", std::nullopt},  // no field takes an exponent: 1e5 is never read as 15 nor as 100000
      {"1e+21", std::nullopt},
      {"2.5E3", std::nullopt},
      {"1,5e2", std::nullopt},
      {"１２", std::nullopt},  // full-width digits
      {"0.30000000000000004", 0.1 + 0.2},
      {"1.2.3", std::nullopt},
      {"1,234.5", std::nullopt},  // grouping
      {",", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"e5", std::nullopt},
      {".e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1e5.5", std::nullopt},
      {"1e999", std::nullopt},  // not finite: restored log text or imported data
      {"-1e999", std::nullopt},
      {"inf", std::nullopt},
      {"-Infinity", std::nullopt},
      {"nan", std::nullopt},
      {"0x1p3", std::nullopt},
      {"1 000", std::nullopt},
      {"12 m", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = dsParse(QString::fromUtf8(c.text));
    ASSERT_EQ(got.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(*got, *c.value) << '"' << c.text << '"';
    }
  }
}

TEST(DsFieldValuesTest, ParseIgnoresTheSystemLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(dsParse(QStringLiteral("1.025")), 1.025);
  EXPECT_EQ(dsParse(QStringLiteral("1,025")), 1.025);
  EXPECT_EQ(dsParse(QStringLiteral("1.234,5")), std::nullopt);
  EXPECT_EQ(dsFormatForField(1.025), QStringLiteral("1.025"));
  QLocale::setDefault(before);
}

TEST(DsFieldValuesTest, FormatForFieldGivesTheShortestTextThatReadsBack) {
  struct Case {
    std::optional<double> value;
    const char* text;
  };
  const Case cases[] = {
      {std::nullopt, ""},
      {2.0, "2.0"},
      {1.025, "1.025"},
      {0.5, "0.5"},
      {12345.678, "12345.678"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.25, "-0.25"},
      {0.0, "0.0"},
      {1e21, "1000000000000000000000.0"},
      {1e-7, "0.0000001"},
      {0.000001, "0.000001"},
      {123456789012345680000.0, "123456789012345680000.0"},
  };
  for (const Case& c : cases) {
    const QString text = dsFormatForField(c.value);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    if (c.value) {
      EXPECT_EQ(dsParse(text), c.value) << c.text << " does not read back";
    }
  }
}

// Entry log values are the program's own texts; logs of earlier versions
// may hold an exponent form, which a restore still reads.
TEST(DsFieldValuesTest, LoggedNumbersReadEveryFormTheLogHolds) {
  EXPECT_EQ(dsLoggedNumber(QStringLiteral("1e-7")), 1e-7);
  EXPECT_EQ(dsLoggedNumber(QStringLiteral("1e+21")), 1e21);
  EXPECT_EQ(dsLoggedNumber(QStringLiteral("-12.5")), -12.5);
  EXPECT_EQ(dsLoggedNumber(QStringLiteral("0.0000001")), 1e-7);
  for (const char* text : {"", "inf", "nan", "1,5", "12 m"})
    EXPECT_EQ(dsLoggedNumber(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(DsFieldValuesTest, FormatDateTimeWritesTheValuesOwnFields) {
  struct Case {
    QDateTime value;
    const char* text;
  };
  const Case cases[] = {
      {QDateTime(QDate(2024, 3, 5), QTime(7, 4, 59, 999)), "2024-03-05 07:04"},
      {QDateTime(QDate(812, 11, 23), QTime(23, 0)), "0812-11-23 23:00"},
      // A value in another zone keeps its own fields: no conversion.
      {QDateTime(QDate(2024, 12, 31), QTime(0, 30), QTimeZone(14 * 3600)), "2024-12-31 00:30"},
      {QDateTime(QDate(2024, 1, 1), QTime(13, 5), Qt::UTC), "2024-01-01 13:05"},
      {QDateTime(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dsFormatDateTime(c.value), QString::fromUtf8(c.text));
}

class DsFieldTrackerTest : public ::testing::Test {
 protected:
  const QString density = QStringLiteral("density");
  const QString draft = QStringLiteral("draftFwdP");
  const std::vector<std::pair<QString, QString>> labels{{density, QStringLiteral("Dock density")},
                                                        {draft, QStringLiteral("Draft fwd P")}};
  DsFieldTracker tracker;
};

TEST_F(DsFieldTrackerTest, ABlankFieldWithoutAStoredValueHoldsNone) {
  tracker.seed({{draft, QString()}});
  EXPECT_EQ(tracker.drain({{draft, std::nullopt}}, labels), std::vector<DsFieldChange>{});
  EXPECT_EQ(tracker.baselineText(draft), QString());
  EXPECT_EQ(tracker.baselineText(density), std::nullopt);
}

TEST_F(DsFieldTrackerTest, AStoredValueWinsOverTheFieldsText) {
  tracker.seed({{density, QStringLiteral("1.03")}}, {{density, 1.025}});
  EXPECT_EQ(tracker.drain({{density, 1.025}}, labels), std::vector<DsFieldChange>{});
  EXPECT_EQ(tracker.baselineText(density), QStringLiteral("1.03"));

  // A stored none counts too, even when the text reads as a number.
  tracker.seed({{density, QStringLiteral("1.03")}}, {{density, std::nullopt}});
  EXPECT_EQ(tracker.drain({{density, 1.03}}, labels),
            (std::vector<DsFieldChange>{{QStringLiteral("Dock density"), QStringLiteral("1.03"), std::nullopt}}));
}

TEST_F(DsFieldTrackerTest, TheTextIsReadWhenNoStoredValueIsGiven) {
  tracker.seed({{draft, QStringLiteral(" 7,25 ")}, {density, QStringLiteral("abc")}});
  EXPECT_EQ(tracker.drain({{draft, 7.25}, {density, std::nullopt}}, labels), std::vector<DsFieldChange>{});
}

TEST_F(DsFieldTrackerTest, DrainReportsEachChangeOnceInTheOrderOfTheCurrentValues) {
  tracker.seed({{density, QString()}, {draft, QStringLiteral("7.5")}});
  const std::vector<DsFieldChange> first = tracker.drain({{draft, std::nullopt}, {density, 1.5}}, labels);
  EXPECT_EQ(first, (std::vector<DsFieldChange>{{QStringLiteral("Draft fwd P"), std::nullopt, QStringLiteral("7.5")},
                                               {QStringLiteral("Dock density"), QStringLiteral("1.5"), std::nullopt}}));
  EXPECT_EQ(tracker.drain({{draft, std::nullopt}, {density, 1.5}}, labels), std::vector<DsFieldChange>{});
  // -0 and 0 are the same number; the texts stay as seeded.
  tracker.seed({{draft, QStringLiteral("0")}});
  EXPECT_EQ(tracker.drain({{draft, -0.0}}, labels), std::vector<DsFieldChange>{});
  EXPECT_EQ(tracker.drain({{draft, 0.1 + 0.2}}, labels),
            (std::vector<DsFieldChange>{
                {QStringLiteral("Draft fwd P"), QStringLiteral("0.30000000000000004"), QStringLiteral("0.0")}}));
  EXPECT_EQ(tracker.baselineText(draft), QStringLiteral("0"));
}

TEST_F(DsFieldTrackerTest, AKeyWithoutALabelKeepsItsStoredValue) {
  tracker.seed({{draft, QStringLiteral("7.5")}});
  EXPECT_EQ(tracker.drain({{draft, 8.0}}, {}), std::vector<DsFieldChange>{});
  EXPECT_EQ(
      tracker.drain({{draft, 8.0}}, labels),
      (std::vector<DsFieldChange>{{QStringLiteral("Draft fwd P"), QStringLiteral("8.0"), QStringLiteral("7.5")}}));
}

TEST_F(DsFieldTrackerTest, AKeyThatWasNeverSeededStartsFromNone) {
  tracker.seed({});
  EXPECT_EQ(tracker.drain({{density, 1.5}}, labels),
            (std::vector<DsFieldChange>{{QStringLiteral("Dock density"), QStringLiteral("1.5"), std::nullopt}}));
  EXPECT_EQ(tracker.drain({{density, 1.5}}, labels), std::vector<DsFieldChange>{});
}

TEST_F(DsFieldTrackerTest, SeedingAgainForgetsEverything) {
  tracker.seed({{density, QStringLiteral("1.025")}});
  tracker.drain({{density, 1.03}}, labels);
  tracker.seed({{draft, QStringLiteral("7.5")}});
  EXPECT_EQ(tracker.baselineText(density), std::nullopt);
  EXPECT_EQ(tracker.drain({{density, 1.03}}, labels),
            (std::vector<DsFieldChange>{{QStringLiteral("Dock density"), QStringLiteral("1.03"), std::nullopt}}));
}

}  // namespace
