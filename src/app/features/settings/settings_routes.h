#pragma once
// The settings screens' named routes: settings, the company profile and the
// two cloud sync screens (placeholders until they are part of the program).

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kSettings{"/settings"};
inline constexpr QLatin1StringView kSettingsCompany{"/settings/company"};
inline constexpr QLatin1StringView kCloudSyncIntro{"/settings/cloud-sync/intro"};
inline constexpr QLatin1StringView kCloudSyncRecentlyDeleted{"/settings/cloud-sync/recently-deleted"};
}  // namespace routes

// Adds the four routes, in this order.
void addSettingsRoutes(RouteTable& table);

}  // namespace tw
