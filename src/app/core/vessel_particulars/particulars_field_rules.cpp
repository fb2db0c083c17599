#include "core/vessel_particulars/particulars_field_rules.h"

#include "core/utils/number_text.h"

#include <cmath>

namespace tw {

std::optional<double> particularsParseDouble(const QString& text) {
  QString trimmed = text.trimmed();
  trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<long long> particularsParseInt(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const long long value = trimmed.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

bool particularsCanSave(ParticularsFieldKind kind, const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return true;
  switch (kind) {
    case ParticularsFieldKind::text: return true;
    case ParticularsFieldKind::digits: return particularsParseInt(trimmed).has_value();
    case ParticularsFieldKind::decimal: return particularsParseDouble(trimmed).has_value();
  }
  return false;
}

QString particularsNumberText(double value) { return QString::fromStdString(numberText(value)); }

}  // namespace tw
