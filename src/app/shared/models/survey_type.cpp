#include "shared/models/survey_type.h"

namespace tw {

const QList<SurveyType>& allSurveyTypes() {
  static const QList<SurveyType> all{SurveyType::loading, SurveyType::discharging, SurveyType::preShipment,
                                     SurveyType::transit};
  return all;
}

QString surveyTypeCode(SurveyType type) {
  switch (type) {
    case SurveyType::loading: return QStringLiteral("loading");
    case SurveyType::discharging: return QStringLiteral("discharging");
    case SurveyType::preShipment: return QStringLiteral("pre_shipment");
    case SurveyType::transit: return QStringLiteral("transit");
  }
  return QStringLiteral("discharging");
}

QString surveyTypeLabel(SurveyType type) {
  switch (type) {
    case SurveyType::loading: return QStringLiteral("Loading");
    case SurveyType::discharging: return QStringLiteral("Discharging");
    case SurveyType::preShipment: return QStringLiteral("Pre Shipment");
    case SurveyType::transit: return QStringLiteral("Transit");
  }
  return QStringLiteral("Discharging");
}

SurveyType surveyTypeFromDb(const std::optional<QString>& code) {
  if (code) {
    for (SurveyType t : allSurveyTypes()) {
      if (surveyTypeCode(t) == *code) return t;
    }
  }
  return SurveyType::discharging;
}

}  // namespace tw
