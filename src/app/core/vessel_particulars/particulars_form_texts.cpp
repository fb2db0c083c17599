/*
 * Converts between the texts of a create-job form and a particulars record, field by field in both
 * directions. Reading turns a blank text and an unreadable number alike into none, so the record
 * cannot tell which of the two was typed. Writing turns none into an empty text.
 */
#include "core/vessel_particulars/particulars_form_texts.h"

#include "core/vessel_particulars/particulars_field_rules.h"

namespace tw {

namespace {

// Trimming decides only whether the text is blank; what is returned is the text as typed.
std::optional<QString> textOrNone(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  return text;
}

// The create-job forms read a point as the decimal mark and nothing else:
// "12,5" and "12,000" are not numbers there (their fields say so).
std::optional<double> decimalNumber(const QString& text) { return readTypedNumber(text, kCreateFormDecimalFormat); }

QString optionalText(const std::optional<QString>& text) { return text.value_or(QString()); }

// The text holds 15 significant digits, so a figure with more comes back rounded when the form is
// read again.
QString optionalNumber(const std::optional<double>& value) { return value ? particularsNumberText(*value) : QString(); }

}  // namespace

VesselParticulars particularsFromForm(const ParticularsFormTexts& texts) {
  VesselParticulars particulars;
  particulars.imoNumber = textOrNone(texts.imoNumber);
  particulars.callSign = textOrNone(texts.callSign);
  particulars.flag = textOrNone(texts.flag);
  particulars.classification = textOrNone(texts.classification);
  particulars.owner = textOrNone(texts.owner);
  // "19x8" gives none, just as an empty text does.
  particulars.yearBuilt = readWholeNumber(texts.yearBuilt);
  particulars.deliveryDate = textOrNone(texts.deliveryDate);
  particulars.grossTonnage = decimalNumber(texts.grossTonnage);
  particulars.netTonnage = decimalNumber(texts.netTonnage);
  particulars.dwt = decimalNumber(texts.dwt);
  particulars.summerDraft = decimalNumber(texts.summerDraft);
  particulars.lightship = decimalNumber(texts.lightship);
  return particulars;
}

// The form has no place for LOA, LBP, beam and moulded depth, so a record turned into texts and
// back loses them.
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
  // The test looks at the record after reading, not at the texts: a form whose only entry is
  // "12,5" for a decimal counts as empty too.
  if (particulars.isEmpty()) return std::nullopt;
  return VesselDetails(0, std::move(particulars));
}

}  // namespace tw
