#pragma once
// The survey type of a job: stored code and label, listed in this order.

#include <QList>
#include <QString>

#include <optional>

namespace tw {

enum class SurveyType { loading, discharging, preShipment, transit };

const QList<SurveyType>& allSurveyTypes();
QString surveyTypeCode(SurveyType type);   // "pre_shipment"
QString surveyTypeLabel(SurveyType type);  // "Pre Shipment"
// Exact, case-sensitive match of a stored code; none or any other text gives
// discharging.
SurveyType surveyTypeFromDb(const std::optional<QString>& code);

}  // namespace tw
