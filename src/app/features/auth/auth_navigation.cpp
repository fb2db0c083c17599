#include "features/auth/auth_navigation.h"

#include "core/auth/auth_service.h"
#include "features/hub/hub_routes.h"
#include "shared/constants/app_keys.h"
#include "shell/navigator.h"
#include "shell/route.h"

namespace tw {

void routeToHubAfterRevoke(Navigator* navigator) {
  if (!navigator) return;
  const Route* top = navigator->currentRoute();
  if (!top) return;
  const QString& name = top->name();
  if (name == QLatin1String("/login") || name == QLatin1String("/splash") || name == QLatin1String("/")) return;
  navigator->pushNamedAndRemoveUntil(routes::kHub, [](const Route&) { return false; });
}

void installAuthNavigation(AuthService* auth) {
  (auth ? *auth : AuthService::instance()).setRevokeHandler([]() {
    routeToHubAfterRevoke(appNavigatorKey().currentState());
  });
}

}  // namespace tw
