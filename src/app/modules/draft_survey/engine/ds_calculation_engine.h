#pragma once
// The draft survey arithmetic: one survey's net displacement, a job's cargo
// over its surveys, and reading a tank table between rows and trim columns.
// Pure and stateless; safe on any thread. Nothing throws: a missing or unusable
// value leaves every result that depends on it as none.

#include "modules/draft_survey/engine/ds_cargo_result.h"
#include "modules/draft_survey/engine/ds_survey_calc_types.h"

#include <optional>
#include <vector>

namespace tw {

class DsCalculationEngine {
 public:
  DsCalculationEngine() = delete;

  static DsSurveyResult computeSurvey(const DsSurveyInputs& inputs, const DsJobCalcParams& job);

  static DsCargoResult computeJob(std::optional<double> blQuantity, std::optional<double> declaredConstant,
                                  bool loading, std::optional<double> lightship,
                                  const std::vector<DsJobSurveyNet>& surveys);

  // A value between the two table rows around the sounding, across the two
  // trim columns around the trim when everything for that is given, else from
  // the lower trim column alone. Serves volumes and sounding corrections alike.
  static std::optional<double> interpolateTankVolume(
      std::optional<double> sounding, std::optional<double> tableDivision, std::optional<double> lowerTrim,
      std::optional<double> upperTrim, std::optional<double> trim, std::optional<double> upperRowLowerTrim,
      std::optional<double> upperRowUpperTrim, std::optional<double> lowerRowLowerTrim,
      std::optional<double> lowerRowUpperTrim);

  // Half away from zero, where a fraction of 0.499999999 or more counts as a
  // half: this absorbs the binary error of decimal fractions, so 2.0005 gives
  // 2.001 at 3 digits although its double lies just below 2.0005. The sign
  // bit of the value is kept (-0.00001 gives -0.0 at 3 digits).
  static double excelRound(int digits, double value);

 private:
  using Real = std::optional<double>;

  static Real stemCorrection(Real lf, Real apparentTrim, Real lengthBetweenMarks);
  static Real sternCorrection(Real la, Real apparentTrim, Real lengthBetweenMarks);
  static Real midshipsCorrection(Real lm, Real trueTrim, Real lbp);
  static Real foreAftMean(Real correctedForward, Real correctedAft);
  static Real quarterMean(Real meanOfMeans, Real correctedMidships);
  static Real displacementAtDraft(Real hydrostaticDraft, Real nearDraft, Real nearDisplacement, Real tpc);
  static Real deriveLcf(std::optional<DsLcfMode> mode, Real lcfValue, Real trimFactorFwd, Real trimFactorAft, Real lbp);
  static Real firstTrimCorrection(Real trueTrim, Real tpc, Real lcf, Real lbp);
  static Real secondTrimCorrection(Real trueTrim, Real mtcPlus, Real mtcMinus, Real lbp);
  static Real densityCorrectedDisplacement(Real displacementCorrectedForTrim, double tableDensity,
                                           Real observedDensity);
  static Real listAngle(Real midshipsPort, Real midshipsStarboard, Real breadth);
};

}  // namespace tw
