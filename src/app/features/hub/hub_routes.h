#pragma once
// The hub's named route "/".

#include "features/hub/hub_module.h"

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kHub{"/"};
}  // namespace routes

// Adds "/": the hub over the given modules, with the program's update banner.
void addHubRoutes(RouteTable& table, HubModuleSource modules);

}  // namespace tw
