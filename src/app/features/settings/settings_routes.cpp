#include "features/settings/settings_routes.h"

#include "features/settings/cloud_sync_intro_screen.h"
#include "features/settings/company_config_screen.h"
#include "features/settings/recently_deleted_screen.h"
#include "features/settings/settings_wiring.h"
#include "shell/navigator.h"

namespace tw {

void addSettingsRoutes(RouteTable& table) {
  table.add(routes::kSettings, [](const RouteContext&) { return new SettingsScreen(programSettingsOptions()); });
  table.add(routes::kSettingsCompany, [](const RouteContext&) { return new CompanyConfigScreen; });
  table.add(routes::kCloudSyncIntro, [](const RouteContext&) { return new CloudSyncIntroScreen; });
  table.add(routes::kCloudSyncRecentlyDeleted, [](const RouteContext&) { return new RecentlyDeletedScreen; });
}

}  // namespace tw
