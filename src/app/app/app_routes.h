#pragma once
// The program's route table: every screen that can be opened by name, in
// order (41 routes). The tools home has no entry: only its hub card opens it,
// under the name "/tools".

#include "features/hub/hub_module.h"
#include "shell/navigator.h"

namespace tw {

RouteTable appRouteTable();

// The table with the hub built over the given modules (tests).
RouteTable appRouteTable(HubModuleSource hubModules);

}  // namespace tw
