#pragma once
// The program's route table: every screen that can be opened by name, in
// order (41 routes). Each area declares its routes beside its screens
// (features/<f>/<f>_routes.h, modules/<m>/screens/<m>_routes.h: the names as
// constants and an add…Routes function); this table calls them in order. The
// tools home has no entry: only its hub card opens it, under the name "/tools".

#include "features/hub/hub_module.h"
#include "shell/navigator.h"

namespace tw {

RouteTable appRouteTable();

// The table with the hub built over the given modules (tests).
RouteTable appRouteTable(HubModuleSource hubModules);

}  // namespace tw
