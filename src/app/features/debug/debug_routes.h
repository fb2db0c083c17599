#pragma once
// The crash log viewer's named route.

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kDebugLogs{"/debug/logs"};
}  // namespace routes

// Adds "/debug/logs" (no argument).
void addDebugRoutes(RouteTable& table);

}  // namespace tw
