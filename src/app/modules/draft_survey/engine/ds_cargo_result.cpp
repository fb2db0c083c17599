#include "modules/draft_survey/engine/ds_cargo_result.h"

namespace tw {

std::optional<std::string> DsCargoResult::previousLabelFor(std::string_view label) const {
  for (const DsLeg& leg : legs) {
    if (leg.toLabel == label) return leg.fromLabel;
  }
  return std::nullopt;
}

std::pair<std::optional<double>, std::optional<double>> DsCargoResult::progressTo(std::string_view label) const {
  std::optional<double> toDate = 0.0;
  for (const DsLeg& leg : legs) {
    if (toDate && leg.figure) {
      *toDate += *leg.figure;
    } else {
      toDate.reset();
    }
    if (leg.toLabel == label) return {leg.figure, toDate};
  }
  return {std::nullopt, std::nullopt};
}

}  // namespace tw
