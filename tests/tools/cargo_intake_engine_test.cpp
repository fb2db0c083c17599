/*
 * Checks the intake engine as plain functions on numbers, without any form or text parsing. The
 * tests first pin the building blocks (water allowances, zone draughts, port draught limits, cubic
 * limit) and then the combined result, which lists deadweight, the ports in voyage order and, if
 * usable, cubic. The lowest limit governs, an earlier entry winning a tie, and it decides the
 * sensitivity and the first warning. Unusable input is expected as an EngineInputError carrying a
 * field name and an exact text, so the order of the checks is tested as well.
 */
#include "modules/tools/engine/cargo_intake_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tw::cargo_intake;

namespace {

// Summer DWT 50,000 MT, summer draught 12.0 m, TPC 50, displacement 60,000 MT
// (so FWA 300 mm).
VesselState panamax() {
  VesselState v;
  v.summerDwt = 50000;
  v.summerDraft = 12.0;
  v.tpc = 50;
  v.displacement = 60000;
  return v;
}

// Fills the struct by position, so the parameter order here has to follow the member order in
// DeductiblesState.
DeductiblesState deductibles(double bunkers, double freshWater, double constants, double ballast = 0) {
  return DeductiblesState{bunkers, freshWater, constants, ballast};
}

// Draught and density are optional so that a test can leave either out and provoke the error for
// it.
PortRotationRow port(std::optional<double> permissibleDraft, std::optional<double> density,
                     LoadLineZone zone = LoadLineZone::summer, PortType type = PortType::load) {
  PortRotationRow row;
  row.type = type;
  row.permissibleDraft = permissibleDraft;
  row.density = density;
  row.zone = zone;
  return row;
}

// Runs the call and hands back the error for inspection. If nothing is thrown, the failure is
// recorded and a blank error returned, so the caller's comparisons can still run; an exception of
// another type passes through and fails the test in gtest.
template <typename F>
EngineInputError errorOf(F&& f) {
  try {
    f();
  } catch (const EngineInputError& e) {
    return e;
  }
  ADD_FAILURE() << "no EngineInputError thrown";
  return EngineInputError("", "");
}

}  // namespace

TEST(CargoIntake, WorkedExampleDraughtBindsAtThePort) {
  const VesselState v = panamax();
  // 60,000 / (4 x 50) = 300 mm.
  EXPECT_DOUBLE_EQ(resolveFwaBasis(v), 300);
  // The allowance is scaled by how far the water is from salt: 300 x (1.025 - 1.010) / 0.025 = 180
  // mm.
  EXPECT_NEAR(computeDwa(1.010, 300), 180, 1e-9);

  // With the port unrestricted, the load line limit 12.18 m governs the draught.
  const DraftConstraint open = computeDraftConstraint(port(20.0, 1.010), v);
  EXPECT_EQ(open.binding, DraftBinding::loadline);
  // The 0.18 m of extra draught is converted to 18 cm and valued at the TPC for the port's own
  // water, not the salt water one.
  EXPECT_NEAR(open.deadweight, 50000 + 0.18 * 100 * open.tpcDw, 1e-6);

  const IntakeResult r = computeIntake(v, deductibles(1000, 150, 300, 0), {port(11.5, 1.010)});
  ASSERT_EQ(r.constraints.size(), 2u);
  EXPECT_EQ(r.constraints[0].kind, ConstraintKind::deadweight);
  // 50,000 less deductibles of 1,450.
  EXPECT_DOUBLE_EQ(r.constraints[0].maxCargo, 48550);
  const Constraint& draft = r.constraints[1];
  EXPECT_EQ(draft.kind, ConstraintKind::draft);
  EXPECT_EQ(draft.portIndex, 0);
  EXPECT_EQ(draft.portType, PortType::load);
  // 50 x 1.010 / 1.025: a centimetre of sinkage displaces less weight in lighter water.
  EXPECT_NEAR(*draft.tpcDw, 49.2683, 1e-4);
  // 50 cm short of summer draught: 50,000 - 50 x 49.26829 - 1,450.
  EXPECT_NEAR(draft.maxCargo, 46086.585365853658, 1e-8);

  // Compares addresses, because governing() must refer to the entry inside the result's own list
  // and not to a copy. The reference is therefore tied to the lifetime of the result.
  EXPECT_EQ(&r.governing(), &r.constraints[1]);
  EXPECT_NEAR(r.maxCargo, 46086.59, 0.005);
  EXPECT_DOUBLE_EQ(r.maxCargo, draft.maxCargo);
  EXPECT_TRUE(r.warnings.empty());

  const Rotation rotation = computeRotation(deductibles(1000, 150, 300, 0), {port(11.5, 1.010)}, v);
  ASSERT_EQ(rotation.ports.size(), 1u);
  EXPECT_EQ(rotation.ports[0].binding, DraftBinding::port);
  // A rotation entry already has the deductibles taken off; adding the 1,450 back gives the
  // deadweight at 11.5 m.
  EXPECT_NEAR(rotation.ports[0].maxCargo + 1450, 47536.59, 0.005);

  EXPECT_EQ(r.sensitivity.kind, ConstraintKind::draft);
  EXPECT_EQ(r.sensitivity.portIndex, 0);
  EXPECT_DOUBLE_EQ(*r.sensitivity.mtPerCm, *draft.tpcDw);
  // Just the figure that belongs to the governing kind is filled in, so readers have to check the
  // kind or the optional first.
  EXPECT_FALSE(r.sensitivity.mtPerTenMtDeductibles);
}

TEST(CargoIntake, ZoneDraughtsAndLoadLineTies) {
  // A zone moves the summer draught by one forty-eighth: 12.0 / 48 = 0.25 m, up for tropical and
  // down for winter.
  EXPECT_DOUBLE_EQ(computeZoneDraft(LoadLineZone::summer, 12.0), 12.0);
  EXPECT_DOUBLE_EQ(computeZoneDraft(LoadLineZone::winter, 12.0), 11.75);
  EXPECT_DOUBLE_EQ(computeZoneDraft(LoadLineZone::tropical, 12.0), 12.25);

  // Salt water: no DWA, so the load line limit is the zone draught itself and
  // a permissible draught equal to it binds as the port's.
  const VesselState v = panamax();
  // Exact equality is intended, since any leftover allowance in salt water would upset the ties
  // tested next.
  EXPECT_EQ(computeDwa(1.025, 300), 0);
  EXPECT_EQ(computeDraftConstraint(port(12.0, 1.025), v).binding, DraftBinding::port);
  const double tropical = computeZoneDraft(LoadLineZone::tropical, 12.0);
  EXPECT_EQ(computeDraftConstraint(port(tropical, 1.025, LoadLineZone::tropical), v).binding, DraftBinding::port);
  // Drafts tie at a micrometre: rounding noise above the limit still binds as
  // the port's, ten micrometres above do not.
  EXPECT_EQ(computeDraftConstraint(port(std::nextafter(tropical, 99.0), 1.025, LoadLineZone::tropical), v).binding,
            DraftBinding::port);
  EXPECT_EQ(computeDraftConstraint(port(tropical + 1e-5, 1.025, LoadLineZone::tropical), v).binding,
            DraftBinding::loadline);

  // The deadweight limit follows the departure zone, with the salt water TPC.
  VesselState noFwa = v;
  noFwa.displacement.reset();
  // Empty deductibles count as 0, so the first constraint is the departure deadweight itself.
  const auto dwLimit = [&](std::vector<PortRotationRow> rows) {
    return computeIntake(noFwa, {}, rows).constraints[0].maxCargo;
  };
  // 25 cm at 50 MT is 1,250, giving 51,250 MT in the tropical zone; winter departure gives 48,750
  // in the cases below.
  EXPECT_DOUBLE_EQ(dwLimit({port(15, 1.025, LoadLineZone::tropical)}), 50000 + 0.25 * 100 * 50);
  // First load port decides, not the first port.
  EXPECT_DOUBLE_EQ(
      dwLimit({port(15, 1.025, LoadLineZone::tropical, PortType::discharge), port(15, 1.025, LoadLineZone::winter)}),
      50000 - 0.25 * 100 * 50);
  // No load port at all: the first port decides.
  EXPECT_DOUBLE_EQ(dwLimit({port(15, 1.025, LoadLineZone::winter, PortType::discharge)}), 50000 - 0.25 * 100 * 50);
}

TEST(CargoIntake, FwaBasis) {
  // The manual value of 999 in the first two cases is a decoy: it would show up at once if it were
  // preferred to a displacement.
  struct Case {
    const char* what;
    std::optional<double> displacement, lightship, summerDwt, manual;
    double fwa;
  };
  const Case cases[] = {
      {"displacement wins over lightship", 60000, 10000, 50000, 999, 300},
      {"summer DWT plus lightship", std::nullopt, 10000, 50000, 999, 300},
      {"lightship without DWT falls to manual", std::nullopt, 10000, std::nullopt, 250, 250},
      {"lightship without DWT and no manual", std::nullopt, 10000, std::nullopt, std::nullopt, 0},
      {"no basis at all", std::nullopt, std::nullopt, 50000, std::nullopt, 0},
      {"manual zero", std::nullopt, std::nullopt, 50000, 0.0, 0},
  };
  for (const Case& c : cases) {
    VesselState v;
    v.tpc = 50;
    v.displacement = c.displacement;
    v.lightship = c.lightship;
    v.summerDwt = c.summerDwt;
    v.fwaManual = c.manual;
    EXPECT_DOUBLE_EQ(resolveFwaBasis(v), c.fwa) << c.what;
  }
  // Same 300 mm from the bare formula, without the choice of basis in front of it.
  EXPECT_DOUBLE_EQ(computeFwa(60000, 50), 300);
}

TEST(CargoIntake, InputErrorsNameTheFieldWithExactTexts) {
  // An empty message stands for the common "must be a positive number" text built from the field
  // name; other texts are written out.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* field;
    const char* message;
  };
  const auto positive = [](const char* f) { return std::string(f) + " must be a positive number."; };
  // Returns a deferred call that alters one otherwise valid vessel, so the throw happens inside
  // errorOf and comes from that alteration.
  const auto withVessel = [](auto change) {
    return [change] {
      VesselState v = panamax();
      change(v);
      computeIntake(v, {}, {port(11.5, 1.010)});
    };
  };
  const std::vector<Case> cases = {
      {"empty rotation before any vessel check", [] { computeIntake(VesselState{}, {}, {}); }, "ports",
       "At least one port is required."},
      {"summer DWT", withVessel([](VesselState& v) { v.summerDwt.reset(); }), "summerDwt", ""},
      {"summer draught zero", withVessel([](VesselState& v) { v.summerDraft = 0.0; }), "summerDraft", ""},
      {"TPC not finite", withVessel([](VesselState& v) { v.tpc = std::numeric_limits<double>::infinity(); }), "tpc",
       ""},
      {"summer DWT checked before TPC", withVessel([](VesselState& v) {
         // Both figures are unusable; the one checked first is reported.
         v.summerDwt = -1.0;
         v.tpc.reset();
       }),
       "summerDwt", ""},
      {"permissible draught", [] { computeIntake(panamax(), {}, {port(std::nullopt, 1.010)}); }, "permissibleDraft",
       ""},
      {"density", [] { computeIntake(panamax(), {}, {port(11.5, std::nullopt)}); }, "density", ""},
      {"displacement basis negative", withVessel([](VesselState& v) { v.displacement = -5.0; }), "displacement", ""},
      {"DWT plus lightship not positive", withVessel([](VesselState& v) {
         // 50,000 + (-60,000) is below zero. The sum acts as the displacement, so that is the
         // field named, not lightship.
         v.displacement.reset();
         v.lightship = -60000.0;
       }),
       "displacement", ""},
      {"manual FWA negative", withVessel([](VesselState& v) {
         v.displacement.reset();
         v.fwaManual = -1.0;
       }),
       "fwaManual", "fwaManual cannot be negative."},
      {"manual FWA not a number", withVessel([](VesselState& v) {
         // NaN compares false with everything, so a plain test for negative values would let it
         // through. The finite check reports it under fwaMm rather than fwaManual.
         v.displacement.reset();
         v.fwaManual = std::nan("");
       }),
       "fwaMm", "fwaMm must be a finite number."},
      {"manual FWA minus infinity is not finite rather than negative", withVessel([](VesselState& v) {
         // Minus infinity is negative too, so this case fixes which of the two messages takes
         // precedence.
         v.displacement.reset();
         v.fwaManual = -std::numeric_limits<double>::infinity();
       }),
       "fwaMm", "fwaMm must be a finite number."},
      {"TPC before density for the port's water", [] { computeTpcDw(0, 0); }, "tpc", ""},
  };
  for (const Case& c : cases) {
    // The call runs here, once per case, and the checks below look at the same caught error.
    const EngineInputError e = errorOf(c.call);
    const std::string message = *c.message ? c.message : positive(c.field);
    EXPECT_EQ(e.field(), c.field) << c.what;
    EXPECT_EQ(e.message(), message) << c.what;
    // what() combines field and message in one fixed format that callers may see in logs.
    EXPECT_EQ(std::string(e.what()), "EngineInputError(" + std::string(c.field) + "): " + message) << c.what;
  }
}

TEST(CargoIntake, ConsumptionAgainstRemainingOnBoard) {
  // The ship starts with 500 MT of bunkers and 100 MT of fresh water; each case changes what the
  // later ports consume.
  const auto rotation = [](std::vector<PortRotationRow> rows) {
    return computeIntake(panamax(), deductibles(500, 100, 0), rows);
  };
  PortRotationRow first = port(11.5, 1.025);
  PortRotationRow second = port(11.5, 1.025, LoadLineZone::summer, PortType::discharge);
  // 600 against 500 on board fails before port 2.
  second.bunkersConsumed = 600;

  EXPECT_EQ(errorOf([&] { rotation({first, second}); }).message(), "Consumption exceeds ROB before port 2");
  // The name is trimmed for the message, tabs included.
  second.name = "  Santos \t";
  const EngineInputError named = errorOf([&] { rotation({first, second}); });
  EXPECT_EQ(named.field(), "consumption");
  EXPECT_EQ(named.message(), "Consumption exceeds ROB before Santos");

  // Fresh water runs out before the third, blank-named port.
  PortRotationRow third = port(11.5, 1.025);
  // Port 2 leaves 400 MT of bunkers and 40 of fresh water, so the 50 needed before port 3 falls
  // short. Consumption adds up along the voyage, separately for each kind.
  second.bunkersConsumed = 100;
  second.freshWaterConsumed = 60;
  third.freshWaterConsumed = 50;
  third.name = "   ";
  EXPECT_EQ(errorOf([&] { rotation({first, second, third}); }).message(), "Consumption exceeds ROB before port 3");

  // The first failure in voyage order wins: port 2's consumption comes before
  // port 3's missing density, and port 2's missing density before port 3's
  // consumption.
  third.density.reset();
  // Port 2 is over its bunkers again and port 3 has no density; the earlier port is the one
  // reported.
  second.bunkersConsumed = 600;
  EXPECT_EQ(errorOf([&] { rotation({first, second, third}); }).field(), "consumption");
  second.bunkersConsumed = 0;
  second.density.reset();
  third.density = 1.025;
  EXPECT_EQ(errorOf([&] { rotation({first, second, third}); }).field(), "density");

  // The first port's consumption is ignored; later ports lose what was burnt.
  first.bunkersConsumed = 1e9;
  first.freshWaterConsumed = std::nan("");
  second = port(11.5, 1.025);
  second.bunkersConsumed = 200;
  second.freshWaterConsumed = 30;
  const IntakeResult r = rotation({first, second});
  // 200 + 30 MT burnt on the way no longer weigh on the ship, so the second port's limit is 230 MT
  // higher at the same draught.
  EXPECT_DOUBLE_EQ(r.constraints[2].maxCargo - r.constraints[1].maxCargo, 230);
  EXPECT_EQ(r.governing().portIndex, 0);
}

TEST(CargoIntake, GoverningLimitAndTieRules) {
  // Summer zone in salt water with the port at least as deep as the summer
  // draught: the port's limit equals the deadweight limit exactly.
  VesselState v = panamax();
  // Adds up to the 1,500 MT used in the deadweight limit below.
  const DeductiblesState d = deductibles(1000, 150, 300, 50);
  const double deadweightLimit = 50000 - 1500;
  // 50,000 - 50 cm x 50 - 1,500 = 46,000 MT. Taken from the engine rather than written out, so
  // that the cubic ties below match it to the last bit.
  const double shallowLimit = computeRotation(d, {port(11.5, 1.025)}, v).ports[0].maxCargo;
  // With a stowage factor of 1.0 and no broken stowage the limit equals the capacity, which lets a
  // case place the cubic limit exactly on, or a hair below, another one.
  const auto cubicOf = [](double capacity) {
    CubicState c;
    c.capacity = capacity;
    c.stowageFactor = 1.0;
    return c;
  };

  // The expected port index is empty unless a draught limit governs.
  struct Case {
    const char* what;
    std::vector<PortRotationRow> ports;
    std::optional<CubicState> cubic;
    ConstraintKind kind;
    std::optional<int> portIndex;
  };
  const std::vector<Case> cases = {
      {"deadweight before an equal draught", {port(12.0, 1.025)}, std::nullopt, ConstraintKind::deadweight, {}},
      {"deadweight before an equal draught (deeper port)",
       {port(13.5, 1.025)},
       std::nullopt,
       ConstraintKind::deadweight,
       {}},
      {"earlier port before an equal later one",
       {port(11.5, 1.025), port(11.5, 1.025)},
       std::nullopt,
       ConstraintKind::draft,
       0},
      {"strictly shallower later port", {port(11.8, 1.025), port(11.5, 1.025)}, std::nullopt, ConstraintKind::draft, 1},
      {"draught before an equal cubic",
       {port(13.0, 1.025), port(11.5, 1.025)},
       cubicOf(shallowLimit),
       ConstraintKind::draft,
       1},
      {"deadweight before an equal cubic",
       {port(13.0, 1.025)},
       cubicOf(deadweightLimit),
       ConstraintKind::deadweight,
       {}},
      {"strictly smaller cubic", {port(11.5, 1.025)}, cubicOf(shallowLimit - 0.001), ConstraintKind::cubic, {}},
      {"a cubic below by rounding noise only ties",
       {port(11.5, 1.025)},
       cubicOf(std::nextafter(shallowLimit, 0.0)),
       ConstraintKind::draft,
       0},
      {"unusable cubic inputs are left out", {port(11.5, 1.025)}, cubicOf(0), ConstraintKind::draft, 0},
  };
  for (const Case& c : cases) {
    const IntakeResult r = computeIntake(v, d, c.ports, c.cubic);
    // One deadweight entry, one per port, and a cubic entry if its capacity is usable. A capacity
    // of 0 adds no entry, rather than a limit of zero that would govern.
    EXPECT_EQ(r.constraints.size(), 1 + c.ports.size() + (c.cubic && *c.cubic->capacity > 0 ? 1 : 0)) << c.what;
    EXPECT_EQ(r.governing().kind, c.kind) << c.what;
    EXPECT_EQ(r.governing().portIndex, c.portIndex) << c.what;
    // The sensitivity has to follow the same tie decision as the governing limit.
    EXPECT_EQ(r.sensitivity.kind, c.kind) << c.what;
    EXPECT_TRUE(r.warnings.empty()) << c.what;
  }

  const IntakeResult equal = computeIntake(v, d, {port(12.0, 1.025)});
  EXPECT_EQ(equal.constraints[0].maxCargo, equal.constraints[1].maxCargo);
  // Deductibles come off the deadweight one for one, so 10 MT saved frees 10 MT.
  EXPECT_EQ(equal.sensitivity.mtPerTenMtDeductibles, 10);
  EXPECT_EQ(equal.maxCargo, deadweightLimit);
}

TEST(CargoIntake, NegativeIntakeWarnsWithTheGoverningLabel) {
  VesselState v = panamax();
  v.displacement.reset();
  const std::string tail = " - vessel cannot lift cargo under these inputs.";

  // Deductibles of 51,000 against 50,000 give a limit of -1,000. The constraint keeps the sign
  // while the result's own maxCargo stops at 0.
  const IntakeResult dw = computeIntake(v, deductibles(40000, 5000, 6000), {port(12.0, 1.025)});
  EXPECT_EQ(dw.governing().kind, ConstraintKind::deadweight);
  EXPECT_LT(dw.governing().maxCargo, 0);
  EXPECT_EQ(dw.maxCargo, 0);
  EXPECT_EQ(dw.warnings, std::vector<std::string>{"Deductibles exceed available deadweight at deadweight" + tail});

  // A very shallow second port governs with a negative figure.
  PortRotationRow shallow = port(1.0, 1.025, LoadLineZone::summer, PortType::discharge);
  const IntakeResult unnamed = computeIntake(v, deductibles(1000, 0, 0), {port(12.0, 1.025), shallow});
  EXPECT_EQ(unnamed.governing().portIndex, 1);
  EXPECT_EQ(unnamed.maxCargo, 0);
  EXPECT_EQ(unnamed.warnings,
            std::vector<std::string>{"Deductibles exceed available deadweight at draft at port 2" + tail});
  shallow.name = " Santos ";
  const IntakeResult named = computeIntake(v, deductibles(1000, 0, 0), {port(12.0, 1.025), shallow});
  // The name is carried unchanged in the result and the sensitivity; trimming happens when the
  // warning text is built.
  EXPECT_EQ(named.governing().portName, " Santos ");
  EXPECT_EQ(named.sensitivity.portName, " Santos ");
  EXPECT_EQ(named.warnings,
            std::vector<std::string>{"Deductibles exceed available deadweight at draft at Santos" + tail});

  // Broken stowage over 100 % makes the cubic limit negative: its own warning
  // follows the governing one.
  CubicState cubic;
  cubic.capacity = 20000;
  cubic.stowageFactor = 0.45;
  // 20,000 x (1 - 1.5) / 0.45 is about -22,222 MT, so the cubic limit governs although there are
  // no deductibles at all.
  cubic.brokenStowagePct = 150;
  const IntakeResult c = computeIntake(v, {}, {port(12.0, 1.025)}, cubic);
  EXPECT_EQ(c.governing().kind, ConstraintKind::cubic);
  EXPECT_EQ(c.warnings, (std::vector<std::string>{"Deductibles exceed available deadweight at cubic" + tail,
                                                  "Broken stowage 150.0% is unusually high - check input."}));
}

// Figures exact in the decimals typed decide as typed, though their binary
// sums fall a hair short; one unit in the last typed decimal still tells.
TEST(CargoIntake, TypedFiguresAtTheirLimitsDecideAsTyped) {
  // 300.7 - 0.1 - 300.6 is -5.7e-14 in binary: the bunkers just last.
  const auto withConsumption = [](double thirdPort) {
    PortRotationRow second = port(11.5, 1.025, LoadLineZone::summer, PortType::discharge);
    second.bunkersConsumed = 0.1;
    PortRotationRow third = port(11.5, 1.025, LoadLineZone::summer, PortType::discharge);
    third.bunkersConsumed = thirdPort;
    return computeIntake(panamax(), deductibles(300.7, 0, 0), {port(11.5, 1.025), second, third});
  };
  // Deadweight plus three ports: a full result, so nothing was thrown. One kilogram more in the
  // next check must fail, which puts the tolerance between rounding noise and 0.001 MT.
  EXPECT_EQ(withConsumption(300.6).constraints.size(), 4u);
  EXPECT_EQ(errorOf([&] { withConsumption(300.601); }).message(), "Consumption exceeds ROB before port 3");

  // Deductibles of 814.9 + 145.3 + 347.5 + 97.9 take exactly a summer DWT of
  // 1405.6 (-2.3e-13 in binary): nothing to lift, but nothing exceeded.
  const auto intake = [](double dwt) {
    VesselState v = panamax();
    v.summerDwt = dwt;
    return computeIntake(v, deductibles(814.9, 145.3, 347.5, 97.9), {port(12.0, 1.025)});
  };
  // The port at summer draught ties with deadweight, so the tie rule is exercised at zero as well.
  const IntakeResult exact = intake(1405.6);
  EXPECT_EQ(exact.governing().kind, ConstraintKind::deadweight);
  EXPECT_EQ(exact.maxCargo, 0);
  EXPECT_TRUE(exact.warnings.empty());
  const IntakeResult short1 = intake(1405.599);
  // The cargo is 0 here just as in the exact case; the warning alone tells the two apart.
  EXPECT_EQ(short1.maxCargo, 0);
  EXPECT_EQ(short1.warnings, std::vector<std::string>{"Deductibles exceed available deadweight at deadweight - vessel "
                                                      "cannot lift cargo under these inputs."});
  // One kilogram of spare deadweight must survive as cargo and not be swallowed by the tolerance.
  EXPECT_NEAR(intake(1405.601).maxCargo, 0.001, 1e-9);
}

TEST(CargoIntake, CubicLimitAndItsSensitivity) {
  // Broken stowage comes first in the argument list, before capacity and stowage factor.
  const auto cubic = computeCubicConstraint(10, 20000, CapacityUnit::m3, 0.45, StowageFactorUnit::m3PerMt);
  ASSERT_TRUE(cubic);
  EXPECT_DOUBLE_EQ(cubic->capacityM3, 20000);
  EXPECT_DOUBLE_EQ(cubic->usableCapacityM3, 18000);
  EXPECT_DOUBLE_EQ(cubic->maxCargo, 40000);
  EXPECT_TRUE(cubic->warnings.empty());

  CubicState state;
  state.capacity = 20000;
  state.stowageFactor = 0.45;
  state.brokenStowagePct = 10;
  const IntakeResult r = computeIntake(panamax(), {}, {port(12.0, 1.025)}, state);
  EXPECT_EQ(r.governing().kind, ConstraintKind::cubic);
  // Cubic is appended after the ports.
  EXPECT_EQ(&r.governing(), &r.constraints.back());
  EXPECT_DOUBLE_EQ(r.maxCargo, 40000);
  // Worked out as a whole step of 0.01: 18,000 / 0.46 = 39,130.43 against 40,000.
  EXPECT_NEAR(*r.sensitivity.mtPerSfStep, -869.57, 0.005);
  // One per cent of the full 20,000 m3 is 200, and 200 / 0.45 = 444.44.
  EXPECT_NEAR(*r.sensitivity.mtPerBrokenStowagePct, 444.44, 0.005);
  EXPECT_FALSE(r.sensitivity.mtPerCm);

  // Unit conversions.
  const auto ft3 = computeCubicConstraint(std::nullopt, 353147, CapacityUnit::ft3, 45, StowageFactorUnit::ft3PerLt);
  ASSERT_TRUE(ft3);
  EXPECT_NEAR(ft3->capacityM3, 10000, 1e-9);
  EXPECT_NEAR(ft3->stowageFactorM3PerMt, 1.25413, 5e-6);
  // Without a broken stowage percentage the whole capacity is usable.
  EXPECT_DOUBLE_EQ(ft3->usableCapacityM3, ft3->capacityM3);

  // Missing or unusable capacity or stowage factor: no limit and no error.
  const double nan = std::nan("");
  // The cubic check is optional input, so an empty return replaces the error a missing vessel or
  // port figure would raise.
  EXPECT_FALSE(computeCubicConstraint(0, 20000, CapacityUnit::m3, std::nullopt, StowageFactorUnit::m3PerMt));
  EXPECT_FALSE(computeCubicConstraint(0, 20000, CapacityUnit::m3, 0.0, StowageFactorUnit::m3PerMt));
  EXPECT_FALSE(computeCubicConstraint(0, nan, CapacityUnit::m3, 0.45, StowageFactorUnit::m3PerMt));
  EXPECT_FALSE(computeCubicConstraint(0, -1.0, CapacityUnit::m3, 0.45, StowageFactorUnit::m3PerMt));

  // Broken stowage warnings in the shortest number text.
  struct Warn {
    std::optional<double> pct;
    const char* warning;
    double usable;
  };
  // A non-finite or absent percentage counts as 0.
  const Warn warns[] = {{60, nullptr, 8000},
                        {60.5, "Broken stowage 60.5% is unusually high - check input.", 7900},
                        {65, "Broken stowage 65.0% is unusually high - check input.", 7000},
                        {nan, nullptr, 20000},
                        {std::nullopt, nullptr, 20000}};
  for (const Warn& w : warns) {
    const auto c = computeCubicConstraint(w.pct, 20000, CapacityUnit::m3, 0.45, StowageFactorUnit::m3PerMt);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->warnings, w.warning ? std::vector<std::string>{w.warning} : std::vector<std::string>{});
    // The reduction applies with or without a warning, for example 20,000 x (1 - 0.605) = 7,900.
    EXPECT_NEAR(c->usableCapacityM3, w.usable, 1e-9);
  }
}

TEST(CargoIntake, WaterDensityOutsideTheTypicalRangeIsNotedPortByPortAfterTheOtherWarnings) {
  const std::string range = " t/m3 is outside the typical range 0.99-1.035 t/m3.";
  // Both ends of the range belong to it; a step of 0.001 beyond either end is noted.
  const struct {
    double density;
    bool noted;
  } bounds[] = {{0.99, false}, {1.035, false}, {1.025, false}, {0.989, true}, {1.036, true}};
  for (const auto& b : bounds) {
    SCOPED_TRACE(b.density);
    const IntakeResult r = computeIntake(panamax(), deductibles(1000, 150, 300), {port(11.5, b.density)});
    // The remaining inputs lift cargo normally, so a density note is the one warning that can
    // appear here.
    EXPECT_EQ(r.warnings.size(), b.noted ? 1u : 0u);
  }

  // "1,025" read with the comma as thousands separator drags that port's load
  // line far under water, so its draught limit governs below zero. Warnings
  // come in port order after those of the governing limit and the cubic one.
  CubicState cubic;
  cubic.capacity = 20000;
  cubic.stowageFactor = 0.45;
  // Makes the cubic limit negative too, at about -22,222 MT, but port 1 is far lower and governs,
  // so the deductibles warning names the port alone.
  cubic.brokenStowagePct = 150;
  const IntakeResult r = computeIntake(panamax(), deductibles(1000, 150, 300),
                                       {port(11.5, 1025), port(11.5, 1.025), port(11.5, 0.9)}, cubic);
  // Port 2 has ordinary salt water and adds nothing, so the notes for ports 1 and 3 follow each
  // other directly.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "Deductibles exceed available deadweight at draft at port 1 - vessel cannot lift cargo "
                            "under these inputs.",
                            "Broken stowage 150.0% is unusually high - check input.", "Water density 1025.0" + range,
                            "Water density 0.9" + range}));
}
