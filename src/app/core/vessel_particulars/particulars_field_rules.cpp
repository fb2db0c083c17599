/*
 * Ties each kind of particulars field to its number format and reading rule, and writes numbers as
 * text that those rules read back.
 */
#include "core/vessel_particulars/particulars_field_rules.h"

#include "core/utils/number_text.h"

namespace tw {

NumberFormat particularsNumberFormat(ParticularsFieldKind kind) {
  return kind == ParticularsFieldKind::digits ? kParticularsDigitsFormat : kParticularsDecimalFormat;
}

std::optional<PlausibleRange> particularsPlausibleRange(const QString& key) {
  // The key must match exactly, upper and lower case included.
  if (key == QLatin1String("summerDraft")) return kDraughtRangeM;
  return std::nullopt;
}

std::optional<double> particularsParseDouble(const QString& text) {
  return readTypedNumber(text, kParticularsDecimalFormat);
}

std::optional<long long> particularsParseInt(const QString& text) { return readWholeNumber(text); }

bool particularsCanSave(ParticularsFieldKind kind, const QString& text) {
  const QString trimmed = text.trimmed();
  // Blank texts must be let through first: the number readers give none for them, which would stop
  // the surveyor from clearing a field.
  if (trimmed.isEmpty()) return true;
  switch (kind) {
    case ParticularsFieldKind::text: return true;
    case ParticularsFieldKind::digits: return particularsParseInt(trimmed).has_value();
    case ParticularsFieldKind::decimal: return particularsParseDouble(trimmed).has_value();
  }
  // Reached only by a value outside the enumeration, which is refused.
  return false;
}

QString particularsNumberText(double value) {
  // Rounding comes first, as the shortest form of the unrounded value could show up to 17 digits.
  return QString::fromStdString(numberTextWithoutExponent(roundSignificant(value, 15)));
}

}  // namespace tw
