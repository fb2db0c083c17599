// One survey's calculation, figure by figure. Expected figures come from exact
// decimal arithmetic with half-up rounding at the engine's fixed steps, so a
// binary representation error that flips a certificate digit shows up here.

#include "core/utils/number_text.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

using namespace tw;

namespace {

// The worked example of a loaded bulk carrier in dock water.
DsJobCalcParams exampleJob() {
  // The marks lf, la and lm stay unset here, so the survey's own marks decide. With the survey's
  // lf removed as well, the stem, stern and later trim-dependent figures come out as none.
  DsJobCalcParams job;
  // lbp feeds two lengths. The stem and stern corrections divide by lbp + lf - la, the midships
  // and both trim corrections by lbp itself. With lbp 0 the first length is still 0 - 3 - 5 = -8,
  // so forward and aft corrections of 0.4125 and -0.6875 remain while the midships correction is
  // none.
  job.lbp = 180.0;
  // Used for the list angle alone: the arctangent of (port - starboard midships draught) / breadth
  // in degrees, here -0.02 / 30, giving -0.038197. Without a breadth that one figure is none and
  // the rest stand.
  job.breadth = 30.0;
  // Subtracted from the quarter mean: 8.0292 - 0.02 = 8.0092. An absent value counts as zero, so
  // the draught is then 8.0292 and the displacement 40146.000.
  job.keelPlate = 0.02;
  // An absent table density is read as 1.025, but an entered 0 is kept and leaves the density
  // correction and everything after it as none.
  job.tableDensity = 1.025;
  return job;
}

// Base input that the cases below alter. Changing a value here shifts the expected figures of
// nearly all cases, so each row would have to be worked out again by decimal arithmetic.
DsSurveyInputs exampleSurvey() {
  DsSurveyInputs in;
  // Each mean needs both sides; one missing side leaves it none instead of using the other
  // reading. The apparent trim is aft minus forward, 8.61 - 7.51 = 1.1, so it is positive when the
  // stern is deeper.
  in.draftFwdP = 7.50;
  in.draftFwdS = 7.52;
  in.draftMidP = 8.01;
  in.draftMidS = 8.03;
  in.draftAftP = 8.60;
  in.draftAftS = 8.62;
  // Marks are signed, positive forward of their reference and negative aft of it. The length
  // between the fore and aft marks is 180 - 3 - 5 = 172, so the forward correction is 1.1 x -3 /
  // 172 = -0.0192 and the aft one 1.1 x 5 / 172 = 0.0320, both at four decimals.
  in.lf = -3.0;
  in.la = 5.0;
  // Scaled by the true trim, not the apparent one: 1.1512 x -0.5 / 180 = -0.0032. The stem and
  // stern corrections must therefore be settled first.
  in.lm = -0.5;
  // Displacement is carried from this table row to the hydrostatic draught: 40000 + (8.0092 -
  // 8.00) x 100 x 50 = 40046. The factor 100 turns metres into centimetres. Without this draught
  // the displacement is none, yet the trim corrections are still given.
  in.nearDraft = 8.00;
  in.nearDisplacement = 40000.0;
  // Enters both the displacement and the first trim correction, 1.1512 x -2.5 x 50 x 100 / 180 =
  // -79.944. Removing it empties both, while the second trim correction remains.
  in.tpc = 50.0;
  // In this mode lcfValue is taken as it stands, so the result is -2.500. Its sign sets the
  // direction of the first trim correction, and an unset mode gives no LCF even though a value is
  // present.
  in.lcfMode = DsLcfMode::midships;
  in.lcfValue = -2.5;
  // Only the difference of this pair matters: 50 x 1.1512 x 1.1512 x (720 - 700) / 180 = 7.363.
  in.mtcPlus = 720.0;
  in.mtcMinus = 700.0;
  // The correction is proportional to the trim-corrected displacement: 39973.419 x (1.015 - 1.025)
  // / 1.025 = -389.985. It is negative in water lighter than the table density.
  in.densityObserved = 1.015;
  // Subtracted last: 39583.434 - 1200 = 38383.434. Zero and absent differ: zero gives a net of
  // 39583.434, absent gives no net at all.
  in.totalDeductions = 1200.0;
  return in;
}

using Field = std::optional<double> DsSurveyResult::*;

// Ties a result member to its label through a pointer to member, so one loop can check the whole
// result and name the figure that failed.
struct FieldInfo {
  Field field;
  const char* name;
  bool rounded;  // an excelRound output: must equal the decimal exactly
};

// The position in this list is the link to the expected texts, so an entry may not be moved, added
// or dropped without the same change in each row below. The count 27 also appears in SurveyCase
// and in expectResults.
const std::array<FieldInfo, 27> kFields{{
    {&DsSurveyResult::forwardMean, "forwardMean", false},
    {&DsSurveyResult::midshipsMean, "midshipsMean", false},
    {&DsSurveyResult::aftMean, "aftMean", false},
    {&DsSurveyResult::apparentTrim, "apparentTrim", false},
    {&DsSurveyResult::forwardCorrection, "forwardCorrection", true},
    {&DsSurveyResult::correctedForwardMean, "correctedForwardMean", false},
    {&DsSurveyResult::aftCorrection, "aftCorrection", true},
    {&DsSurveyResult::correctedAftMean, "correctedAftMean", false},
    {&DsSurveyResult::trueTrim, "trueTrim", false},
    {&DsSurveyResult::midshipsCorrection, "midshipsCorrection", true},
    {&DsSurveyResult::correctedMidshipsMean, "correctedMidshipsMean", false},
    {&DsSurveyResult::foreAftMean, "foreAftMean", true},
    {&DsSurveyResult::meanOfMeans, "meanOfMeans", false},
    {&DsSurveyResult::quarterMean, "quarterMean", true},
    {&DsSurveyResult::hydrostaticDraft, "hydrostaticDraft", false},
    {&DsSurveyResult::displacement, "displacement", true},
    {&DsSurveyResult::lcf, "lcf", true},
    {&DsSurveyResult::firstTrimCorrection, "firstTrimCorrection", true},
    {&DsSurveyResult::secondTrimCorrection, "secondTrimCorrection", true},
    {&DsSurveyResult::totalTrimCorrection, "totalTrimCorrection", false},
    {&DsSurveyResult::displacementCorrectedForTrim, "displacementCorrectedForTrim", false},
    {&DsSurveyResult::densityCorrection, "densityCorrection", false},
    {&DsSurveyResult::displacementCorrectedForDensity, "displacementCorrectedForDensity", true},
    {&DsSurveyResult::totalDeductions, "totalDeductions", false},
    {&DsSurveyResult::netDisplacement, "netDisplacement", false},
    {&DsSurveyResult::hogSag, "hogSag", false},
    {&DsSurveyResult::listAngle, "listAngle", false},
}};

// The expected text carries its own precision: "8.0664" has its point at index 1 of 6 characters,
// giving 6 - 1 - 1 = 4 decimals, and "1200" has no point and gives 0.
int decimalsOf(const std::string& text) {
  const auto point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// Every result of a survey against its expected text ("" for std::nullopt). Unrounded
// sums are compared at the decimals of the expected text.
void expectResults(const DsSurveyResult& r, const std::array<const char*, 27>& expected) {
  // Each row must supply 27 texts. A shorter initializer still compiles and leaves null pointers
  // at the end, from which no std::string may be built.
  for (size_t i = 0; i < kFields.size(); ++i) {
    const FieldInfo& f = kFields[i];
    const std::optional<double>& value = r.*f.field;
    const std::string want = expected[i];
    if (want.empty()) {
      // The failure message is evaluated for an optional that holds a value as well as for an
      // empty one, hence the guarded dereference.
      EXPECT_FALSE(value.has_value()) << f.name << " = " << (value ? *value : 0.0);
      continue;
    }
    // ASSERT rather than EXPECT, because the next line dereferences the value. On failure it
    // leaves this function, so the remaining figures of the case are not compared.
    ASSERT_TRUE(value.has_value()) << f.name << " is none";
    const double v = *value == 0 ? 0.0 : *value;  // -0 prints as 0 on a certificate too
    // Trailing zeros are part of the check. "40046.000" compares three decimals, whereas "-506.98"
    // compares two, so writing fewer digits loosens the test of an unrounded figure.
    EXPECT_EQ(fixedText(v, decimalsOf(want)), want) << f.name << " = " << doubleText(*value);
    if (f.rounded) {
      // Equal text is not enough for a rounded figure: a double a few units off in the last place
      // prints the same. std::stod yields the double for the written decimal, and the result must
      // be that very value.
      EXPECT_EQ(v, std::stod(want)) << f.name << " is not the decimal's own double";
    }
  }
}

// One row of the table: a change to the worked example and the figures it must lead to. An empty
// change leaves the example as it is.
struct SurveyCase {
  const char* name;
  std::function<void(DsSurveyInputs&, DsJobCalcParams&)> change;  // applied to the worked example
  std::array<const char*, 27> expected;                           // in DsSurveyResult order
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// SurveyCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const SurveyCase& c, std::ostream* os) { *os << c.name; }

class SurveyCalculationTest : public ::testing::TestWithParam<SurveyCase> {};

// Both inputs are built afresh for each case, so a change made by one row cannot reach another,
// and a row may alter survey and job together.
TEST_P(SurveyCalculationTest, EveryFigure) {
  DsSurveyInputs in = exampleSurvey();
  DsJobCalcParams job = exampleJob();
  GetParam().change(in, job);
  expectResults(DsCalculationEngine::computeSurvey(in, job), GetParam().expected);
}

// Columns: forward, midships, aft mean; apparent trim; forward correction,
// corrected forward mean; aft correction, corrected aft mean; true trim;
// midships correction, corrected midships mean; fore and aft mean; mean of
// means; quarter mean; hydrostatic draught; displacement; LCF; first, second,
// total trim correction; displacement corrected for trim; density correction;
// displacement corrected for density; deductions; net; hog/sag; list angle.
const SurveyCase kSurveyCases[] = {
    {"WorkedExample",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {},
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-389.985", "39583.434", "1200",   "38383.434", "0.0496", "-0.038197"}},
    {"TrimByTheHead",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // Swapping the ends turns the trim to -1.1 and flips the sign of the three mark corrections
       // and the first trim correction. The second depends on the square of the trim and stays
       // 7.363, so the total is 79.944 + 7.363 = 87.307 and not the negative of the worked
       // example's total.
       in.draftFwdP = 8.60;
       in.draftFwdS = 8.62;
       in.draftAftP = 7.50;
       in.draftAftS = 7.52;
     },
     {"8.61",   "8.02",   "7.51",      "-1.1",     "0.0192",    "8.6292", "-0.0320",   "7.478",  "-1.1512",
      "0.0032", "8.0232", "8.0536",    "8.0384",   "8.0308",    "8.0108", "40054.000", "-2.500", "79.944",
      "7.363",  "87.307", "40141.307", "-391.623", "39749.684", "1200",   "38549.684", "0.0304", "-0.038197"}},
    {"MarksForwardOfFpAftOfApForwardOfMidships",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // Marks on the other side of their references lengthen the distance between them: 180 + 1.5
       // + 2 = 183.5. The forward correction becomes 1.1 x 1.5 / 183.5 = 0.0090. The mean of
       // means, 8.04165, shows that this step is not rounded to four decimals before the quarter
       // mean is taken.
       in.lf = 1.5;
       in.la = -2.0;
       in.lm = 0.8;
     },
     {"7.51",   "8.02",    "8.61",      "1.1",     "0.0090",    "7.519",  "-0.0120",   "8.598",  "1.079",
      "0.0048", "8.0248",  "8.0585",    "8.04165", "8.0332",    "8.0132", "40066.000", "-2.500", "-74.931",
      "6.468",  "-68.463", "39997.537", "-390.22", "39607.317", "1200",   "38407.317", "0.0337", "-0.038197"}},
    {"JobMarksWhenSurveyHasNone",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // The same marks moved from survey to job must give the figures of the worked example
       // unchanged.
       in.lf = in.la = in.lm = std::nullopt;
       job.lf = -3.0;
       job.la = 5.0;
       job.lm = -0.5;
     },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-389.985", "39583.434", "1200",   "38383.434", "0.0496", "-0.038197"}},
    {"SurveyMarkOverridesJobMark",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // The fallback works mark by mark. The survey still holds lf = -3.0, which wins over the
       // job's -2.0, while la and lm come from the job. Using -2.0 would give a forward correction
       // of 1.1 x -2 / 173 = -0.0127 instead of -0.0192.
       in.la = in.lm = std::nullopt;
       job.lf = -2.0;
       job.la = 5.0;
       job.lm = -0.5;
     },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-389.985", "39583.434", "1200",   "38383.434", "0.0496", "-0.038197"}},
    {"NoForwardMarkAnywhere",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.lf = std::nullopt; },
     {"7.51", "8.02", "8.61",   "1.1", "", "", "", "", "", "",     "", "", "",         "",
      "",     "",     "-2.500", "",    "", "", "", "", "", "1200", "", "", "-0.038197"}},
    {"LcfFromAftPerpendicular",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // Here the value is measured from the after end, so it is converted to a distance from
       // midships: 180 / 2 - 85 = 5.000. The first trim correction turns positive as a result.
       in.lcfMode = DsLcfMode::app;
       in.lcfValue = 85.0;
     },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "5.000",  "159.889",
      "7.363",   "167.252", "40213.252", "-392.324", "39820.928", "1200",   "38620.928", "0.0496", "-0.038197"}},
    {"LcfFromTrimFactors",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // The forward share of the length is taken from half the length: 90 - 0.48 / (0.48 + 0.52)
       // x 180 = 90 - 86.4 = 3.600. lcfValue is still set to -2.5 but plays no part in this mode.
       in.lcfMode = DsLcfMode::trimFactors;
       in.trimFactorFwd = 0.48;
       in.trimFactorAft = 0.52;
     },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "3.600",  "115.120",
      "7.363",   "122.483", "40168.483", "-391.888", "39776.595", "1200",   "38576.595", "0.0496", "-0.038197"}},
    {"TrimFactorsSummingToZero",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // The sum of the factors is a divisor, so zero yields no LCF and no first trim correction.
       // The second correction does not need the LCF and remains, but the total and the figures
       // built on it are none.
       in.lcfMode = DsLcfMode::trimFactors;
       in.trimFactorFwd = 0.0;
       in.trimFactorAft = 0.0;
     },
     {"7.51",    "8.02",   "8.61",   "1.1",    "-0.0192", "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168", "8.0664", "8.0416", "8.0292",  "8.0092", "40046.000", "",       "",
      "7.363",   "",       "",       "",       "",        "1200",   "",          "0.0496", "-0.038197"}},
    {"NoLcfMode",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.lcfMode.reset(); },
     {"7.51",    "8.02",   "8.61",   "1.1",    "-0.0192", "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168", "8.0664", "8.0416", "8.0292",  "8.0092", "40046.000", "",       "",
      "7.363",   "",       "",       "",       "",        "1200",   "",          "0.0496", "-0.038197"}},
    {"NoKeelPlate",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { job.keelPlate = std::nullopt; },
     {"7.51",    "8.02",    "8.61",      "1.1",     "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",  "8.0292",    "8.0292", "40146.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "40073.419", "-390.96", "39682.459", "1200",   "38482.459", "0.0496", "-0.038197"}},
    {"FreshWater",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.densityObserved = 1.000; },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-974.961", "38998.458", "1200",   "37798.458", "0.0496", "-0.038197"}},
    {"BrackishWater",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.densityObserved = 1.012; },
     {"7.51",    "8.02",    "8.61",      "1.1",     "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",  "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-506.98", "39466.439", "1200",   "38266.439", "0.0496", "-0.038197"}},
    {"NoTableDensityReads1025",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { job.tableDensity = std::nullopt; },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-389.985", "39583.434", "1200",   "38383.434", "0.0496", "-0.038197"}},
    {"ZeroTableDensity",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { job.tableDensity = 0.0; },
     {"7.51",    "8.02",    "8.61",      "1.1",    "-0.0192", "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416", "8.0292",  "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "",       "",        "1200",   "",          "0.0496", "-0.038197"}},
    {"EvenKeel",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // No trim makes the corrections zero, some of them as negative zero because of the negative
       // marks. The draught 8 - 0.02 = 7.98 lies below the table row, so the displacement is
       // reached downwards: 40000 - 2 x 50 = 39900.
       in.draftFwdP = in.draftFwdS = in.draftMidP = in.draftMidS = in.draftAftP = in.draftAftS = 8.0;
     },
     {"8",      "8", "8",      "0",        "0.0000",    "8",    "0.0000",    "8",      "0",
      "0.0000", "8", "8.0000", "8",        "8.0000",    "7.98", "39900.000", "-2.500", "0.000",
      "0.000",  "0", "39900",  "-389.268", "39510.732", "1200", "38310.732", "0",      "0"}},
    {"ZeroLengthBetweenMarks",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.la = 177.0; },
     {"7.51", "8.02", "8.61",   "1.1", "", "", "", "", "", "",     "", "", "",         "",
      "",     "",     "-2.500", "",    "", "", "", "", "", "1200", "", "", "-0.038197"}},
    {"ZeroLbp",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { job.lbp = 0.0; },
     {"7.51", "8.02",   "8.61", "1.1", "0.4125", "7.9225", "-0.6875", "7.9225", "0",    "", "", "7.9225",   "", "", "",
      "",     "-2.500", "",     "",    "",       "",       "",        "",       "1200", "", "", "-0.038197"}},
    {"NoDeductibleRows",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.totalDeductions = std::nullopt; },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-389.985", "39583.434", "",       "",          "0.0496", "-0.038197"}},
    {"ZeroDeductions",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.totalDeductions = 0.0; },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-389.985", "39583.434", "0",      "39583.434", "0.0496", "-0.038197"}},
    {"NoTpc",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.tpc = std::nullopt; },
     {"7.51",    "8.02",   "8.61",   "1.1",    "-0.0192", "7.4908", "0.0320", "8.642",  "1.1512",
      "-0.0032", "8.0168", "8.0664", "8.0416", "8.0292",  "8.0092", "",       "-2.500", "",
      "7.363",   "",       "",       "",       "",        "1200",   "",       "0.0496", "-0.038197"}},
    {"NoNearestTableDraught",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.nearDraft = std::nullopt; },
     {"7.51",    "8.02",    "8.61",   "1.1",    "-0.0192", "7.4908", "0.0320", "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664", "8.0416", "8.0292",  "8.0092", "",       "-2.500", "-79.944",
      "7.363",   "-72.581", "",       "",       "",        "1200",   "",       "0.0496", "-0.038197"}},
    {"MissingForwardStarboardDraught",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { in.draftFwdS = std::nullopt; },
     {"", "8.02", "8.61",   "", "", "", "", "", "", "",     "", "", "",         "",
      "", "",     "-2.500", "", "", "", "", "", "", "1200", "", "", "-0.038197"}},
    {"ListToPort",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // The midships mean stays 8.02, so nothing but the list angle changes. It is positive with
       // the port side deeper.
       in.draftMidP = 8.03;
       in.draftMidS = 8.01;
     },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-389.985", "39583.434", "1200",   "38383.434", "0.0496", "0.038197"}},
    {"NoBreadth",
     [](DsSurveyInputs& in, DsJobCalcParams& job) { job.breadth = std::nullopt; },
     {"7.51",    "8.02",    "8.61",      "1.1",      "-0.0192",   "7.4908", "0.0320",    "8.642",  "1.1512",
      "-0.0032", "8.0168",  "8.0664",    "8.0416",   "8.0292",    "8.0092", "40046.000", "-2.500", "-79.944",
      "7.363",   "-72.581", "39973.419", "-389.985", "39583.434", "1200",   "38383.434", "0.0496", ""}},
    {"HalfAtStemCorrection",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // Chosen so that the forward correction falls exactly on a half: 0.09 x -4.3 / 172 =
       // -0.00225, which must round away from zero to -0.0023. The difference 8.09 - 8.0 has no
       // exact binary form, so plain rounding could land on either side.
       in.draftFwdP = in.draftFwdS = 8.0;
       in.draftAftP = in.draftAftS = 8.09;
       in.draftMidP = in.draftMidS = 8.05;
       in.lf = -4.3;
       in.la = 3.7;
       in.lm = 0.0;
     },
     {"8",      "8.05",   "8.09",      "0.09",     "-0.0023",   "7.9977", "0.0019",    "8.0919",  "0.0942",
      "0.0000", "8.05",   "8.0448",    "8.0474",   "8.0487",    "8.0287", "40143.500", "-2.500",  "-6.542",
      "0.049",  "-6.493", "40137.007", "-391.581", "39745.426", "1200",   "38545.426", "-0.0052", "0"}},
    {"HalfAtSternCorrection",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // The counterpart at the stern: 0.11 x 4.3 / 172 = 0.00275 must become 0.0028. The marks
       // again give a length of 172.
       in.draftFwdP = in.draftFwdS = 8.0;
       in.draftAftP = in.draftAftS = 8.11;
       in.draftMidP = in.draftMidS = 8.05;
       in.lf = -3.7;
       in.la = 4.3;
       in.lm = 0.0;
     },
     {"8",      "8.05",   "8.11",      "0.11",     "-0.0024",   "7.9976", "0.0028",    "8.1128", "0.1152",
      "0.0000", "8.05",   "8.0552",    "8.0526",   "8.0513",    "8.0313", "40156.500", "-2.500", "-8.000",
      "0.074",  "-7.926", "40148.574", "-391.693", "39756.881", "1200",   "38556.881", "0.0052", "0"}},
    {"HalfAtDisplacement",
     [](DsSurveyInputs& in, DsJobCalcParams& job) {
       // The keel plate is dropped so that the draught stays 8.0001. The displacement is then
       // 40000 + 0.0001 x 100 x 40.15 = 40000.4015, a half at three decimals that must become
       // 40000.402.
       in.draftFwdP = in.draftFwdS = in.draftMidP = in.draftMidS = in.draftAftP = in.draftAftS = 8.0001;
       in.tpc = 40.15;
       job.keelPlate = std::nullopt;
     },
     {"8.0001", "8.0001", "8.0001",    "0",        "0.0000",    "8.0001", "0.0000",    "8.0001", "0",
      "0.0000", "8.0001", "8.0001",    "8.0001",   "8.0001",    "8.0001", "40000.402", "-2.500", "0.000",
      "0.000",  "0",      "40000.402", "-390.248", "39610.154", "1200",   "38410.154", "0",      "0"}},
};

// The row names become part of the test names, so they must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SurveyCalculationTest, ::testing::ValuesIn(kSurveyCases),
                         [](const ::testing::TestParamInfo<SurveyCase>& info) { return std::string(info.param.name); });

TEST(SurveyCalculation, TrimFactorLcfRoundsTheForwardShareFirst) {
  // 181 / 2 - r3(0.4865 / 1.0 x 181) = 90.5 - r3(88.0565) = 90.5 - 88.057 = 2.443;
  // without the inner rounding the same factors would give 2.444.
  DsSurveyInputs in = exampleSurvey();
  in.lcfMode = DsLcfMode::trimFactors;
  in.trimFactorFwd = 0.4865;
  in.trimFactorAft = 0.5135;
  DsJobCalcParams job = exampleJob();
  job.lbp = 181.0;
  // Comparing the optional directly with a number also fails when the LCF is none, so no separate
  // check for a value is needed.
  EXPECT_EQ(DsCalculationEngine::computeSurvey(in, job).lcf, 2.443);

  // With these factors the inner product 86.4 needs no rounding, so the result is 90 - 86.4 = 3.6.
  job.lbp = 180.0;
  in.trimFactorFwd = 0.48;
  in.trimFactorAft = 0.52;
  EXPECT_EQ(DsCalculationEngine::computeSurvey(in, job).lcf, 3.6);

  // One factor alone is not completed from the other, although the pair here adds up to 1.
  in.trimFactorAft = std::nullopt;
  EXPECT_FALSE(DsCalculationEngine::computeSurvey(in, job).lcf);
}

// Blank input must stay blank and not turn into zeros. The table density that is assumed when none
// is given must not produce a figure by itself either.
TEST(SurveyCalculation, NothingEnteredGivesNoFigures) {
  const DsSurveyResult r = DsCalculationEngine::computeSurvey(DsSurveyInputs{}, DsJobCalcParams{});
  for (const FieldInfo& f : kFields) EXPECT_FALSE((r.*f.field).has_value()) << f.name;
}

struct RoundCase {
  // Decimal places to keep. Negative counts round to the left of the point: -1 takes 15 to 20, and
  // -2 takes -149 to -100.
  int digits;
  double value;
  double rounded;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
  *os << "excelRound(" << c.digits << ", " << doubleText(c.value) << ")";
}

class ExcelRoundTest : public ::testing::TestWithParam<RoundCase> {};

// The result is compared with the exact double of the expected decimal, without a margin, as the
// rounded survey figures are.
TEST_P(ExcelRoundTest, HalfAwayFromZeroWithTolerance) {
  const RoundCase& c = GetParam();
  const double r = DsCalculationEngine::excelRound(c.digits, c.value);
  EXPECT_EQ(r, c.rounded) << doubleText(c.value) << " at " << c.digits;
  // Needed besides the comparison above, since -0.0 == 0.0 holds. Rounding -0.00001 at three
  // digits must keep the minus sign.
  EXPECT_EQ(std::signbit(r), std::signbit(c.value)) << doubleText(c.value);
}

// No name function is given here, so GoogleTest names these cases by index, and inserting one in
// the middle renumbers those after it. Values just under a half stand beside exact halves to hold
// the tolerance from both sides.
INSTANTIATE_TEST_SUITE_P(Cases, ExcelRoundTest,
                         ::testing::Values(RoundCase{4, 0.00005, 0.0001}, RoundCase{4, -0.00005, -0.0001},
                                           RoundCase{3, 1.2344999, 1.234}, RoundCase{3, 2.0005, 2.001},
                                           RoundCase{3, -2.0005, -2.001},
                                           // The double of 1.005 lies below the half; the tolerance still rounds it up.
                                           RoundCase{2, 1.005, 1.01},
                                           // 40000.4015 is stored as 40000.40149999999994 ...
                                           RoundCase{3, 40000.4015, 40000.402},
                                           // ... but 40000.4005 as 40000.400499999996: beyond the tolerance,
                                           // still a half as written.
                                           RoundCase{3, 40000.4005, 40000.401}, RoundCase{3, -40000.4005, -40000.401},
                                           RoundCase{4, 12345.67895, 12345.679}, RoundCase{3, 40000.4004999, 40000.4},
                                           // A fraction from 0.499999999 on is a half; below it is not.
                                           RoundCase{3, 1.2344999999995, 1.235}, RoundCase{3, 1.2344999995, 1.234},
                                           RoundCase{0, 2.5, 3.0}, RoundCase{0, -2.5, -3.0}, RoundCase{3, 0.0, 0.0},
                                           RoundCase{3, -0.00001, -0.0}, RoundCase{-1, 15.0, 20.0},
                                           RoundCase{-2, -149.0, -100.0}));

}  // namespace
