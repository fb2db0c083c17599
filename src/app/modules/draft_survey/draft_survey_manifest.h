#pragma once
// The draft survey module's description for the registry and the hub.

#include "core/modules/module_manifest.h"

namespace tw {

class AppDatabase;

// id "draft_survey", title "Draft Survey", icon "straighten", route
// "/draft-survey", its database module, its bundle codec, and a badge of its
// active jobs read through the given database.
ModuleManifest draftSurveyManifest(AppDatabase& database);
ModuleManifest draftSurveyManifest();  // through AppDatabase::instance()

}  // namespace tw
