#include "modules/steel_coil/v2/report/steel_coil_report_types.h"

namespace tw::coil {

QString folderSegment(PhotoBucketKind kind, long long number) {
  switch (kind) {
    case PhotoBucketKind::coil: return QStringLiteral("Coil ") + QString::number(number);
    case PhotoBucketKind::hold: return QStringLiteral("Hold ") + QString::number(number);
    case PhotoBucketKind::general: return QStringLiteral("General");
    case PhotoBucketKind::particulars: return QStringLiteral("Particulars");
  }
  return {};
}

const ReportLexicon& reportLexiconFor(SurveyType type) {
  static const ReportLexicon loading{
      QStringLiteral("Loading Operations:"),
      QStringLiteral("We give below details of a material described as 'Steel Coils' which was loaded and "
                     "inspected in the presence of our representative."),
      false, false, false};
  static const ReportLexicon discharging{
      QStringLiteral("Discharging Operations:"),
      QStringLiteral("We give below details of a material described as 'Steel Coils' which was discharged and "
                     "inspected in the presence of our representative."),
      true, true, true};
  static const ReportLexicon preShipment{
      QStringLiteral("Pre-shipment Inspection:"),
      QStringLiteral("We give below details of a material described as 'Steel Coils' which was inspected prior "
                     "to shipment in the presence of our representative."),
      false, false, false};
  static const ReportLexicon transit{
      QStringLiteral("Transit Inspection:"),
      QStringLiteral("We give below details of a material described as 'Steel Coils' which was inspected during "
                     "transit in the presence of our representative."),
      false, false, false};
  switch (type) {
    case SurveyType::loading: return loading;
    case SurveyType::discharging: return discharging;
    case SurveyType::preShipment: return preShipment;
    case SurveyType::transit: return transit;
  }
  return discharging;
}

QString coilIdLabel(const Coil& coil) {
  const QString barcode = coil.barcode.value_or(QString()).trimmed();
  if (!barcode.isEmpty()) return barcode;
  return QStringLiteral("Coil ") + QString::number(coil.sequenceNum);
}

QString coilProductLabel(const Coil& coil) {
  const QString plain = QStringLiteral("STEEL COIL");
  if (!coil.productType) return plain;
  switch (*coil.productType) {
    case ProductType::cr: return QStringLiteral("CR STEEL COIL");
    case ProductType::hr: return QStringLiteral("HR STEEL COIL");
    case ProductType::other: {
      const QString other = coil.productTypeOther.value_or(QString()).trimmed();
      return other.isEmpty() ? plain : other;
    }
  }
  return plain;
}

}  // namespace tw::coil
