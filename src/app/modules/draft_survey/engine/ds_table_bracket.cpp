#include "modules/draft_survey/engine/ds_table_bracket.h"

#include <cmath>

namespace tw {

std::optional<std::pair<double, double>> dsTableBracket(std::optional<double> value, std::optional<double> step) {
  if (!value || !step || !(*step > 0)) return std::nullopt;
  const double k = std::floor(*value / *step + 1e-9);
  const double lower = k * *step;
  return std::pair{lower, lower + *step};
}

}  // namespace tw
