#pragma once
// The survey type of a job (the `survey_type` column of `jobs`): stored code
// and label, listed in this order.

#include "core/utils/coded_enum.h"

#include <QList>
#include <QString>

#include <optional>

namespace tw {

class SurveyType : public CodedEnum<SurveyType> {
 public:
  enum Value : unsigned char { loading, discharging, preShipment, transit };
  static constexpr std::array<EnumCode<Value>, 4> kCodes{{{loading, "loading", "Loading"},
                                                          {discharging, "discharging", "Discharging"},
                                                          {preShipment, "pre_shipment", "Pre Shipment"},
                                                          {transit, "transit", "Transit"}}};
  constexpr SurveyType(Value value) noexcept : value_(value) {}
  constexpr operator Value() const noexcept { return value_; }
  // Exact, case-sensitive match of a stored code; none or any other text
  // gives discharging.
  static SurveyType fromDb(const std::optional<QString>& code) { return lookup(code).value_or(discharging); }

 private:
  Value value_;
};

// The same as lists and texts, for callers that hold QStrings.
const QList<SurveyType>& allSurveyTypes();
inline QString surveyTypeCode(SurveyType type) { return type.codeText(); }    // "pre_shipment"
inline QString surveyTypeLabel(SurveyType type) { return type.labelText(); }  // "Pre Shipment"
inline SurveyType surveyTypeFromDb(const std::optional<QString>& code) { return SurveyType::fromDb(code); }

}  // namespace tw
