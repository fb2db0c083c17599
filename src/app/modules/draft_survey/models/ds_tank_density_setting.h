#pragma once
// How a survey's ballast densities are entered (a `ds_tank_density_settings`
// row as read).

#include "modules/draft_survey/models/ds_enums.h"

#include <optional>

namespace tw {

struct DsTankDensitySetting {
  DsTankDensityMode mode = DsTankDensityMode::individual;
  std::optional<double> commonDensity;  // t/m3
};

}  // namespace tw
