#include "modules/tools/stowage_factors/stowage_units.h"

#include "core/utils/number_text.h"

namespace tw::stowage_factors {

double stowageCubicFeet(double m3PerTonne, bool perLongTon) {
  double feet = m3PerTonne * kCubicFeetPerCubicMetre;
  if (perLongTon) feet *= kTonnesPerLongTon;
  return roundHalfAwayFromZero(feet * 10, 0) / 10;
}

double stowageDensity(double m3PerTonne) { return roundHalfAwayFromZero(100 / m3PerTonne, 0) / 100; }

}  // namespace tw::stowage_factors
