#pragma once
// The stowage module's arithmetic over holds and cells, in the stored units:
// tonnes, cubic metres, and cubic metres per tonne for stowage factors. Pure
// functions without state; a case without an answer gives none.

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tw {

// Cubic feet in one cubic metre: the one conversion between the job's units.
inline constexpr double kCubicFeetPerCubicMetre = 35.3146667;

// Tonnages are typed and printed with 3 decimals; the contract band is decided
// on the figures at that precision, so an exact total is within its band.
inline constexpr int kStowTonnageDecimals = 3;

// Fill percentages print with one decimal, yet a hold a hair over its capacity
// is overstowed (100.04% prints "100.0% OVERSTOW"): the fill is compared with
// 100 at a millionth of a percent, far below the print and far above the
// rounding noise of the sums.
inline constexpr int kStowFillCompareDecimals = 6;

// A stowage factor in cubic feet per tonne as cubic metres per tonne.
double sfCuftToM3(double sfCuftPerMt);

struct StowHoldInput {
  long long holdId = 0;
  std::optional<double> capacityM3;
};

struct StowCellInput {
  long long holdId = 0;
  long long gradeId = 0;
  std::optional<double> tonnageMt;
};

struct StowSweepRow {
  double sfM3PerMt = 0;
  double maxCargoMt = 0;
  friend bool operator==(const StowSweepRow&, const StowSweepRow&) = default;
};

struct StowContractCheck {
  double actualMt = 0;
  double contractMt = 0;
  double minMt = 0;
  double maxMt = 0;
  double deltaMt = 0;  // actual - contract: negative when short
  bool within = false;
};

class StowageEngine {
 public:
  // Sums of the present tonnages (zero included); an empty list gives 0.
  static double holdTotalMt(const std::vector<StowCellInput>& cells, long long holdId);
  static double gradeTotalMt(const std::vector<StowCellInput>& cells, long long gradeId);
  static double grandTotalMt(const std::vector<StowCellInput>& cells);

  // The tonnes the holds with a positive capacity take at the factor; none for
  // a factor that is none or not above 0, or when no hold has a capacity.
  static std::optional<double> maxCargoTotal(const std::vector<StowHoldInput>& holds, std::optional<double> sfM3PerMt);

  // maxCargoTotal from `from` to `to` by repeated addition of `step`, the end
  // widened by 1e-9 x step so that an end reached by the additions is kept.
  // Factors without a result are left out. Gives nothing for a step not above
  // 0, from above to, a value that is not finite, or holds without a positive
  // capacity; stops once a step no longer changes the factor, and after
  // rowLimit rows when one is given.
  static std::vector<StowSweepRow> sfSweep(const std::vector<StowHoldInput>& holds, double from, double step, double to,
                                           std::optional<std::size_t> rowLimit = std::nullopt);

  // The total against the contract and its tolerance (percent either side,
  // none as 0), bounds inclusive at kStowTonnageDecimals; none when the
  // contract is none or not above 0.
  static std::optional<StowContractCheck> contractCheck(std::optional<double> contractMt,
                                                        std::optional<double> tolerancePct, double actualMt);

  // Summed capacity over summed tonnage of the loaded holds; none when a
  // loaded hold has no positive capacity or nothing is loaded.
  static std::optional<double> meanSf(const std::vector<StowHoldInput>& holds, const std::vector<StowCellInput>& cells);

  // The planned parcels' volume (tonnage x assumed factor) as a percentage of
  // the hold's capacity; none without a positive capacity or when a loaded
  // cell's grade has no positive factor. Over 100 means overstow.
  static std::optional<double> holdPlanFillPct(const std::unordered_map<long long, std::optional<double>>& sfByGradeId,
                                               std::optional<double> capacityM3,
                                               const std::vector<StowCellInput>& holdCells);

  // Whether a plan fill marks its hold as overstowed: above 100 at
  // kStowFillCompareDecimals, so an exactly full hold carries no mark.
  static bool isOverstow(double fillPct);
};

}  // namespace tw
