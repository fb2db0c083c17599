#pragma once
// The stowage module's description for the registry and the hub.

#include "core/modules/module_manifest.h"

namespace tw {

class AppDatabase;

// id "stowage_plan", title "Stowage Plan", icon "view_quilt", route
// "/stowage", its database module, and a badge of its active jobs (cargo type
// "stowage") read through the given database.
ModuleManifest stowageManifest(AppDatabase& database);
ModuleManifest stowageManifest();  // through AppDatabase::instance()

}  // namespace tw
