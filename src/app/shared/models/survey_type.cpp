#include "shared/models/survey_type.h"

namespace tw {

const QList<SurveyType>& allSurveyTypes() {
  static const QList<SurveyType> all(SurveyType::all().begin(), SurveyType::all().end());
  return all;
}

}  // namespace tw
