#include "modules/tools/engine/cargo_intake_engine.h"

#include "core/utils/number_text.h"

#include <algorithm>
#include <cmath>

namespace tw::cargo_intake {

namespace {

constexpr double kOneFortyEighth = 0.020833333333333332;
constexpr double kSaltWaterDensity = 1.025;
constexpr double kCubicFeetPerCubicMetre = 35.3147;
constexpr double kTonnesPerLongTon = 1.01605;
constexpr double kBrokenStowageWarningPct = 60;
// Limits, drafts and running deductibles are compared at a millionth of a
// tonne or metre: far below any figure typed or shown, far above the rounding
// noise of the sums, so figures that tie in the decimals typed tie here too.
constexpr int kCompareDecimals = 6;

// Deductibles, consumption and broken stowage: absent or non-finite counts as 0.
double num(const std::optional<double>& x) { return x && std::isfinite(*x) ? *x : 0.0; }

double requirePositive(const std::optional<double>& x, const char* field) {
  if (x && std::isfinite(*x) && *x > 0) return *x;
  throw EngineInputError(field, std::string(field) + " must be a positive number.");
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// The trimmed name, or "port N" (N counted from 1) when absent or blank.
std::string portLabel(const std::optional<std::string>& name, std::size_t index) {
  std::string label = name ? trimmed(*name) : std::string();
  return label.empty() ? "port " + std::to_string(index + 1) : label;
}

double deadweightZoneAdjusted(const VesselState& vessel, LoadLineZone zone) {
  const double dwt = requirePositive(vessel.summerDwt, "summerDwt");
  const double ts = requirePositive(vessel.summerDraft, "summerDraft");
  const double tpc = requirePositive(vessel.tpc, "tpc");
  // Salt water TPC: the zone drafts are salt water figures.
  return dwt + (computeZoneDraft(zone, ts) - ts) * 100 * tpc;
}

// Departure port: the first load port, else the first port.
const PortRotationRow* findLoadPort(const std::vector<PortRotationRow>& ports) {
  for (const auto& row : ports) {
    if (row.type == PortType::load) return &row;
  }
  return ports.empty() ? nullptr : &ports.front();
}

std::string constraintLabel(const Constraint& c) {
  switch (c.kind) {
    case ConstraintKind::deadweight: return "deadweight";
    case ConstraintKind::cubic: return "cubic";
    case ConstraintKind::draft: break;
  }
  return "draft at " + portLabel(c.portName, static_cast<std::size_t>(c.portIndex.value_or(0)));
}

Sensitivity buildSensitivity(const Constraint& governing, const std::optional<CubicConstraint>& cubic) {
  Sensitivity s;
  s.kind = governing.kind;
  switch (governing.kind) {
    case ConstraintKind::deadweight:
      // Every tonne of deductibles saved is a tonne of cargo.
      s.mtPerTenMtDeductibles = 10.0;
      break;
    case ConstraintKind::draft:
      s.portName = governing.portName;
      s.portIndex = governing.portIndex;
      s.mtPerCm = governing.tpcDw;
      break;
    case ConstraintKind::cubic:
      if (cubic) {
        const double u = cubic->usableCapacityM3;
        const double sf = cubic->stowageFactorM3PerMt;
        s.mtPerSfStep = u / (sf + 0.01) - u / sf;
        s.mtPerBrokenStowagePct = cubic->capacityM3 * 0.01 / sf;
      }
      break;
  }
  return s;
}

}  // namespace

EngineInputError::EngineInputError(std::string field, std::string message)
    : std::runtime_error("EngineInputError(" + field + "): " + message),
      field_(std::move(field)),
      message_(std::move(message)) {}

double computeZoneDraft(LoadLineZone zone, double summerDraft) {
  const double ts = requirePositive(summerDraft, "summerDraft");
  switch (zone) {
    case LoadLineZone::winter: return ts - ts * kOneFortyEighth;
    case LoadLineZone::tropical: return ts + ts * kOneFortyEighth;
    case LoadLineZone::summer: break;
  }
  return ts;
}

double computeFwa(std::optional<double> displacement, std::optional<double> tpc) {
  const double disp = requirePositive(displacement, "displacement");
  const double t = requirePositive(tpc, "tpc");
  return disp / (4 * t);
}

double resolveFwaBasis(const VesselState& vessel) {
  if (vessel.displacement) return computeFwa(vessel.displacement, vessel.tpc);
  if (vessel.lightship && vessel.summerDwt) return computeFwa(*vessel.summerDwt + *vessel.lightship, vessel.tpc);
  if (!vessel.fwaManual) return 0;
  const double manual = *vessel.fwaManual;
  // A non-finite manual figure is left for computeDwa to refuse.
  if (std::isfinite(manual) && manual < 0) throw EngineInputError("fwaManual", "fwaManual cannot be negative.");
  return manual;
}

double computeDwa(double density, double fwaMm) {
  if (!std::isfinite(fwaMm)) throw EngineInputError("fwaMm", "fwaMm must be a finite number.");
  const double rho = requirePositive(density, "density");
  return fwaMm * (kSaltWaterDensity - rho) / 0.025;
}

double computeTpcDw(double density, double tpc) {
  const double t = requirePositive(tpc, "tpc");
  const double rho = requirePositive(density, "density");
  return t * rho / kSaltWaterDensity;
}

DraftConstraint computeDraftConstraint(const PortRotationRow& row, const VesselState& vessel) {
  const double dwt = requirePositive(vessel.summerDwt, "summerDwt");
  const double ts = requirePositive(vessel.summerDraft, "summerDraft");
  const double tpc = requirePositive(vessel.tpc, "tpc");
  const double permissible = requirePositive(row.permissibleDraft, "permissibleDraft");
  const double rho = requirePositive(row.density, "density");

  const double dwa = computeDwa(rho, resolveFwaBasis(vessel));
  const double loadLineLimit = computeZoneDraft(row.zone, ts) + dwa / 1000;
  // A permissible draught equal to the load line limit counts as the port's.
  const bool portBinds = compareDecimals(permissible, loadLineLimit, kCompareDecimals) <= 0;
  const double effective = portBinds ? permissible : loadLineLimit;

  DraftConstraint result;
  result.tpcDw = computeTpcDw(rho, tpc);
  result.binding = portBinds ? DraftBinding::port : DraftBinding::loadline;
  result.deadweight = dwt + (effective - ts) * 100 * result.tpcDw;
  return result;
}

Rotation computeRotation(const DeductiblesState& deductibles, const std::vector<PortRotationRow>& ports,
                         const VesselState& vessel) {
  if (ports.empty()) throw EngineInputError("ports", "At least one port is required.");

  double bunkers = num(deductibles.bunkersRob);
  double freshWater = num(deductibles.freshWater);
  const double constants = num(deductibles.constants);
  const double ballast = num(deductibles.unpumpableBallast);

  Rotation rotation;
  rotation.ports.reserve(ports.size());
  for (std::size_t k = 0; k < ports.size(); ++k) {
    const PortRotationRow& row = ports[k];
    if (k > 0) {
      bunkers -= num(row.bunkersConsumed);
      freshWater -= num(row.freshWaterConsumed);
    }
    // Checked at every port before its draught limit, so the first failure in
    // voyage order is the one reported.
    if (compareDecimals(bunkers, 0, kCompareDecimals) < 0 || compareDecimals(freshWater, 0, kCompareDecimals) < 0) {
      throw EngineInputError("consumption", "Consumption exceeds ROB before " + portLabel(row.name, k));
    }
    const DraftConstraint draft = computeDraftConstraint(row, vessel);
    RotationPort port;
    port.name = row.name;
    port.type = row.type;
    port.tpcDw = draft.tpcDw;
    port.binding = draft.binding;
    port.maxCargo = draft.deadweight - (bunkers + freshWater + constants + ballast);
    rotation.ports.push_back(std::move(port));
  }
  return rotation;
}

std::optional<CubicConstraint> computeCubicConstraint(std::optional<double> brokenStowagePct,
                                                      std::optional<double> capacity, CapacityUnit capacityUnit,
                                                      std::optional<double> stowageFactor,
                                                      StowageFactorUnit stowageFactorUnit) {
  const auto usable = [](const std::optional<double>& x) { return x && std::isfinite(*x) && *x > 0; };
  if (!usable(capacity) || !usable(stowageFactor)) return std::nullopt;

  CubicConstraint result;
  const double b = num(brokenStowagePct);
  if (b > kBrokenStowageWarningPct) {
    result.warnings.push_back("Broken stowage " + doubleText(b) + "% is unusually high - check input.");
  }
  result.capacityM3 = capacityUnit == CapacityUnit::ft3 ? *capacity / kCubicFeetPerCubicMetre : *capacity;
  result.stowageFactorM3PerMt = stowageFactorUnit == StowageFactorUnit::ft3PerLt
                                    ? *stowageFactor / kCubicFeetPerCubicMetre / kTonnesPerLongTon
                                    : *stowageFactor;
  // A broken stowage outside 0..100 is used as entered.
  result.usableCapacityM3 = (1 - b / 100) * result.capacityM3;
  result.maxCargo = result.usableCapacityM3 / result.stowageFactorM3PerMt;
  return result;
}

IntakeResult computeIntake(const VesselState& vessel, const DeductiblesState& deductibles,
                           const std::vector<PortRotationRow>& ports, const std::optional<CubicState>& cubic) {
  // Port and vessel checks come first; their errors pass through unchanged.
  const Rotation rotation = computeRotation(deductibles, ports, vessel);

  const PortRotationRow* departure = findLoadPort(ports);
  const LoadLineZone departureZone = departure ? departure->zone : LoadLineZone::summer;

  IntakeResult result;
  Constraint deadweight;
  deadweight.kind = ConstraintKind::deadweight;
  deadweight.maxCargo =
      deadweightZoneAdjusted(vessel, departureZone) - (num(deductibles.bunkersRob) + num(deductibles.freshWater) +
                                                       num(deductibles.constants) + num(deductibles.unpumpableBallast));
  result.constraints.push_back(std::move(deadweight));

  std::optional<CubicConstraint> cubicLimit;
  if (cubic) {
    cubicLimit = computeCubicConstraint(cubic->brokenStowagePct, cubic->capacity, cubic->capacityUnit,
                                        cubic->stowageFactor, cubic->stowageFactorUnit);
  }

  for (std::size_t k = 0; k < rotation.ports.size(); ++k) {
    const RotationPort& port = rotation.ports[k];
    Constraint draft;
    draft.kind = ConstraintKind::draft;
    draft.maxCargo = port.maxCargo;
    draft.portIndex = static_cast<int>(k);
    draft.portName = port.name;
    draft.portType = port.type;
    draft.tpcDw = port.tpcDw;
    result.constraints.push_back(std::move(draft));
  }
  if (cubicLimit) {
    Constraint c;
    c.kind = ConstraintKind::cubic;
    c.maxCargo = cubicLimit->maxCargo;
    result.constraints.push_back(std::move(c));
  }

  // Only a strictly smaller limit takes over, so on a tie the earlier entry
  // governs: deadweight before draught, earlier port before later, draught
  // before cubic.
  for (std::size_t i = 1; i < result.constraints.size(); ++i) {
    if (compareDecimals(result.constraints[i].maxCargo, result.constraints[result.governingIndex].maxCargo,
                        kCompareDecimals) < 0) {
      result.governingIndex = i;
    }
  }

  const Constraint& governing = result.governing();
  if (compareDecimals(governing.maxCargo, 0, kCompareDecimals) < 0) {
    result.warnings.push_back("Deductibles exceed available deadweight at " + constraintLabel(governing) +
                              " - vessel cannot lift cargo under these inputs.");
  }
  // A limit that is zero but for rounding noise gives 0, not a tiny negative.
  result.maxCargo = std::max(0.0, governing.maxCargo);
  if (cubicLimit) {
    result.warnings.insert(result.warnings.end(), cubicLimit->warnings.begin(), cubicLimit->warnings.end());
  }
  // Water outside the usual range is noted port by port; it also catches a
  // density typed with a thousands comma ("1,025" read as 1025).
  constexpr double kTypicalDensityMin = 0.99;
  constexpr double kTypicalDensityMax = 1.035;
  for (const PortRotationRow& row : ports) {
    const double density = row.density.value_or(0);
    if (density < kTypicalDensityMin || density > kTypicalDensityMax) {
      result.warnings.push_back("Water density " + doubleText(density) + " t/m3 is outside the typical range " +
                                doubleText(kTypicalDensityMin) + "-" + doubleText(kTypicalDensityMax) + " t/m3.");
    }
  }
  result.sensitivity = buildSensitivity(governing, cubicLimit);
  return result;
}

}  // namespace tw::cargo_intake
