#pragma once
// The hold condition module's named routes and their screens.

#include "shell/screen_builder.h"

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kHoldCondition{"/hold-condition"};
inline constexpr QLatin1StringView kHoldConditionNew{"/hold-condition/new"};
inline constexpr QLatin1StringView kHoldConditionJob{"/hold-condition/job"};
inline constexpr QLatin1StringView kHoldConditionArea{"/hold-condition/area"};
inline constexpr QLatin1StringView kHoldConditionFinding{"/hold-condition/finding"};
inline constexpr QLatin1StringView kHoldConditionRecommendations{"/hold-condition/recommendations"};
inline constexpr QLatin1StringView kHoldConditionPastJobs{"/hold-condition/past-jobs"};
inline constexpr QLatin1StringView kHoldConditionPastJob{"/hold-condition/past-job"};
}  // namespace routes

// Adds the module's routes to the table, in this order.
void addHoldConditionRoutes(RouteTable& table);

}  // namespace tw
