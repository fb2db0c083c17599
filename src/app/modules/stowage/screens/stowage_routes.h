#pragma once
// The stowage module's named routes and its home screen. A route whose
// screen is not part of the program yet opens a placeholder.

#include "shell/screen_builder.h"

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kStowage{"/stowage"};
inline constexpr QLatin1StringView kStowageNew{"/stowage/new"};
inline constexpr QLatin1StringView kStowageJob{"/stowage/job"};
inline constexpr QLatin1StringView kStowageSetup{"/stowage/setup"};
inline constexpr QLatin1StringView kStowageGrid{"/stowage/grid"};
inline constexpr QLatin1StringView kStowagePlanner{"/stowage/planner"};
inline constexpr QLatin1StringView kStowageExport{"/stowage/export"};
inline constexpr QLatin1StringView kStowagePastJobs{"/stowage/past-jobs"};
}  // namespace routes

// The home screen: built by the route "/stowage" and by the hub card.
QWidget* buildStowageHome(const RouteContext& context);

// Adds the module's routes to the table, in this order.
void addStowageRoutes(RouteTable& table);

}  // namespace tw
