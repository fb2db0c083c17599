#include "modules/stowage/engine/stowage_engine.h"

#include "core/utils/number_text.h"

#include <cmath>

namespace tw {
namespace {

bool positive(std::optional<double> value) { return value && *value > 0; }

}  // namespace

double sfCuftToM3(double sfCuftPerMt) { return sfCuftPerMt / kCubicFeetPerCubicMetre; }

double StowageEngine::holdTotalMt(const std::vector<StowCellInput>& cells, long long holdId) {
  double total = 0;
  for (const StowCellInput& cell : cells) {
    if (cell.holdId == holdId && cell.tonnageMt) total += *cell.tonnageMt;
  }
  return total;
}

double StowageEngine::gradeTotalMt(const std::vector<StowCellInput>& cells, long long gradeId) {
  double total = 0;
  for (const StowCellInput& cell : cells) {
    if (cell.gradeId == gradeId && cell.tonnageMt) total += *cell.tonnageMt;
  }
  return total;
}

double StowageEngine::grandTotalMt(const std::vector<StowCellInput>& cells) {
  double total = 0;
  for (const StowCellInput& cell : cells) {
    if (cell.tonnageMt) total += *cell.tonnageMt;
  }
  return total;
}

std::optional<double> StowageEngine::maxCargoTotal(const std::vector<StowHoldInput>& holds,
                                                   std::optional<double> sfM3PerMt) {
  if (!positive(sfM3PerMt)) return std::nullopt;
  std::optional<double> total;
  for (const StowHoldInput& hold : holds) {
    if (positive(hold.capacityM3)) total = total.value_or(0) + *hold.capacityM3 / *sfM3PerMt;
  }
  return total;
}

std::vector<StowSweepRow> StowageEngine::sfSweep(const std::vector<StowHoldInput>& holds, double from, double step,
                                                 double to, std::optional<std::size_t> rowLimit) {
  std::vector<StowSweepRow> rows;
  if (!std::isfinite(from) || !std::isfinite(step) || !std::isfinite(to)) return rows;
  if (step <= 0 || from > to) return rows;
  bool anyCapacity = false;
  for (const StowHoldInput& hold : holds) anyCapacity = anyCapacity || positive(hold.capacityM3);
  if (!anyCapacity || rowLimit == std::size_t{0}) return rows;

  const double end = to + step * 1e-9;
  double sf = from;
  // Factors up to 0 give no row: start at the first positive one rather than
  // walking there one step at a time.
  if (sf <= 0) {
    sf = from + (std::floor(-from / step) + 1) * step;
    if (!std::isfinite(sf)) return rows;
  }
  while (sf <= end) {
    if (const auto max = maxCargoTotal(holds, sf)) {
      rows.push_back({sf, *max});
      if (rowLimit && rows.size() >= *rowLimit) break;
    }
    const double next = sf + step;
    if (next == sf || !std::isfinite(next)) break;
    sf = next;
  }
  return rows;
}

std::optional<StowContractCheck> StowageEngine::contractCheck(std::optional<double> contractMt,
                                                              std::optional<double> tolerancePct, double actualMt) {
  if (!positive(contractMt)) return std::nullopt;
  const double contract = *contractMt;
  const double tolerance = tolerancePct.value_or(0);
  StowContractCheck check;
  check.actualMt = actualMt;
  check.contractMt = contract;
  check.minMt = contract * (1 - tolerance / 100);
  check.maxMt = contract * (1 + tolerance / 100);
  check.deltaMt = actualMt - contract;
  check.within = compareDecimals(actualMt, check.minMt, kStowTonnageDecimals) >= 0 &&
                 compareDecimals(actualMt, check.maxMt, kStowTonnageDecimals) <= 0;
  return check;
}

std::optional<double> StowageEngine::meanSf(const std::vector<StowHoldInput>& holds,
                                            const std::vector<StowCellInput>& cells) {
  double capacity = 0;
  double tonnage = 0;
  for (const StowHoldInput& hold : holds) {
    const double loaded = holdTotalMt(cells, hold.holdId);
    if (loaded <= 0) continue;
    if (!positive(hold.capacityM3)) return std::nullopt;
    capacity += *hold.capacityM3;
    tonnage += loaded;
  }
  if (tonnage > 0) return capacity / tonnage;
  return std::nullopt;
}

std::optional<double> StowageEngine::holdPlanFillPct(
    const std::unordered_map<long long, std::optional<double>>& sfByGradeId, std::optional<double> capacityM3,
    const std::vector<StowCellInput>& holdCells) {
  if (!positive(capacityM3)) return std::nullopt;
  double volume = 0;
  for (const StowCellInput& cell : holdCells) {
    if (!positive(cell.tonnageMt)) continue;
    const auto sf = sfByGradeId.find(cell.gradeId);
    if (sf == sfByGradeId.end() || !positive(sf->second)) return std::nullopt;
    volume += *cell.tonnageMt * *sf->second;
  }
  return volume / *capacityM3 * 100;
}

bool StowageEngine::isOverstow(double fillPct) { return compareDecimals(fillPct, 100, kStowFillCompareDecimals) > 0; }

}  // namespace tw
