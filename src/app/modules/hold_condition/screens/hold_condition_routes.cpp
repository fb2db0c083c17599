#include "modules/hold_condition/screens/hold_condition_routes.h"

#include "modules/hold_condition/screens/hc_area_screen.h"
#include "modules/hold_condition/screens/hc_create_job_screen.h"
#include "modules/hold_condition/screens/hc_finding_screen.h"
#include "modules/hold_condition/screens/hc_home_screen.h"
#include "modules/hold_condition/screens/hc_job_card_screen.h"
#include "modules/hold_condition/screens/hc_past_jobs_screen.h"
#include "modules/hold_condition/screens/hc_recommendations_screen.h"
#include "shell/navigator.h"

namespace tw {

void addHoldConditionRoutes(RouteTable& table) {
  table.add(routes::kHoldCondition, [](const RouteContext&) { return new HcHomeScreen; });
  table.add(routes::kHoldConditionNew, [](const RouteContext&) { return new HcCreateJobScreen; });
  // These screens read their argument themselves; any other argument leaves
  // them waiting.
  table.add(
      routes::kHoldConditionJob, [](const RouteContext&) { return new HcJobCardScreen; }, RouteArguments::Required);
  table.add(
      routes::kHoldConditionArea, [](const RouteContext&) { return new HcAreaScreen; }, RouteArguments::Required);
  table.add(
      routes::kHoldConditionFinding, [](const RouteContext&) { return new HcFindingScreen; }, RouteArguments::Required);
  table.add(
      routes::kHoldConditionRecommendations, [](const RouteContext&) { return new HcRecommendationsScreen; },
      RouteArguments::Required);
  table.add(routes::kHoldConditionPastJobs, [](const RouteContext&) { return new HcPastJobsScreen; });
  table.add(
      routes::kHoldConditionPastJob, [](const RouteContext&) { return new HcPastJobDetailScreen; },
      RouteArguments::Required);
}

}  // namespace tw
