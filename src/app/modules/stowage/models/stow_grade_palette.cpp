#include "modules/stowage/models/stow_grade_palette.h"

#include <algorithm>

namespace tw {

std::uint32_t nextStowGradeColour(const std::vector<std::uint32_t>& usedColours) {
  for (const std::uint32_t colour : kStowGradePalette) {
    if (std::find(usedColours.begin(), usedColours.end(), colour) == usedColours.end()) return colour;
  }
  return kStowGradePalette[usedColours.size() % kStowGradePalette.size()];
}

}  // namespace tw
