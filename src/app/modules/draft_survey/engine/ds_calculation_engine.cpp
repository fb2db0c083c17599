#include "modules/draft_survey/engine/ds_calculation_engine.h"

#include "modules/draft_survey/engine/ds_table_bracket.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>

namespace tw {
namespace {

using Real = std::optional<double>;

constexpr double kDefaultTableDensity = 1.025;

// Rounded to 4 decimals: draught corrections and the means built from them.
Real r4(Real x) { return x ? Real(DsCalculationEngine::excelRound(4, *x)) : std::nullopt; }
// Rounded to 3 decimals: displacements, trim corrections and the LCF.
Real r3(Real x) { return x ? Real(DsCalculationEngine::excelRound(3, *x)) : std::nullopt; }

Real sum(Real a, Real b) { return a && b ? Real(*a + *b) : std::nullopt; }
Real difference(Real a, Real b) { return a && b ? Real(*a - *b) : std::nullopt; }
Real mean(Real a, Real b) { return a && b ? Real((*a + *b) / 2) : std::nullopt; }

// Deviation of a figure from its reference in percent; none against 0.
Real percentOf(Real figure, Real reference) {
  if (!figure || !reference || *reference == 0) return std::nullopt;
  return (*figure - *reference) / *reference * 100;
}

}  // namespace

// The tolerance absorbs representation errors only while numbers are small:
// at displacement sizes a decimal half such as 40000.4005 is stored about
// 4e-9 units below it, under the tolerance. A value whose shortest decimal
// form ends in a 5 just after the kept digits is a half as written, and
// rounds up like one.
static bool endsInDecimalHalf(double magnitude, int digits) {
  if (digits < 0 || !std::isfinite(magnitude)) return false;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed);
  const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  const auto point = text.find('.');
  if (point == std::string_view::npos) return false;
  return text.size() - point - 1 == static_cast<size_t>(digits) + 1 && text.back() == '5';
}

double DsCalculationEngine::excelRound(int digits, double value) {
  double factor = 1;
  if (digits >= 0) {
    for (int i = 0; i < digits; ++i) factor *= 10;
  } else {
    factor = std::pow(10.0, digits);
  }
  const double a = std::fabs(value);
  const double s = a * factor;
  double t = std::trunc(s);
  if (s - t >= 0.499999999 || endsInDecimalHalf(a, digits)) t += 1;
  const double rounded = t / factor;
  return std::signbit(value) ? -rounded : rounded;
}

Real DsCalculationEngine::stemCorrection(Real lf, Real apparentTrim, Real lengthBetweenMarks) {
  if (!lf || !apparentTrim || !lengthBetweenMarks || *lengthBetweenMarks == 0) return std::nullopt;
  return r4(*lf * *apparentTrim / *lengthBetweenMarks);
}

Real DsCalculationEngine::sternCorrection(Real la, Real apparentTrim, Real lengthBetweenMarks) {
  if (!la || !apparentTrim || !lengthBetweenMarks || *lengthBetweenMarks == 0) return std::nullopt;
  return r4(*la * *apparentTrim / *lengthBetweenMarks);
}

Real DsCalculationEngine::midshipsCorrection(Real lm, Real trueTrim, Real lbp) {
  if (!lm || !trueTrim || !lbp || *lbp == 0) return std::nullopt;
  return r4(*lm * *trueTrim / *lbp);
}

Real DsCalculationEngine::foreAftMean(Real correctedForward, Real correctedAft) {
  return r4(mean(correctedForward, correctedAft));
}

Real DsCalculationEngine::quarterMean(Real meanOfMeans, Real correctedMidships) {
  return r4(mean(meanOfMeans, correctedMidships));
}

Real DsCalculationEngine::displacementAtDraft(Real hydrostaticDraft, Real nearDraft, Real nearDisplacement, Real tpc) {
  if (!hydrostaticDraft || !nearDraft || !nearDisplacement || !tpc) return std::nullopt;
  return r3((*hydrostaticDraft - *nearDraft) * 100 * *tpc + *nearDisplacement);
}

// The LCF from midships, positive aft. The trim-factor form rounds the
// forward factor's share of the LBP before taking it from half the LBP; a test
// pins that form, inner rounding included.
Real DsCalculationEngine::deriveLcf(std::optional<DsLcfMode> mode, Real lcfValue, Real trimFactorFwd,
                                    Real trimFactorAft, Real lbp) {
  if (!mode) return std::nullopt;
  switch (*mode) {
    case DsLcfMode::midships: return r3(lcfValue);
    case DsLcfMode::app:
      if (!lbp || !lcfValue) return std::nullopt;
      return r3(*lbp / 2 - *lcfValue);
    case DsLcfMode::trimFactors: {
      if (!trimFactorFwd || !trimFactorAft || !lbp) return std::nullopt;
      const double s = *trimFactorAft + *trimFactorFwd;
      if (s == 0) return std::nullopt;
      return r3(*lbp / 2 - excelRound(3, *trimFactorFwd / s * *lbp));
    }
  }
  return std::nullopt;
}

Real DsCalculationEngine::firstTrimCorrection(Real trueTrim, Real tpc, Real lcf, Real lbp) {
  if (!trueTrim || !tpc || !lcf || !lbp || *lbp == 0) return std::nullopt;
  return r3(*trueTrim * 100 * *tpc * *lcf / *lbp);
}

Real DsCalculationEngine::secondTrimCorrection(Real trueTrim, Real mtcPlus, Real mtcMinus, Real lbp) {
  if (!trueTrim || !mtcPlus || !mtcMinus || !lbp || *lbp == 0) return std::nullopt;
  return r3(*trueTrim * *trueTrim * (*mtcPlus - *mtcMinus) * 50 / *lbp);
}

Real DsCalculationEngine::densityCorrectedDisplacement(Real displacementCorrectedForTrim, double tableDensity,
                                                       Real observedDensity) {
  if (!displacementCorrectedForTrim || !observedDensity || tableDensity == 0) return std::nullopt;
  return r3(*displacementCorrectedForTrim / tableDensity * *observedDensity);
}

Real DsCalculationEngine::listAngle(Real midshipsPort, Real midshipsStarboard, Real breadth) {
  if (!midshipsPort || !midshipsStarboard || !breadth || *breadth == 0) return std::nullopt;
  return std::atan((*midshipsPort - *midshipsStarboard) / *breadth) * 180 / std::numbers::pi;
}

DsSurveyResult DsCalculationEngine::computeSurvey(const DsSurveyInputs& in, const DsJobCalcParams& job) {
  const double tableDensity = job.tableDensity.value_or(kDefaultTableDensity);
  const double keelPlate = job.keelPlate.value_or(0.0);
  const Real lf = in.lf ? in.lf : job.lf;
  const Real la = in.la ? in.la : job.la;
  const Real lm = in.lm ? in.lm : job.lm;

  DsSurveyResult r;
  r.forwardMean = mean(in.draftFwdP, in.draftFwdS);
  r.midshipsMean = mean(in.draftMidP, in.draftMidS);
  r.aftMean = mean(in.draftAftP, in.draftAftS);
  r.apparentTrim = difference(r.aftMean, r.forwardMean);

  // Length between the forward and aft marks.
  const Real lbm = job.lbp && lf && la ? Real(*job.lbp + *lf - *la) : std::nullopt;

  r.forwardCorrection = stemCorrection(lf, r.apparentTrim, lbm);
  r.correctedForwardMean = sum(r.forwardMean, r.forwardCorrection);
  r.aftCorrection = sternCorrection(la, r.apparentTrim, lbm);
  r.correctedAftMean = sum(r.aftMean, r.aftCorrection);
  r.trueTrim = difference(r.correctedAftMean, r.correctedForwardMean);
  r.midshipsCorrection = midshipsCorrection(lm, r.trueTrim, job.lbp);
  r.correctedMidshipsMean = sum(r.midshipsMean, r.midshipsCorrection);

  r.foreAftMean = foreAftMean(r.correctedForwardMean, r.correctedAftMean);
  r.meanOfMeans = mean(r.foreAftMean, r.correctedMidshipsMean);
  r.quarterMean = quarterMean(r.meanOfMeans, r.correctedMidshipsMean);
  r.hydrostaticDraft = r.quarterMean ? Real(*r.quarterMean - keelPlate) : std::nullopt;

  r.displacement = displacementAtDraft(r.hydrostaticDraft, in.nearDraft, in.nearDisplacement, in.tpc);
  r.lcf = deriveLcf(in.lcfMode, in.lcfValue, in.trimFactorFwd, in.trimFactorAft, job.lbp);
  r.firstTrimCorrection = firstTrimCorrection(r.trueTrim, in.tpc, r.lcf, job.lbp);
  r.secondTrimCorrection = secondTrimCorrection(r.trueTrim, in.mtcPlus, in.mtcMinus, job.lbp);
  r.totalTrimCorrection = sum(r.firstTrimCorrection, r.secondTrimCorrection);
  r.displacementCorrectedForTrim = sum(r.displacement, r.totalTrimCorrection);

  r.displacementCorrectedForDensity =
      densityCorrectedDisplacement(r.displacementCorrectedForTrim, tableDensity, in.densityObserved);
  r.densityCorrection = difference(r.displacementCorrectedForDensity, r.displacementCorrectedForTrim);
  r.totalDeductions = in.totalDeductions;
  r.netDisplacement = difference(r.displacementCorrectedForDensity, in.totalDeductions);

  r.hogSag = difference(r.foreAftMean, r.correctedMidshipsMean);
  r.listAngle = listAngle(in.draftMidP, in.draftMidS, job.breadth);
  return r;
}

DsCargoResult DsCalculationEngine::computeJob(Real blQuantity, Real declaredConstant, bool loading, Real lightship,
                                              const std::vector<DsJobSurveyNet>& surveys) {
  DsCargoResult result;
  result.headlineLabel = loading ? "Cargo Loaded" : "Cargo Discharged";
  result.declaredConstant = declaredConstant;

  for (size_t i = 1; i < surveys.size(); ++i) {
    const DsJobSurveyNet& from = surveys[i - 1];
    const DsJobSurveyNet& to = surveys[i];
    result.legs.push_back(
        {from.label, to.label, loading ? difference(to.net, from.net) : difference(from.net, to.net)});
  }

  const Real firstNet = surveys.empty() ? std::nullopt : surveys.front().net;
  const Real lastNet = surveys.size() >= 2 ? surveys.back().net : std::nullopt;
  // The ship is light before loading and after discharging.
  const Real lightNet = loading ? firstNet : lastNet;

  result.cargo = loading ? difference(lastNet, firstNet) : difference(firstNet, lastNet);
  result.constant = difference(lightNet, lightship);
  if (loading) return result;

  result.indicatedConstant = difference(firstNet, sum(lightship, blQuantity));
  result.estimatedCargoOnBoard = difference(difference(firstNet, lightship), declaredConstant);
  result.estimateDeviationMt = difference(result.estimatedCargoOnBoard, blQuantity);
  result.estimateDeviationPct = percentOf(result.estimatedCargoOnBoard, blQuantity);
  result.cargoDeviationMt = difference(result.cargo, blQuantity);
  result.cargoDeviationPct = percentOf(result.cargo, blQuantity);
  result.constantDeviationMt = difference(result.constant, declaredConstant);
  result.constantDeviationPct = percentOf(result.constant, declaredConstant);
  return result;
}

Real DsCalculationEngine::interpolateTankVolume(Real sounding, Real tableDivision, Real lowerTrim, Real upperTrim,
                                                Real trim, Real upperRowLowerTrim, Real upperRowUpperTrim,
                                                Real lowerRowLowerTrim, Real lowerRowUpperTrim) {
  const auto rows = dsTableBracket(sounding, tableDivision);
  if (!rows) return std::nullopt;
  // A sounding on a row reads that row; the fraction never reaches the next.
  const double f = std::clamp((*sounding - rows->first) / *tableDivision, 0.0, std::nextafter(1.0, 0.0));

  if (trim && lowerTrim && upperTrim && *lowerTrim != *upperTrim && upperRowLowerTrim && upperRowUpperTrim &&
      lowerRowLowerTrim && lowerRowUpperTrim) {
    const double t = (*trim - *lowerTrim) / (*upperTrim - *lowerTrim);
    const double lowerRow = *lowerRowLowerTrim + (*lowerRowUpperTrim - *lowerRowLowerTrim) * t;
    const double upperRow = *upperRowLowerTrim + (*upperRowUpperTrim - *upperRowLowerTrim) * t;
    return lowerRow + (upperRow - lowerRow) * f;
  }
  if (lowerRowLowerTrim && upperRowLowerTrim) {
    return *lowerRowLowerTrim + (*upperRowLowerTrim - *lowerRowLowerTrim) * f;
  }
  return std::nullopt;
}

}  // namespace tw
