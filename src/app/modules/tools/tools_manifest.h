#pragma once
// The tools area's description for the registry and the hub: no tables, no
// bundles, no badge.

#include "core/modules/module_manifest.h"

namespace tw {

// id "tools", title "Tools", icon "calculate_outlined", route "/tools".
ModuleManifest toolsManifest();

}  // namespace tw
