// The lines of the survey entry screen's "Results" card: every figure, the
// deductible totals, the progress within the job and the job-level block with
// its hints, for the initial, interim and final surveys of both operations.

#include "ds_results_example.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tw;
using Kind = DsResultLineKind;

namespace tw {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in DsResultLine's
// own namespace, not in the anonymous one below. A line without a colour holds an invalid QColor,
// which is left out of the output.
void PrintTo(const DsResultLine& l, std::ostream* os) {
  *os << '{' << static_cast<int>(l.kind) << ", \"" << l.label.toStdString() << "\", \"" << l.value.toStdString() << '"';
  if (l.color.isValid()) *os << ", " << l.color.name().toStdString();
  *os << '}';
}
}  // namespace tw

namespace {

const QColor kGreen(0x38, 0x8E, 0x3C);
const QColor kRed(0xD3, 0x2F, 0x2F);

// Builds the expected form of a plain figure. The colour stays invalid here and in the other
// helpers except deviation(), which takes it from the caller.
DsResultLine line(const char* label, const char* value) {
  return {Kind::Result, QString::fromUtf8(label), QString::fromUtf8(value), {}};
}
DsResultLine hint(const char* text) { return {Kind::Hint, QString::fromUtf8(text), {}, {}}; }
DsResultLine divider() { return {Kind::Divider, {}, {}, {}}; }
DsResultLine headline(const char* label, const char* value) {
  return {Kind::Headline, QString::fromUtf8(label), QString::fromUtf8(value), {}};
}
DsResultLine deviation(const char* label, const char* value, const QColor& color) {
  return {Kind::Deviation, QString::fromUtf8(label), QString::fromUtf8(value), color};
}

// Drops kinds and values, for tests that only ask whether a line is there or comes last.
QStringList labelsOf(const std::vector<DsResultLine>& lines) {
  QStringList labels;
  for (const DsResultLine& l : lines) labels << l.label;
  return labels;
}

// The lines after "Lightship" up to "Deflection" or "List": the progress
// lines and the job-level block.
std::vector<DsResultLine> jobLines(const std::vector<DsResultLine>& lines) {
  // The match is on the whole label, so a hint such as "Enter Lightship (Calculation Data)" is not
  // taken for the start.
  auto from = std::find_if(lines.begin(), lines.end(), [](const DsResultLine& l) { return l.label == "Lightship"; });
  EXPECT_NE(from, lines.end());
  // EXPECT_NE records the failure but lets the helper go on, so this return keeps from + 1 from
  // stepping past the end.
  if (from == lines.end()) return {};
  auto to = std::find_if(from + 1, lines.end(),
                         [](const DsResultLine& l) { return l.label == "Deflection" || l.label == "List"; });
  // Copies the lines, so the slice outlives the temporary vector that callers pass in. With
  // neither end label present it runs to the end of the card.
  return {from + 1, to};
}

// Compares the whole card at once, so order, dividers and extra lines count as much as the
// figures. The sludge total is empty and gives no category line. Although the job already has
// interim and final nets, a discharge's initial card shows an estimate against the B/L, not the
// cargo discharged.
TEST(DsResultsLinesTest, TheWorkedExampleOnTheInitialSurveyOfADischargeJob) {
  // The marks are 180 - 3 - 5 = 172 m apart, so the stem correction is 1.1 x -3 / 172 = -0.0192.
  // Mean of means 2, 8.0292, less the 0.02 keel plate gives 8.0092, which is 0.92 cm above the
  // near draught: 40000 + 0.92 x 50 = 40046. The net is 39583.434 - 1200 = 38383.434; less
  // lightship 7800 and constant 210 it leaves 30373.434, or 73.434 over the B/L.
  const std::vector<DsResultLine> want{
      {Kind::Title, QStringLiteral("Results"), {}, {}},
      line("Forward mean", "7.5100"),
      line("Stem correction", "-0.0192"),
      line("Corrected forward mean", "7.4908"),
      line("Aft mean", "8.6100"),
      line("Stern correction", "0.0320"),
      line("Corrected aft mean", "8.6420"),
      line("Observed trim", "1.1000"),
      line("Trim (perpendiculars)", "1.1512"),
      line("Midships mean", "8.0200"),
      line("Midpoint correction", "-0.0032"),
      line("Corrected midships mean", "8.0168"),
      line("Fore and aft mean", "8.0664"),
      line("Mean of means 1", "8.0416"),
      line("Mean of means 2", "8.0292"),
      line("Entry draught", "8.0092"),
      line("Displacement", "40046.000"),
      line("Derived LCF", "-2.500"),
      line("1st trim correction", "-79.944"),
      line("2nd trim correction", "7.363"),
      line("Trim correction (total)", "-72.581"),
      line("Displacement corr. for trim", "39973.419"),
      line("Density correction", "-389.985"),
      line("Displacement corr. for density", "39583.434"),
      line("Total deductions", "1200.000"),
      {Kind::Category, QStringLiteral("Ballast"), QStringLiteral("1000.000"), {}},
      {Kind::Category, QStringLiteral("Fresh Water"), QStringLiteral("150.000"), {}},
      {Kind::Category, QStringLiteral("IFO"), QStringLiteral("50.000"), {}},
      divider(),
      {Kind::Net, QStringLiteral("NET DISPLACEMENT"), QStringLiteral("38383.434"), {}},
      line("Lightship", "7800.000"),
      divider(),
      line("B/L Quantity", "30300.000 mt"),
      line("Estimated Cargo on Board", "30373.434 mt"),
      deviation("Deviation vs B/L", "+73.434 mt (+0.242%)", kGreen),
      line("Deflection", "5.0 cm Hog"),
      line("List", "0.04 deg Stbd"),
  };
  EXPECT_EQ(dsResultsPanelLines(test::workedExamplePanel()), want);
}

// With a default result the figures keep their lines and show a dash. What depends on data drops
// out: a category without a total, the entry draught, hints and the job block, which leaves
// Lightship last.
TEST(DsResultsLinesTest, NothingEnteredShowsDashesAndNothingElse) {
  DsResultsPanelInputs in;
  in.kind = DsSurveyKind::finalSurvey;
  in.label = QStringLiteral("Final");
  in.categoryTotals = {{DsDeductibleCategory::ballast, std::nullopt}};
  const std::vector<DsResultLine> lines = dsResultsPanelLines(in);
  for (const DsResultLine& l : lines) {
    if (l.kind == Kind::Result || l.kind == Kind::Net) {
      EXPECT_EQ(l.value, QStringLiteral("—")) << l.label.toStdString();
    }
    EXPECT_NE(l.kind, Kind::Category);
    EXPECT_NE(l.kind, Kind::Hint);
  }
  EXPECT_EQ(lines.back().label, QStringLiteral("Lightship"));
  EXPECT_FALSE(labelsOf(lines).contains(QStringLiteral("Entry draught")));
  EXPECT_EQ(lines.size(), 1u + 23u + 1u + 1u + 1u);  // title, figures, divider, net, lightship
}

// Only the panel's keel plate changes here while the computed result stays the same, so it is this
// input that shows or hides the line.
TEST(DsResultsLinesTest, EntryDraughtOnlyWithAKeelPlate) {
  DsResultsPanelInputs in = test::workedExamplePanel();
  in.keelPlate = 0;
  EXPECT_FALSE(labelsOf(dsResultsPanelLines(in)).contains(QStringLiteral("Entry draught")));
  in.keelPlate = 0.02;
  EXPECT_TRUE(labelsOf(dsResultsPanelLines(in)).contains(QStringLiteral("Entry draught")));
}

// The leg is measured from the survey before, 25000.5 - 17500 = 7500.5, and the cargo to date from
// the initial one, 25000.5 - 10000 = 15000.5.
TEST(DsResultsLinesTest, ALoadingInterimShowsItsLegAndTheCargoToDate) {
  DsResultsPanelInputs in = test::workedExamplePanel();
  // setJobSurveys fills only the cargo and the summary, so the loading flag and the lightship are
  // set here as well and have to agree with the arguments passed to it below.
  in.loading = true;
  in.kind = DsSurveyKind::intermediate;
  in.label = QStringLiteral("Interim 2");
  in.lightship = 2000.0;
  std::vector<DsCargoSummaryRow> rows{{QStringLiteral("Initial"), 10000.0},
                                      {QStringLiteral("Interim 1"), 17500.0},
                                      {QStringLiteral("Interim 2"), 25000.5},
                                      {QStringLiteral("Final"), std::nullopt, true}};
  test::setJobSurveys(in, std::nullopt, std::nullopt, true, 2000.0, rows);
  // Before the final survey has a net: the cargo so far, titled as on the job
  // card, and no constant.
  const std::vector<DsResultLine> soFar{divider(), headline("Cargo Loaded so far (to Interim 2)", "15000.500")};
  std::vector<DsResultLine> want{line("Loaded since Interim 1", "7500.500"), line("Loaded to date", "15000.500")};
  want.insert(want.end(), soFar.begin(), soFar.end());
  EXPECT_EQ(jobLines(dsResultsPanelLines(in)), want);

  // A label no leg ends at, and the initial survey, have no progress lines.
  in.label = QStringLiteral("Interim 9");
  EXPECT_EQ(jobLines(dsResultsPanelLines(in)), soFar);
  in.label = QStringLiteral("Initial");
  in.kind = DsSurveyKind::initial;
  EXPECT_EQ(jobLines(dsResultsPanelLines(in)), soFar);

  // With the final survey's net: the whole cargo and the constant of the
  // light survey, 10000 - 2000.
  rows.back().net = 30000.0;
  // The panel holds results computed from the rows, not the rows themselves, so the edited net
  // counts only after this second call. The cargo becomes 30000 - 10000 = 20000.
  test::setJobSurveys(in, std::nullopt, std::nullopt, true, 2000.0, rows);
  EXPECT_EQ(
      jobLines(dsResultsPanelLines(in)),
      (std::vector<DsResultLine>{divider(), headline("Cargo Loaded", "20000.000"), line("Constant", "8000.000")}));
}

// At the first interim the leg and the cargo to date are the same, 38383.434 - 30100 = 8283.434,
// while the headline covers the whole job because the final survey has a net. The constant comes
// from that final net, 8050.5 - 7800 = 250.5; the indicated constant is what the initial net
// leaves after lightship and B/L, 38383.434 - 7800 - 30300 = 283.434.
TEST(DsResultsLinesTest, ADischargeInterimShowsTheCargoAndTheIndicatedConstant) {
  DsResultsPanelInputs in = test::workedExamplePanel();
  in.kind = DsSurveyKind::intermediate;
  in.label = QStringLiteral("Interim 1");
  EXPECT_EQ(
      jobLines(dsResultsPanelLines(in)),
      (std::vector<DsResultLine>{line("Discharged since Initial", "8283.434"), line("Discharged to date", "8283.434"),
                                 divider(), headline("Cargo Discharged", "30332.934"), line("Constant", "250.500"),
                                 line("Indicated constant", "283.434")}));
  // Without any of the three figures there is no block at all.
  in.cargo = DsCalculationEngine::computeJob(std::nullopt, std::nullopt, false, std::nullopt,
                                             {{"Initial", std::nullopt}, {"Interim 1", 30100.0}});
  // The summary still holds the worked example's cargo, so the empty block shows that the cargo
  // result governs it.
  EXPECT_EQ(jobLines(dsResultsPanelLines(in)), std::vector<DsResultLine>{});
  // Without a cargo result neither progress nor job lines.
  in.cargo.reset();
  EXPECT_EQ(jobLines(dsResultsPanelLines(in)), std::vector<DsResultLine>{});
}

// One set of gaps in the data of a discharge's initial survey, with the lines jobLines() should
// return for it. The two flags say which computed figures are kept; the optional ones replace the
// job's.
struct InitialCase {
  const char* name;
  bool density;     // the survey has a displacement corrected for density
  bool deductions;  // and its total deductions
  std::optional<double> declared;
  std::optional<double> lightship;
  std::optional<double> bl;
  std::vector<DsResultLine> want;
};

void PrintTo(const InitialCase& c, std::ostream* os) { *os << c.name; }

class DischargeInitialBlockTest : public ::testing::TestWithParam<InitialCase> {};

// The cases also fix which hint wins when several figures are missing: the constant is asked for
// before the lightship, and missing deductions hide the request for a B/L quantity.
TEST_P(DischargeInitialBlockTest, ShowsTheEstimateOrWhatIsMissing) {
  const InitialCase& c = GetParam();
  DsResultsPanelInputs in = test::workedExamplePanel();
  // The net is the density-corrected displacement less the deductions, so it has to go with either
  // of them; a net left behind would describe a survey that cannot exist.
  if (!c.density) {
    in.result.displacementCorrectedForDensity.reset();
    in.result.densityCorrection.reset();
    in.result.netDisplacement.reset();
  }
  if (!c.deductions) {
    in.result.totalDeductions.reset();
    in.result.netDisplacement.reset();
  }
  in.blQuantity = c.bl;
  in.lightship = c.lightship;
  // Runs after the resets so that the initial net passed on is the reduced survey's own. The B/L
  // quantity and the lightship go both to the panel and to the engine, and have to match.
  in.cargo = DsCalculationEngine::computeJob(c.bl, c.declared, false, c.lightship,
                                             {{"Initial", in.result.netDisplacement}, {"Final", 8050.5}});
  EXPECT_EQ(jobLines(dsResultsPanelLines(in)), c.want);
}

// An estimate below the B/L turns red: 30373.434 - 30400 = -26.566, or -0.087% of 30400. A B/L of
// zero still counts as entered and is compared, but a percentage of it would divide by zero. The
// names become part of the test names, so they have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, DischargeInitialBlockTest,
    ::testing::Values(
        InitialCase{"NoDensityCorrectedDisplacement",
                    false,
                    true,
                    210.0,
                    7800.0,
                    30300.0,
                    {divider(), line("B/L Quantity", "30300.000 mt"),
                     hint("Complete drafts and hydrostatic data to estimate cargo on board")}},
        InitialCase{"NoDeductions",
                    true,
                    false,
                    210.0,
                    7800.0,
                    std::nullopt,
                    {divider(), hint("Enter deductions to estimate cargo on board")}},
        InitialCase{
            "NoDeclaredConstant",
            true,
            true,
            std::nullopt,
            std::nullopt,
            30300.0,
            {divider(), line("B/L Quantity", "30300.000 mt"), hint("Enter Loadport Constant (Calculation Data)")}},
        InitialCase{"NoLightship",
                    true,
                    true,
                    210.0,
                    std::nullopt,
                    30300.0,
                    {divider(), line("B/L Quantity", "30300.000 mt"), hint("Enter Lightship (Calculation Data)")}},
        InitialCase{"NoBlQuantity",
                    true,
                    true,
                    210.0,
                    7800.0,
                    std::nullopt,
                    {divider(), line("Estimated Cargo on Board", "30373.434 mt"),
                     hint("Enter B/L quantity (Calculation Data) to compare")}},
        InitialCase{"EstimateBelowTheBl",
                    true,
                    true,
                    210.0,
                    7800.0,
                    30400.0,
                    {divider(), line("B/L Quantity", "30400.000 mt"), line("Estimated Cargo on Board", "30373.434 mt"),
                     deviation("Deviation vs B/L", "-26.566 mt (-0.087%)", kRed)}},
        InitialCase{"ZeroBlQuantityHasNoPercent",
                    true,
                    true,
                    210.0,
                    7800.0,
                    0.0,
                    {divider(), line("B/L Quantity", "0.000 mt"), line("Estimated Cargo on Board", "30373.434 mt"),
                     deviation("Deviation vs B/L", "+30373.434 mt", kGreen)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A discharge's final survey, varied by its net and the job's figures. The expected lines leave
// out the two progress lines, which the test checks apart.
struct FinalCase {
  const char* name;
  std::optional<double> finalNet;
  std::optional<double> declared;
  std::optional<double> lightship;
  std::optional<double> bl;
  std::vector<DsResultLine> want;
};

void PrintTo(const FinalCase& c, std::ostream* os) { *os << c.name; }

class DischargeFinalBlockTest : public ::testing::TestWithParam<FinalCase> {};

// The initial and interim nets are fixed, so the progress lines are the same in the cases with a
// final net: 30100 - 8050.5 = 22049.5 for the leg and 38383.434 - 8050.5 = 30332.934 to date.
// Without that net the card has neither progress lines nor job block.
TEST_P(DischargeFinalBlockTest, ShowsCargoConstantAndTheirDeviations) {
  const FinalCase& c = GetParam();
  DsResultsPanelInputs in = test::workedExamplePanel();
  in.kind = DsSurveyKind::finalSurvey;
  in.label = QStringLiteral("Final");
  in.blQuantity = c.bl;
  in.lightship = c.lightship;
  in.cargo = DsCalculationEngine::computeJob(c.bl, c.declared, false, c.lightship,
                                             {{"Initial", 38383.434}, {"Interim 1", 30100.0}, {"Final", c.finalNet}});
  std::vector<DsResultLine> lines = jobLines(dsResultsPanelLines(in));
  // The progress lines come first when the final survey has a net.
  if (c.finalNet) {
    // Stops the test before the indexing and the erase below could reach past a shorter list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], line("Discharged since Interim 1", "22049.500"));
    EXPECT_EQ(lines[1], line("Discharged to date", "30332.934"));
    lines.erase(lines.begin(), lines.begin() + 2);
  }
  EXPECT_EQ(lines, c.want);
}

// The constant's deviation is 250.5 - 210 = 40.5, or 19.286% of 210. Without a lightship no
// constant can be found, so its line and deviation give way to a hint, while the cargo is still
// compared: 30332.934 - 30400 = -67.066. With both missing, the B/L hint comes before the one for
// the loadport constant.
INSTANTIATE_TEST_SUITE_P(
    Cases, DischargeFinalBlockTest,
    ::testing::Values(
        FinalCase{"Complete",
                  8050.5,
                  210.0,
                  7800.0,
                  30300.0,
                  {divider(), headline("Cargo Discharged", "30332.934"), line("Constant Found", "250.500"),
                   deviation("Deviation Cargo vs B/L", "+32.934 mt (+0.109%)", kGreen),
                   deviation("Deviation Constant vs Loadport", "+40.500 mt (+19.286%)", kGreen)}},
        FinalCase{"NoDeclaredConstant",
                  8050.5,
                  std::nullopt,
                  7800.0,
                  std::nullopt,
                  {divider(), headline("Cargo Discharged", "30332.934"), line("Constant Found", "250.500"),
                   hint("Enter B/L quantity (Calculation Data) to compare"),
                   hint("Enter Loadport Constant (Calculation Data)")}},
        FinalCase{"NoLightship",
                  8050.5,
                  210.0,
                  std::nullopt,
                  30400.0,
                  {divider(), headline("Cargo Discharged", "30332.934"),
                   deviation("Deviation Cargo vs B/L", "-67.066 mt (-0.221%)", kRed),
                   hint("Enter Lightship (Calculation Data)")}},
        FinalCase{"NoFinalNet", std::nullopt, 210.0, 7800.0, 30300.0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DsResultsLinesTest, TheConstantHintNamesWhatTheSurveyLacks) {
  // A final survey whose own figures are incomplete while the job's result
  // still has a cargo (as given by the caller) but no constant.
  DsResultsPanelInputs in = test::workedExamplePanel();
  in.kind = DsSurveyKind::finalSurvey;
  in.label = QStringLiteral("Final");
  DsCargoResult cargo;
  cargo.headlineLabel = "Cargo Discharged";
  cargo.cargo = 100.0;
  in.cargo = cargo;
  // The lightship of 7800 stays in the panel, so the hint has to come from the survey's own gap.
  in.result.totalDeductions.reset();
  EXPECT_EQ(jobLines(dsResultsPanelLines(in)).back(), hint("Enter deductions to find the constant"));
  // Both figures are missing now, and the displacement is asked for first.
  in.result.displacementCorrectedForDensity.reset();
  EXPECT_EQ(jobLines(dsResultsPanelLines(in)).back(),
            hint("Complete drafts and hydrostatic data to find the constant"));
}

// hogSag and listAngle each drive one line. The panel is built afresh between the steps to bring
// back the reset hogSag; with both gone, the job block ends the card.
TEST(DsResultsLinesTest, DeflectionAndListEachOnlyWhenPresent) {
  DsResultsPanelInputs in = test::workedExamplePanel();
  in.result.hogSag.reset();
  QStringList labels = labelsOf(dsResultsPanelLines(in));
  EXPECT_FALSE(labels.contains(QStringLiteral("Deflection")));
  EXPECT_EQ(labels.last(), QStringLiteral("List"));
  in = test::workedExamplePanel();
  in.result.listAngle.reset();
  labels = labelsOf(dsResultsPanelLines(in));
  EXPECT_EQ(labels.last(), QStringLiteral("Deflection"));
  EXPECT_FALSE(labels.contains(QStringLiteral("List")));
  in.result.hogSag.reset();
  EXPECT_EQ(labelsOf(dsResultsPanelLines(in)).last(), QStringLiteral("Deviation vs B/L"));
}

}  // namespace
