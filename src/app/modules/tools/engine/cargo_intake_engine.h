#pragma once
// Cargo intake: the most cargo a ship can lift on a planned voyage. The
// zone-adjusted summer deadweight, the deepest draught allowed at every port
// of the rotation and (optionally) the hold capacity each give a limit; the
// smallest governs. Full cargo is assumed on board at every port and TPC is
// taken as constant near the summer draught.
//
// Pure, synchronous functions over small records: no state, no I/O. Input
// with which a limit cannot be computed throws EngineInputError; reals are
// returned at full precision and formatted by the caller.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw::cargo_intake {

enum class PortType { load, discharge };
enum class LoadLineZone { summer, winter, tropical };
enum class CapacityUnit { m3, ft3 };
enum class StowageFactorUnit { m3PerMt, ft3PerLt };
// Which capacity figure was entered; both are treated alike.
enum class CapacityBasis { grain, bale };
// What limits the draught at a port: its permissible draught, or the load
// line draught raised by the dock water allowance.
enum class DraftBinding { port, loadline };
enum class ConstraintKind { deadweight, draft, cubic };

// Every numeric input is optional: absent means nothing was entered.
struct VesselState {
  std::optional<double> summerDwt;     // MT
  std::optional<double> summerDraft;   // m
  std::optional<double> tpc;           // MT/cm in salt water of 1.025 t/m3
  std::optional<double> displacement;  // MT, first basis of the FWA
  std::optional<double> lightship;     // MT, second basis (summerDwt + lightship)
  std::optional<double> fwaManual;     // mm, third basis
};

// On board when leaving the first port, MT.
struct DeductiblesState {
  std::optional<double> bunkersRob;
  std::optional<double> freshWater;
  std::optional<double> constants;
  std::optional<double> unpumpableBallast;
};

// One port of the rotation, in voyage order.
struct PortRotationRow {
  std::optional<std::string> name;  // labels and messages only; blank = unnamed
  PortType type = PortType::load;
  std::optional<double> permissibleDraft;  // m
  std::optional<double> density;           // t/m3
  LoadLineZone zone = LoadLineZone::summer;
  std::optional<double> bunkersConsumed;     // MT since the previous port; ignored for the first
  std::optional<double> freshWaterConsumed;  // MT since the previous port; ignored for the first
};

struct CubicState {
  std::optional<double> capacity;  // m3 or ft3
  CapacityUnit capacityUnit = CapacityUnit::m3;
  std::optional<double> stowageFactor;  // m3/MT or ft3/LT
  StowageFactorUnit stowageFactorUnit = StowageFactorUnit::m3PerMt;
  std::optional<double> brokenStowagePct;
};

// One limit. The port fields are set for draught limits only.
struct Constraint {
  ConstraintKind kind = ConstraintKind::deadweight;
  double maxCargo = 0;  // MT; may be negative
  std::optional<int> portIndex;
  std::optional<std::string> portName;  // as entered in the row
  std::optional<PortType> portType;
  std::optional<double> tpcDw;  // MT/cm in the port's water
};

// How the intake moves when the governing limit is eased.
struct Sensitivity {
  ConstraintKind kind = ConstraintKind::deadweight;
  std::optional<std::string> portName;
  std::optional<int> portIndex;
  std::optional<double> mtPerCm;                // draught: MT per extra cm of permissible draught
  std::optional<double> mtPerTenMtDeductibles;  // deadweight: always 10
  std::optional<double> mtPerSfStep;            // cubic: change for SF 0.01 m3/MT higher (negative)
  std::optional<double> mtPerBrokenStowagePct;  // cubic: MT per point less broken stowage
};

struct IntakeResult {
  // Deadweight first, then one draught limit per port in rotation order, then
  // the cubic limit when there is one.
  std::vector<Constraint> constraints;
  std::size_t governingIndex = 0;
  double maxCargo = 0;  // the governing limit's maxCargo, or 0 when that is negative
  Sensitivity sensitivity;
  std::vector<std::string> warnings;

  // The governing entry of `constraints` itself, not a copy.
  const Constraint& governing() const { return constraints.at(governingIndex); }
};

struct CubicConstraint {
  double usableCapacityM3 = 0;  // after broken stowage
  double stowageFactorM3PerMt = 0;
  double maxCargo = 0;
  double capacityM3 = 0;  // before broken stowage
  std::vector<std::string> warnings;
};

struct DraftConstraint {
  double deadweight = 0;  // MT available at the port's effective draught
  double tpcDw = 0;       // MT/cm
  DraftBinding binding = DraftBinding::port;
};

struct RotationPort {
  std::optional<std::string> name;
  PortType type = PortType::load;
  double maxCargo = 0;  // cargo the ship can have on board at this port
  double tpcDw = 0;
  DraftBinding binding = DraftBinding::port;
};

struct Rotation {
  std::vector<RotationPort> ports;
};

// Names the offending input (`field`) and carries a sentence for the user.
class EngineInputError : public std::runtime_error {
 public:
  EngineInputError(std::string field, std::string message);
  const std::string& field() const noexcept { return field_; }
  const std::string& message() const noexcept { return message_; }

 private:
  std::string field_;
  std::string message_;
};

// The intake of the voyage. `cubic` absent means no cubic inputs were given.
IntakeResult computeIntake(const VesselState& vessel, const DeductiblesState& deductibles,
                           const std::vector<PortRotationRow>& ports,
                           const std::optional<CubicState>& cubic = std::nullopt);

// Cargo allowed at each port by its draught, after the deductibles still on
// board on arrival there. The first failure in voyage order is thrown.
Rotation computeRotation(const DeductiblesState& deductibles, const std::vector<PortRotationRow>& ports,
                         const VesselState& vessel);

DraftConstraint computeDraftConstraint(const PortRotationRow& row, const VesselState& vessel);

// Load line draught of a zone: winter and tropical differ from summer by 1/48.
double computeZoneDraft(LoadLineZone zone, double summerDraft);

// TPC in water of the given density.
double computeTpcDw(double density, double tpc);

// Dock water allowance in mm: the whole FWA at 1.000 t/m3, none at 1.025.
double computeDwa(double density, double fwaMm);

// FWA in mm from the first usable basis: displacement, summerDwt + lightship,
// the manual figure, else 0.
double resolveFwaBasis(const VesselState& vessel);

// FWA = displacement / (4 x TPC), in mm.
double computeFwa(std::optional<double> displacement, std::optional<double> tpc);

// None (without error) when capacity or stowage factor is unusable.
std::optional<CubicConstraint> computeCubicConstraint(std::optional<double> brokenStowagePct,
                                                      std::optional<double> capacity, CapacityUnit capacityUnit,
                                                      std::optional<double> stowageFactor,
                                                      StowageFactorUnit stowageFactorUnit);

}  // namespace tw::cargo_intake
