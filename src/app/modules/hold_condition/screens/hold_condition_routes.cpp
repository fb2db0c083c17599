#include "modules/hold_condition/screens/hold_condition_routes.h"

#include "app/placeholder_screen.h"
#include "shell/navigator.h"

namespace tw {

void addHoldConditionRoutes(RouteTable& table) {
  table.add(routes::kHoldCondition, placeholderBuilder(QStringLiteral("Hold Condition"), routes::kHoldCondition));
  table.add(routes::kHoldConditionNew, placeholderBuilder(QStringLiteral("New Job"), routes::kHoldConditionNew));
  table.add(routes::kHoldConditionJob, placeholderBuilder(QStringLiteral("Job"), routes::kHoldConditionJob));
  table.add(routes::kHoldConditionArea, placeholderBuilder(QStringLiteral("Area"), routes::kHoldConditionArea));
  table.add(routes::kHoldConditionFinding,
            placeholderBuilder(QStringLiteral("Finding"), routes::kHoldConditionFinding));
  table.add(routes::kHoldConditionRecommendations,
            placeholderBuilder(QStringLiteral("Recommendations"), routes::kHoldConditionRecommendations));
  table.add(routes::kHoldConditionPastJobs,
            placeholderBuilder(QStringLiteral("Past Jobs"), routes::kHoldConditionPastJobs));
  table.add(routes::kHoldConditionPastJob,
            placeholderBuilder(QStringLiteral("Past Job"), routes::kHoldConditionPastJob));
}

}  // namespace tw
