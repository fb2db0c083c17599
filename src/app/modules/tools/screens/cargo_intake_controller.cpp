#include "modules/tools/screens/cargo_intake_controller.h"

#include "core/utils/number_text.h"
#include "shared/input/typed_number.h"

namespace tw {

using namespace cargo_intake;

namespace {

constexpr int kFieldCount = static_cast<int>(CargoIntakeController::Field::brokenStowage) + 1;

// Whole tonnes: "47,537 MT".
QString tonnes(double value) { return QString::fromStdString(groupedFixedText(value, 0)) + QStringLiteral(" MT"); }

QString oneDecimal(double value) { return QString::fromStdString(fixedText(value, 1)); }

// The port's name trimmed, or none when it is blank.
std::optional<QString> trimmedName(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  const QString trimmed = QString::fromStdString(*name).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

QString portNumber(const std::optional<int>& index) { return QString::number(index.value_or(0) + 1); }

// "deadweight", "cubic capacity", "draft at Santos" / "draft at port 3".
QString governingPhrase(const Constraint& c) {
  switch (c.kind) {
    case ConstraintKind::deadweight: return QStringLiteral("deadweight");
    case ConstraintKind::cubic: return QStringLiteral("cubic capacity");
    case ConstraintKind::draft: break;
  }
  return QStringLiteral("draft at ") +
         trimmedName(c.portName).value_or(QStringLiteral("port ") + portNumber(c.portIndex));
}

// "Deadweight", "Cubic", "Draft - Santos (discharge)" / "Draft - Port 3 (load)".
QString limitLabel(const Constraint& c) {
  switch (c.kind) {
    case ConstraintKind::deadweight: return QStringLiteral("Deadweight");
    case ConstraintKind::cubic: return QStringLiteral("Cubic");
    case ConstraintKind::draft: break;
  }
  const QString type = c.portType == PortType::discharge ? QStringLiteral("discharge") : QStringLiteral("load");
  return QStringLiteral("Draft - ") +
         trimmedName(c.portName).value_or(QStringLiteral("Port ") + portNumber(c.portIndex)) + QStringLiteral(" (") +
         type + QStringLiteral(")");
}

QString sensitivityLine(const Sensitivity& s) {
  switch (s.kind) {
    case ConstraintKind::deadweight:
      return QStringLiteral("Each 10 MT of deductibles saved frees about +") +
             QString::fromStdString(groupedFixedText(s.mtPerTenMtDeductibles.value_or(0), 0)) +
             QStringLiteral(" MT (1:1, framed against bunkers ROB).");
    case ConstraintKind::draft:
      return QStringLiteral("Each additional 1 cm of permissible draft at ") +
             trimmedName(s.portName).value_or(QStringLiteral("the governing port")) + QStringLiteral(" is about +") +
             oneDecimal(s.mtPerCm.value_or(0)) + QStringLiteral(" MT intake.");
    case ConstraintKind::cubic: break;
  }
  return QStringLiteral("Each +0.01 m3/MT of stowage factor is about ") + oneDecimal(s.mtPerSfStep.value_or(0)) +
         QStringLiteral(" MT; each 1% less broken stowage is about +") +
         oneDecimal(s.mtPerBrokenStowagePct.value_or(0)) + QStringLiteral(" MT.");
}

}  // namespace

CargoIntakeController::CargoIntakeController(QObject* parent) : QObject(parent) {
  texts_.resize(kFieldCount);
  texts_[static_cast<int>(Field::freshWater)] = QStringLiteral("150");
  texts_[static_cast<int>(Field::constants)] = QStringLiteral("300");
  texts_[static_cast<int>(Field::unpumpableBallast)] = QStringLiteral("0");
  ports_.append(PortInputs{});
  recompute();
}

QString CargoIntakeController::text(Field field) const { return texts_.at(static_cast<int>(field)); }

void CargoIntakeController::setText(Field field, const QString& text) {
  QString& slot = texts_[static_cast<int>(field)];
  if (slot == text) return;
  slot = text;
  recompute();
}

void CargoIntakeController::setFwaBasis(FwaBasis basis) {
  if (fwaBasis_ == basis) return;
  fwaBasis_ = basis;
  recompute();
}

CargoIntakeController::Field CargoIntakeController::fwaField() const {
  switch (fwaBasis_) {
    case FwaBasis::lightship: return Field::lightship;
    case FwaBasis::manualFwa: return Field::manualFwa;
    case FwaBasis::displacement: break;
  }
  return Field::displacement;
}

void CargoIntakeController::setPortText(int row, PortFieldKind kind, const QString& text) {
  if (!validRow(row)) return;
  PortInputs& port = ports_[row];
  QString* slot = nullptr;
  switch (kind) {
    case PortFieldKind::name: slot = &port.name; break;
    case PortFieldKind::permissibleDraft: slot = &port.permissibleDraft; break;
    case PortFieldKind::density: slot = &port.density; break;
    case PortFieldKind::bunkersConsumed: slot = &port.bunkersConsumed; break;
    case PortFieldKind::freshWaterConsumed: slot = &port.freshWaterConsumed; break;
  }
  if (*slot == text) return;
  *slot = text;
  recompute();
}

void CargoIntakeController::setPortType(int row, PortType type) {
  if (!validRow(row) || ports_[row].type == type) return;
  ports_[row].type = type;
  recompute();
}

void CargoIntakeController::setPortZone(int row, LoadLineZone zone) {
  if (!validRow(row) || ports_[row].zone == zone) return;
  ports_[row].zone = zone;
  recompute();
}

void CargoIntakeController::addPort() {
  if (!canAddPort()) return;
  ports_.append(PortInputs{});
  recompute();
}

void CargoIntakeController::removePort(int row) {
  if (!canRemovePort() || !validRow(row)) return;
  ports_.removeAt(row);
  recompute();
}

void CargoIntakeController::setCubicExpanded(bool expanded) {
  if (cubicExpanded_ == expanded) return;
  cubicExpanded_ = expanded;
  recompute();
}

void CargoIntakeController::setCapacityUnit(CapacityUnit unit) {
  if (capacityUnit_ == unit) return;
  capacityUnit_ = unit;
  recompute();
}

void CargoIntakeController::setCapacityBasis(CapacityBasis basis) {
  if (capacityBasis_ == basis) return;
  capacityBasis_ = basis;
  recompute();
}

void CargoIntakeController::setStowageFactorUnit(StowageFactorUnit unit) {
  if (stowageFactorUnit_ == unit) return;
  stowageFactorUnit_ = unit;
  recompute();
}

std::optional<double> CargoIntakeController::parse(const QString& text) {
  return readTypedNumber(text, kToolsNumberFormat);
}

VesselState CargoIntakeController::vessel() const {
  VesselState v;
  v.summerDwt = parse(text(Field::summerDwt));
  v.summerDraft = parse(text(Field::summerDraft));
  v.tpc = parse(text(Field::tpc));
  // Only the selected basis counts; the other two keep their text unused.
  switch (fwaBasis_) {
    case FwaBasis::displacement: v.displacement = parse(text(Field::displacement)); break;
    case FwaBasis::lightship: v.lightship = parse(text(Field::lightship)); break;
    case FwaBasis::manualFwa: v.fwaManual = parse(text(Field::manualFwa)); break;
  }
  return v;
}

DeductiblesState CargoIntakeController::deductibles() const {
  return DeductiblesState{parse(text(Field::bunkersRob)), parse(text(Field::freshWater)), parse(text(Field::constants)),
                          parse(text(Field::unpumpableBallast))};
}

std::vector<PortRotationRow> CargoIntakeController::portRows() const {
  std::vector<PortRotationRow> rows;
  rows.reserve(ports_.size());
  for (const PortInputs& port : ports_) {
    PortRotationRow row;
    const QString name = port.name.trimmed();
    if (!name.isEmpty()) row.name = name.toStdString();
    row.type = port.type;
    row.permissibleDraft = parse(port.permissibleDraft);
    row.density = parse(port.density);
    row.zone = port.zone;
    row.bunkersConsumed = parse(port.bunkersConsumed);
    row.freshWaterConsumed = parse(port.freshWaterConsumed);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<CubicState> CargoIntakeController::cubic() const {
  if (!cubicExpanded_) return std::nullopt;
  CubicState c;
  c.capacity = parse(text(Field::capacity));
  c.capacityUnit = capacityUnit_;
  c.stowageFactor = parse(text(Field::stowageFactor));
  c.stowageFactorUnit = stowageFactorUnit_;
  c.brokenStowagePct = parse(text(Field::brokenStowage));
  return c;
}

QString CargoIntakeController::label(Field field) {
  switch (field) {
    case Field::vesselName: return QStringLiteral("Vessel name (optional)");
    case Field::summerDwt: return QStringLiteral("Summer DWT");
    case Field::summerDraft: return QStringLiteral("Summer draft");
    case Field::tpc: return QStringLiteral("TPC (salt water)");
    case Field::displacement: return QStringLiteral("Summer displacement");
    case Field::lightship: return QStringLiteral("Lightship");
    case Field::manualFwa: return QStringLiteral("Fresh Water Allowance");
    case Field::bunkersRob: return QStringLiteral("Bunkers ROB");
    case Field::freshWater: return QStringLiteral("Fresh water");
    case Field::constants: return QStringLiteral("Constants");
    case Field::unpumpableBallast: return QStringLiteral("Unpumpable ballast");
    case Field::capacity: return QStringLiteral("Capacity");
    case Field::stowageFactor: return QStringLiteral("Stowage factor");
    case Field::brokenStowage: return QStringLiteral("Broken stowage");
  }
  return {};
}

QString CargoIntakeController::portLabel(PortFieldKind kind) {
  switch (kind) {
    case PortFieldKind::name: return QStringLiteral("Port name (optional)");
    case PortFieldKind::permissibleDraft: return QStringLiteral("Permissible draft");
    case PortFieldKind::density: return QStringLiteral("Density");
    case PortFieldKind::bunkersConsumed: return QStringLiteral("Bunkers consumed");
    case PortFieldKind::freshWaterConsumed: return QStringLiteral("FW consumed");
  }
  return {};
}

std::optional<QString> CargoIntakeController::refusedFieldSentence() const {
  const auto refused = [](const QString& text) { return isRefusedNumberText(text, kToolsNumberFormat); };
  std::vector<Field> fields{Field::summerDwt,  Field::summerDraft, Field::tpc,       fwaField(),
                            Field::bunkersRob, Field::freshWater,  Field::constants, Field::unpumpableBallast};
  for (const Field field : fields) {
    if (refused(text(field))) return notANumberSentence(label(field));
  }
  for (int row = 0; row < ports_.size(); ++row) {
    const PortInputs& port = ports_[row];
    std::vector<std::pair<PortFieldKind, const QString*>> portFields{
        {PortFieldKind::permissibleDraft, &port.permissibleDraft}, {PortFieldKind::density, &port.density}};
    if (row > 0) {
      portFields.push_back({PortFieldKind::bunkersConsumed, &port.bunkersConsumed});
      portFields.push_back({PortFieldKind::freshWaterConsumed, &port.freshWaterConsumed});
    }
    for (const auto& [kind, portText] : portFields) {
      // "Density (Port 2)": the port as its box is headed.
      if (refused(*portText))
        return notANumberSentence(portLabel(kind) + QStringLiteral(" (Port ") + QString::number(row + 1) +
                                  QStringLiteral(")"));
    }
  }
  if (cubicExpanded_) {
    for (const Field field : {Field::capacity, Field::stowageFactor, Field::brokenStowage}) {
      if (refused(text(field))) return notANumberSentence(label(field));
    }
  }
  return std::nullopt;
}

QString CargoIntakeController::promptText() {
  return QStringLiteral(
      "Enter the vessel DWT, summer draft and TPC, and each port's permissible draft and water density, to see the "
      "result.");
}

QString CargoIntakeController::footnoteText() {
  return QStringLiteral(
      "Assumptions: TPC is treated as constant near the summer draft; trim, hog/sag and hydrostatic-table "
      "interpolation are out of scope. Full cargo is assumed on board at every port (load-limited rotation; no "
      "partial-discharge legs).");
}

void CargoIntakeController::recompute() {
  Results next;
  // A refused figure is no figure: worked out without it, the result would
  // stand for inputs the surveyor did not type.
  if (std::optional<QString> refused = refusedFieldSentence()) {
    next.message = std::move(*refused);
    results_ = std::move(next);
    emit changed();
    return;
  }
  try {
    const IntakeResult result = computeIntake(vessel(), deductibles(), portRows(), cubic());
    next.hasResult = true;
    next.maxIntake = tonnes(result.maxCargo);
    next.governedBy = QStringLiteral("Governed by ") + governingPhrase(result.governing());
    for (std::size_t i = 0; i < result.constraints.size(); ++i) {
      const Constraint& c = result.constraints[i];
      next.limits.append(LimitRow{limitLabel(c), tonnes(c.maxCargo), i == result.governingIndex});
    }
    next.sensitivity = sensitivityLine(result.sensitivity);
    for (const std::string& warning : result.warnings) next.warnings << QString::fromStdString(warning);
  } catch (const EngineInputError& e) {
    // Only the consumption failure speaks for itself; any other missing or
    // unusable figure gets the one prompt.
    next.message = e.field() == "consumption" ? QString::fromStdString(e.message()) : promptText();
  }
  results_ = std::move(next);
  emit changed();
}

}  // namespace tw
