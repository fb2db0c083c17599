#pragma once
// The module guide's named route; its argument is the ModuleGuide to show.

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kGuide{"/guide"};
}  // namespace routes

// Adds "/guide".
void addGuideRoutes(RouteTable& table);

}  // namespace tw
