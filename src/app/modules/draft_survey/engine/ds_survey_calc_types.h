#pragma once
// Inputs and results of one survey's calculation. Every value is optional:
// none means "not entered" in an input and "cannot be worked out" in a result.
// Lengths and draughts in metres, weights in metric tonnes, densities in t/m3.
//
// Signs: trim is aft minus forward (positive by the stern); the LCF is measured
// from midships, positive aft; a mark distance is negative when the marks lie
// aft of their perpendicular (midships marks: aft of midships); the list is
// positive to port; hog or sag is positive for hog.

#include "modules/draft_survey/engine/ds_lcf_mode.h"

#include <optional>

namespace tw {

struct DsSurveyInputs {
  std::optional<double> draftFwdP;
  std::optional<double> draftFwdS;
  std::optional<double> draftMidP;
  std::optional<double> draftMidS;
  std::optional<double> draftAftP;
  std::optional<double> draftAftS;
  std::optional<double> nearDraft;         // the hydrostatic table's draught nearest to the survey's
  std::optional<double> nearDisplacement;  // displacement tabulated at nearDraft
  std::optional<double> tpc;               // tonnes per centimetre immersion at nearDraft
  std::optional<DsLcfMode> lcfMode;
  std::optional<double> lcfValue;  // as the ship's book states it, per lcfMode
  std::optional<double> trimFactorFwd;
  std::optional<double> trimFactorAft;
  std::optional<double> mtcPlus;          // MTC at 0.5 m above the draught
  std::optional<double> mtcMinus;         // MTC at 0.5 m below the draught
  std::optional<double> densityObserved;  // dock water
  std::optional<double> totalDeductions;  // none when the survey has no deductible rows
  std::optional<double> lf;               // this survey's mark distances; none takes the job's
  std::optional<double> la;
  std::optional<double> lm;
};

// The job's ship data, from its calculation data row (all none without one).
struct DsJobCalcParams {
  std::optional<double> lbp;
  std::optional<double> breadth;
  std::optional<double> lf;
  std::optional<double> la;
  std::optional<double> lm;
  std::optional<double> keelPlate;
  std::optional<double> tableDensity;  // density the hydrostatic tables are made for; none reads 1.025
};

struct DsSurveyResult {
  std::optional<double> forwardMean;
  std::optional<double> midshipsMean;
  std::optional<double> aftMean;
  std::optional<double> apparentTrim;
  std::optional<double> forwardCorrection;
  std::optional<double> correctedForwardMean;
  std::optional<double> aftCorrection;
  std::optional<double> correctedAftMean;
  std::optional<double> trueTrim;
  std::optional<double> midshipsCorrection;
  std::optional<double> correctedMidshipsMean;
  std::optional<double> foreAftMean;
  std::optional<double> meanOfMeans;
  std::optional<double> quarterMean;
  std::optional<double> hydrostaticDraft;  // quarter mean less the keel plate
  std::optional<double> displacement;      // at the hydrostatic draught
  std::optional<double> lcf;               // from midships, positive aft
  std::optional<double> firstTrimCorrection;
  std::optional<double> secondTrimCorrection;
  std::optional<double> totalTrimCorrection;
  std::optional<double> displacementCorrectedForTrim;
  std::optional<double> densityCorrection;
  std::optional<double> displacementCorrectedForDensity;
  std::optional<double> totalDeductions;
  std::optional<double> netDisplacement;
  std::optional<double> hogSag;     // positive: hog
  std::optional<double> listAngle;  // degrees, positive: to port
};

}  // namespace tw
