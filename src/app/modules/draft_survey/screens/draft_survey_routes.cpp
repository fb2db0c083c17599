#include "modules/draft_survey/screens/draft_survey_routes.h"

#include "app/placeholder_screen.h"
#include "modules/draft_survey/screens/ds_create_job_screen.h"
#include "modules/draft_survey/screens/ds_home_screen.h"
#include "modules/draft_survey/screens/ds_past_jobs_screen.h"
#include "shell/navigator.h"

namespace tw {

QWidget* buildDraftSurveyHome(const RouteContext&) { return new DsHomeScreen; }

void addDraftSurveyRoutes(RouteTable& table) {
  table.add(routes::kDraftSurvey, buildDraftSurveyHome);
  table.add(routes::kDraftSurveyNew, [](const RouteContext&) { return new DsCreateJobScreen; });
  table.add(routes::kDraftSurveyJob, placeholderBuilder(QStringLiteral("Job"), routes::kDraftSurveyJob));
  table.add(routes::kDraftSurveyPastJobs, [](const RouteContext&) { return new DsPastJobsScreen; });
  table.add(routes::kDraftSurveyPastJob, [](const RouteContext&) { return new DsPastJobDetailScreen; });
}

}  // namespace tw
