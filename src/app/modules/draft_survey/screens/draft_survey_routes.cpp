#include "modules/draft_survey/screens/draft_survey_routes.h"

#include "modules/draft_survey/screens/ds_create_job_screen.h"
#include "modules/draft_survey/screens/ds_deductions_screen.h"
#include "modules/draft_survey/screens/ds_home_screen.h"
#include "modules/draft_survey/screens/ds_job_card_screen.h"
#include "modules/draft_survey/screens/ds_past_jobs_screen.h"
#include "modules/draft_survey/screens/ds_survey_screen.h"
#include "shell/navigator.h"

namespace tw {

QWidget* buildDraftSurveyHome(const RouteContext&) { return new DsHomeScreen; }

QWidget* buildDsSurveyScreen(long long surveyId, long long jobId, const QString& title) {
  return new DsSurveyScreen(surveyId, jobId, title);
}

QWidget* buildDsDeductionsScreen(long long jobId, long long surveyId, const QString& caption) {
  return new DsDeductionsScreen(jobId, surveyId, caption);
}

void addDraftSurveyRoutes(RouteTable& table) {
  table.add(routes::kDraftSurvey, buildDraftSurveyHome);
  table.add(routes::kDraftSurveyNew, [](const RouteContext&) { return new DsCreateJobScreen; });
  table.add(
      routes::kDraftSurveyJob, [](const RouteContext&) { return new DsJobCardScreen; }, RouteArguments::Required);
  table.add(routes::kDraftSurveyPastJobs, [](const RouteContext&) { return new DsPastJobsScreen; });
  table.add(
      routes::kDraftSurveyPastJob, [](const RouteContext&) { return new DsPastJobDetailScreen; },
      RouteArguments::Required);
}

}  // namespace tw
