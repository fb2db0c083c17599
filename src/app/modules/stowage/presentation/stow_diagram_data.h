#pragma once
// What the ship-profile diagram shows: per hold its number, total and coloured
// layers (bottom first), and a legend of the grades that appear. Built from
// the rows of one dataset; the grid, the planner and the documents share it.

#include "modules/stowage/models/stow_entry.h"
#include "modules/stowage/models/stow_grade.h"
#include "modules/stowage/models/stow_hold.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tw {

struct StowDiagramLayer {
  QString gradeName;
  std::uint32_t colour = 0;  // ARGB
  double tonnageMt = 0;
  double fraction = 0;  // share of the hold's total, 0 to 1
};

struct StowDiagramHold {
  long long holdNo = 0;
  double totalMt = 0;
  std::vector<StowDiagramLayer> layers;  // bottom first
};

struct StowDiagramLegendEntry {
  QString name;
  std::uint32_t colour = 0;
};

struct StowDiagramData {
  std::vector<StowDiagramHold> holds;  // in drawing order
  std::vector<StowDiagramLegendEntry> legend;

  // entries: one dataset's entries; grades and holds in their stored order.
  // Cells without a positive tonnage are left out; an entry of a grade not in
  // `grades` draws no layer but its tonnage stays in the hold's total; the
  // legend lists the grades that drew a layer, in grade order.
  static StowDiagramData build(const std::vector<StowEntry>& entries, const std::vector<StowGrade>& grades,
                               const std::vector<StowHold>& holds);
};

}  // namespace tw
