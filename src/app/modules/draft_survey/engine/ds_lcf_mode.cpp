#include "modules/draft_survey/engine/ds_lcf_mode.h"

namespace tw {

std::string_view DsLcfMode::code() const noexcept {
  switch (value_) {
    case midships: return "midships";
    case app: return "app";
    case trimFactors: return "trim_factors";
  }
  return "midships";
}

std::optional<DsLcfMode> DsLcfMode::fromDb(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  for (DsLcfMode mode : all()) {
    if (mode.code() == *text) return mode;
  }
  return std::nullopt;
}

const std::array<DsLcfMode, 3>& DsLcfMode::all() {
  static const std::array<DsLcfMode, 3> values{midships, app, trimFactors};
  return values;
}

}  // namespace tw
