#include "features/settings/settings_routes.h"

#include "app/placeholder_screen.h"
#include "features/settings/company_config_screen.h"
#include "features/settings/settings_wiring.h"
#include "shell/navigator.h"

namespace tw {

void addSettingsRoutes(RouteTable& table) {
  table.add(routes::kSettings, [](const RouteContext&) { return new SettingsScreen(programSettingsOptions()); });
  table.add(routes::kSettingsCompany, [](const RouteContext&) { return new CompanyConfigScreen; });
  table.add(routes::kCloudSyncIntro, placeholderBuilder(QStringLiteral("Cloud sync"), routes::kCloudSyncIntro));
  table.add(routes::kCloudSyncRecentlyDeleted,
            placeholderBuilder(QStringLiteral("Recently deleted"), routes::kCloudSyncRecentlyDeleted));
}

}  // namespace tw
