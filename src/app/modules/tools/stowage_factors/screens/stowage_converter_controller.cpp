/*
 * Converts one typed stowage factor between three units, going through m3/MT. The text and the
 * selected unit are the only state. Each setter emits changed() on a real change only, and results
 * are worked out afresh from that state on every call, so no cached figure can fall out of step.
 */
#include "modules/tools/stowage_factors/screens/stowage_converter_controller.h"

#include "core/utils/number_text.h"
#include "modules/tools/stowage_factors/stowage_units.h"
#include "shared/input/typed_number.h"

namespace tw {

using namespace stowage_factors;

StowageConverterController::StowageConverterController(QObject* parent) : QObject(parent) {}

QString StowageConverterController::unitLabel(Unit unit) {
  switch (unit) {
    case Unit::m3PerMt: return QStringLiteral("m3/MT");
    case Unit::ft3PerMt: return QStringLiteral("ft3/MT");
    case Unit::ft3PerLt: return QStringLiteral("ft3/LT");
  }
  return {};
}

void StowageConverterController::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  emit changed();
}

void StowageConverterController::setUnit(Unit unit) {
  if (unit == unit_) return;
  unit_ = unit;
  emit changed();
}

std::optional<double> StowageConverterController::m3PerMt() const {
  // Trimmed, a comma read as the point, a plain decimal only.
  const std::optional<double> typed = readTypedNumber(text_, kConverterNumberFormat);
  // Written as a negated comparison, so a NaN would be refused along with zero and negatives, and
  // the density reciprocal is not asked for zero.
  if (!typed || !(*typed > 0)) return std::nullopt;
  const double value = *typed;
  switch (unit_) {
    case Unit::m3PerMt: return value;
    case Unit::ft3PerMt: return value / kCubicFeetPerCubicMetre;
    // With the factors quoted in noteText(), 40 ft3/LT gives 40 / 35.3147 / 1.01605, about 1.115
    // m3/MT.
    case Unit::ft3PerLt: return value / kCubicFeetPerCubicMetre / kTonnesPerLongTon;
  }
  return std::nullopt;
}

QList<StowageConverterController::ResultRow> StowageConverterController::resultRows() const {
  const std::optional<double> m = m3PerMt();
  // An empty list is the signal for the page to show its prompt instead of the card.
  if (!m) return {};
  return {{unitLabel(Unit::m3PerMt), fixedQText(*m, 2)},
          {unitLabel(Unit::ft3PerMt), fixedQText(stowageCubicFeet(*m, false), 1)},
          {unitLabel(Unit::ft3PerLt), fixedQText(stowageCubicFeet(*m, true), 1)},
          {QStringLiteral("Density t/m3"), fixedQText(stowageDensity(*m), 2)}};
}

QString StowageConverterController::promptText() { return QStringLiteral("Enter a positive value to convert."); }

QString StowageConverterController::noteText() {
  return QStringLiteral(
      "1 m3 = 35.3147 ft3; 1 long ton = 1.01605 metric tonnes. Density is the reciprocal of the stowage factor.");
}

}  // namespace tw
