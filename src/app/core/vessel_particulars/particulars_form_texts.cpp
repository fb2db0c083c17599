#include "core/vessel_particulars/particulars_form_texts.h"

#include "core/utils/number_text.h"

#include <cmath>

namespace tw {

namespace {

std::optional<QString> textOrNone(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  return text;
}

std::optional<long long> wholeNumber(const QString& text) {
  const QString trimmed = text.trimmed();
  bool ok = false;
  const long long value = trimmed.toLongLong(&ok);
  return ok ? std::optional<long long>(value) : std::nullopt;
}

// Digits with at most one point, nothing else: QString::toDouble alone would
// also take exponents, "inf" and "nan".
std::optional<double> decimalNumber(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  int points = 0;
  int digits = 0;
  for (int i = 0; i < trimmed.size(); ++i) {
    const QChar c = trimmed.at(i);
    if (c == u'.') {
      ++points;
    } else if (c >= u'0' && c <= u'9') {
      ++digits;
    } else if (!(i == 0 && (c == u'-' || c == u'+'))) {
      return std::nullopt;
    }
  }
  if (points > 1 || digits == 0) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString optionalText(const std::optional<QString>& text) { return text.value_or(QString()); }

QString optionalNumber(const std::optional<double>& value) {
  return value ? QString::fromStdString(numberText(*value)) : QString();
}

}  // namespace

VesselParticulars particularsFromForm(const ParticularsFormTexts& texts) {
  VesselParticulars particulars;
  particulars.imoNumber = textOrNone(texts.imoNumber);
  particulars.callSign = textOrNone(texts.callSign);
  particulars.flag = textOrNone(texts.flag);
  particulars.classification = textOrNone(texts.classification);
  particulars.owner = textOrNone(texts.owner);
  particulars.yearBuilt = wholeNumber(texts.yearBuilt);
  particulars.deliveryDate = textOrNone(texts.deliveryDate);
  particulars.grossTonnage = decimalNumber(texts.grossTonnage);
  particulars.netTonnage = decimalNumber(texts.netTonnage);
  particulars.dwt = decimalNumber(texts.dwt);
  particulars.summerDraft = decimalNumber(texts.summerDraft);
  particulars.lightship = decimalNumber(texts.lightship);
  return particulars;
}

ParticularsFormTexts formTextsFrom(const VesselParticulars& particulars) {
  ParticularsFormTexts texts;
  texts.imoNumber = optionalText(particulars.imoNumber);
  texts.callSign = optionalText(particulars.callSign);
  texts.flag = optionalText(particulars.flag);
  texts.classification = optionalText(particulars.classification);
  texts.owner = optionalText(particulars.owner);
  texts.yearBuilt = particulars.yearBuilt ? QString::number(*particulars.yearBuilt) : QString();
  texts.deliveryDate = optionalText(particulars.deliveryDate);
  texts.grossTonnage = optionalNumber(particulars.grossTonnage);
  texts.netTonnage = optionalNumber(particulars.netTonnage);
  texts.dwt = optionalNumber(particulars.dwt);
  texts.summerDraft = optionalNumber(particulars.summerDraft);
  texts.lightship = optionalNumber(particulars.lightship);
  return texts;
}

std::optional<VesselDetails> vesselDetailsFromForm(const ParticularsFormTexts& texts) {
  VesselParticulars particulars = particularsFromForm(texts);
  if (particulars.isEmpty()) return std::nullopt;
  return VesselDetails(0, std::move(particulars));
}

}  // namespace tw
