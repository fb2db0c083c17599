#include "modules/draft_survey/screens/draft_survey_routes.h"

#include "app/placeholder_screen.h"
#include "modules/draft_survey/screens/ds_create_job_screen.h"
#include "modules/draft_survey/screens/ds_job_card_screen.h"
#include "shell/navigator.h"

namespace tw {

QWidget* buildDraftSurveyHome(const RouteContext&) {
  return new PlaceholderScreen(QStringLiteral("Draft Survey"), routes::kDraftSurvey);
}

// Placeholders until the survey entry and deductions screens are part of the program.
QWidget* buildDsSurveyScreen(long long, long long, const QString& title) {
  return new PlaceholderScreen(title, QStringLiteral("/draft-survey/survey"));
}

QWidget* buildDsDeductionsScreen(long long, long long, const QString& caption) {
  return new PlaceholderScreen(caption, QStringLiteral("/draft-survey/deductions"));
}

void addDraftSurveyRoutes(RouteTable& table) {
  table.add(routes::kDraftSurvey, buildDraftSurveyHome);
  table.add(routes::kDraftSurveyNew, [](const RouteContext&) { return new DsCreateJobScreen; });
  table.add(routes::kDraftSurveyJob, [](const RouteContext&) { return new DsJobCardScreen; });
  table.add(routes::kDraftSurveyPastJobs,
            placeholderBuilder(QStringLiteral("Past Jobs"), routes::kDraftSurveyPastJobs));
  table.add(routes::kDraftSurveyPastJob, placeholderBuilder(QStringLiteral("Past Job"), routes::kDraftSurveyPastJob));
}

}  // namespace tw
