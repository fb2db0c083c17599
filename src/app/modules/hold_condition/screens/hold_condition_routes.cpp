#include "modules/hold_condition/screens/hold_condition_routes.h"

#include "app/placeholder_screen.h"
#include "modules/hold_condition/screens/hc_area_screen.h"
#include "modules/hold_condition/screens/hc_create_job_screen.h"
#include "modules/hold_condition/screens/hc_finding_screen.h"
#include "modules/hold_condition/screens/hc_job_card_screen.h"
#include "modules/hold_condition/screens/hc_recommendations_screen.h"
#include "shell/navigator.h"

namespace tw {

void addHoldConditionRoutes(RouteTable& table) {
  table.add(routes::kHoldCondition, placeholderBuilder(QStringLiteral("Hold Condition"), routes::kHoldCondition));
  table.add(routes::kHoldConditionNew, [](const RouteContext&) { return new HcCreateJobScreen; });
  // These screens read their argument themselves; any other argument leaves
  // them waiting.
  table.add(routes::kHoldConditionJob, [](const RouteContext&) { return new HcJobCardScreen; });
  table.add(routes::kHoldConditionArea, [](const RouteContext&) { return new HcAreaScreen; });
  table.add(routes::kHoldConditionFinding, [](const RouteContext&) { return new HcFindingScreen; });
  table.add(routes::kHoldConditionRecommendations, [](const RouteContext&) { return new HcRecommendationsScreen; });
  table.add(routes::kHoldConditionPastJobs,
            placeholderBuilder(QStringLiteral("Past Jobs"), routes::kHoldConditionPastJobs));
  table.add(routes::kHoldConditionPastJob,
            placeholderBuilder(QStringLiteral("Past Job"), routes::kHoldConditionPastJob));
}

}  // namespace tw
