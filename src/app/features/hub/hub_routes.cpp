#include "features/hub/hub_routes.h"

#include "core/updates/update_service.h"
#include "features/hub/hub_screen.h"
#include "features/updates/update_banner.h"
#include "shell/navigator.h"

namespace tw {

void addHubRoutes(RouteTable& table, HubModuleSource modules) {
  table.add(routes::kHub, [modules](const RouteContext&) {
    auto* hub = new InspectionHubScreen(modules);
    bindUpdateBanner(hub->updateBannerArea(), UpdateService::instance());
    return hub;
  });
}

}  // namespace tw
