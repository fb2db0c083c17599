// The texts of calculated figures: draughts and tonnages, signed deviations
// and their colours, list and deflection, survey row titles, and the job's
// running cargo summary.

#include "modules/draft_survey/presentation/ds_result_texts.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tw;

namespace {

// Each row runs one value through both formatters, dsM with four decimals and dsT with three. The
// sign is judged on the rounded figure: -0.0004 keeps its minus in metres but prints as 0.000 in
// tonnes. A missing value gives a dash in both.
TEST(DsResultTextsTest, DraughtsAndTonnagesHaveFixedDecimalsAndNoSignedZero) {
  struct Case {
    std::optional<double> value;
    const char* metres;
    const char* tonnes;
  };
  const Case cases[] = {
      {std::nullopt, "—", "—"},       {7.4908, "7.4908", "7.491"},
      {-0.0192, "-0.0192", "-0.019"}, {38383.434, "38383.4340", "38383.434"},
      {0.0625, "0.0625", "0.063"},                                  // half away from zero on the exact value
      {-0.0625, "-0.0625", "-0.063"}, {1.0005, "1.0005", "1.000"},  // its double lies just below the half
      {-0.0, "0.0000", "0.000"},      {-0.00001, "0.0000", "0.000"},
      {-0.0004, "-0.0004", "0.000"},  {1234567.8, "1234567.8000", "1234567.800"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dsM(c.value), QString::fromUtf8(c.metres));
    EXPECT_EQ(dsT(c.value), QString::fromUtf8(c.tonnes));
  }
}

TEST(DsResultTextsTest, DeviationsAreSignedAndColouredBySign) {
  struct Case {
    std::optional<double> percent;
    double mt;
    const char* text;
    QColor color;
  };
  const QColor green(0x38, 0x8E, 0x3C);
  const QColor red(0xD3, 0x2F, 0x2F);
  const Case cases[] = {
      {0.10869, 32.934, "+32.934 mt (+0.109%)", green},  {std::nullopt, -5, "-5.000 mt", red},
      {0.0, 0.0, "+0.000 mt (+0.000%)", green},          {-19.2857, -40.5, "-40.500 mt (-19.286%)", red},
      {std::nullopt, -0.0, "+0.000 mt", green},          {std::nullopt, -0.0001, "+0.000 mt", green},
      {-0.0004, -0.0004, "+0.000 mt (+0.000%)", green},  {std::nullopt, -0.0005, "-0.001 mt", red},
      {0.24235, 73.4345, "+73.434 mt (+0.242%)", green},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dsDeviationText(c.percent, c.mt), QString::fromUtf8(c.text));
    EXPECT_EQ(dsDeviationColor(c.mt), c.color) << c.text;
    EXPECT_EQ(dsDeviationColor(c.mt).alpha(), 255);
  }
}

// The word carries the sign: a negative list is to starboard, a positive deflection is hog.
// dsDeflection takes metres and prints centimetres, so 0.0496 becomes 4.96 and rounds to 5.0.
TEST(DsResultTextsTest, ListAndDeflectionNameTheirSide) {
  EXPECT_EQ(dsList(-0.038197), QStringLiteral("0.04 deg Stbd"));
  EXPECT_EQ(dsList(1.255), QStringLiteral("1.25 deg Port"));  // 1.255 lies just below the half
  EXPECT_EQ(dsList(0.0), QStringLiteral("0.00 deg Stbd"));
  EXPECT_EQ(dsDeflection(0.0496), QStringLiteral("5.0 cm Hog"));
  EXPECT_EQ(dsDeflection(-0.1234), QStringLiteral("12.3 cm Sag"));
  EXPECT_EQ(dsDeflection(0.0), QStringLiteral("0.0 cm Sag"));
  // A figure that prints as zero takes the zero side's word whatever its sign.
  EXPECT_EQ(dsList(0.004), QStringLiteral("0.00 deg Stbd"));
  // Rounding up to 0.01 is enough to give the list its own side again; likewise 0.0005 m is 0.05
  // cm, which rounds to 0.1 cm and counts as hog.
  EXPECT_EQ(dsList(0.005), QStringLiteral("0.01 deg Port"));
  EXPECT_EQ(dsDeflection(0.0004), QStringLiteral("0.0 cm Sag"));
  EXPECT_EQ(dsDeflection(0.0005), QStringLiteral("0.1 cm Hog"));
}

// The dash joins the two parts only when something is left after trimming, so blanks, a null
// string and no value each return the label unchanged.
TEST(DsResultTextsTest, SurveyRowTitleAddsATrimmedParcelLabel) {
  const QString label = QStringLiteral("Interim 1");
  EXPECT_EQ(dsSurveyRowTitle(label, QStringLiteral("  Parcel B \n")), QStringLiteral("Interim 1 — Parcel B"));
  EXPECT_EQ(dsSurveyRowTitle(label, QStringLiteral("   ")), label);
  EXPECT_EQ(dsSurveyRowTitle(label, QString()), label);
  EXPECT_EQ(dsSurveyRowTitle(label, std::nullopt), label);
}

// The worked example's discharge job: B/L 30300, declared constant 210,
// lightship 7800.
std::optional<DsCargoSummary> discharge(const std::vector<DsCargoSummaryRow>& rows) {
  // Arguments go by position, with false as the loading flag; two of the plain numbers swapped
  // would still compile.
  return dsCargoSummaryFor(30300.0, 210.0, false, 7800.0, rows);
}

TEST(DsResultTextsTest, CargoSummaryRunsOverTheSurveysWithANet) {
  const QString interim = QStringLiteral("Interim 1");
  // The flag closing each row marks the final survey. Here that row has no net, so the summary
  // stops at the interim, with cargo 38383.434 - 30100 = 8283.434.
  std::optional<DsCargoSummary> s = discharge({{QStringLiteral("Initial"), 38383.434, false},
                                               {interim, 30100.0, false},
                                               {QStringLiteral("Final"), std::nullopt, true}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->headline, QStringLiteral("Cargo Discharged so far (to Interim 1)"));
  EXPECT_FALSE(s->reachesFinal);
  EXPECT_FALSE(s->loading);
  ASSERT_TRUE(s->result.cargo);
  EXPECT_NEAR(*s->result.cargo, 8283.434, 1e-9);
  ASSERT_EQ(s->result.legs.size(), 1u);

  s = discharge({{QStringLiteral("Initial"), 38383.434, false},
                 {interim, 30100.0, false},
                 {QStringLiteral("Final"), 8050.5, true}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->headline, QStringLiteral("Cargo Discharged"));
  EXPECT_TRUE(s->reachesFinal);
  // Cargo is 38383.434 - 8050.5 = 30332.934, the constant 8050.5 - 7800 = 250.5, and the deviation
  // 30332.934 - 30300 = 32.934.
  EXPECT_NEAR(*s->result.cargo, 30332.934, 1e-9);
  EXPECT_NEAR(*s->result.constant, 250.5, 1e-9);
  EXPECT_NEAR(*s->result.cargoDeviationMt, 32.934, 1e-9);

  // An interim without a net is left out: the leg runs from the initial survey.
  s = dsCargoSummaryFor(std::nullopt, std::nullopt, true, std::nullopt,
                        {{QStringLiteral("Initial"), 10000.0, false},
                         {interim, std::nullopt, false},
                         {QStringLiteral("Interim 2"), 17500.0, false}});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->headline, QStringLiteral("Cargo Loaded so far (to Interim 2)"));
  EXPECT_TRUE(s->loading);
  // Loading turns the subtraction round, 17500 - 10000; these values are exact in a double, so no
  // tolerance is needed.
  EXPECT_EQ(s->result.cargo, 7500.0);
  ASSERT_EQ(s->result.legs.size(), 1u);
  EXPECT_EQ(s->result.legs[0].fromLabel, "Initial");
}

// Cargo is measured from the initial net, so without it there is no summary even when an interim
// and the final survey both have nets.
TEST(DsResultTextsTest, CargoSummaryNeedsTheInitialNetAndOneMore) {
  EXPECT_FALSE(discharge({}));
  EXPECT_FALSE(discharge({{QStringLiteral("Initial"), 38383.434, false}}));
  EXPECT_FALSE(
      discharge({{QStringLiteral("Initial"), 38383.434, false}, {QStringLiteral("Final"), std::nullopt, true}}));
  EXPECT_FALSE(discharge({{QStringLiteral("Initial"), std::nullopt, false},
                          {QStringLiteral("Interim 1"), 30100.0, false},
                          {QStringLiteral("Final"), 8050.5, true}}));
}

}  // namespace
