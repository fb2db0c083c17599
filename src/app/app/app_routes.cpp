#include "app/app_routes.h"

#include "core/widgets/photo_routes.h"
#include "features/auth/auth_routes.h"
#include "features/debug/debug_routes.h"
#include "features/guide/guide_routes.h"
#include "features/hub/hub_routes.h"
#include "features/settings/settings_routes.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "modules/stowage/screens/stowage_routes.h"

namespace tw {

RouteTable appRouteTable() { return appRouteTable(registeredHubModules()); }

RouteTable appRouteTable(HubModuleSource hubModules) {
  // Each area adds its own routes; the order of these calls is the table's.
  RouteTable t;
  addAuthRoutes(t);
  addSettingsRoutes(t);
  addHubRoutes(t, std::move(hubModules));
  addSteelCoilRoutes(t);
  addPhotoRoutes(t);
  addHoldConditionRoutes(t);
  addDraftSurveyRoutes(t);
  addStowageRoutes(t);
  addDebugRoutes(t);
  addGuideRoutes(t);
  return t;
}

}  // namespace tw
