#include "features/auth/auth_routes.h"

#include "features/auth/login_screen.h"
#include "features/auth/splash_screen.h"
#include "shell/navigator.h"

namespace tw {

void addAuthRoutes(RouteTable& table) {
  table.add(routes::kSplash, [](const RouteContext&) { return new SplashScreen; });
  table.add(routes::kLogin, [](const RouteContext&) { return new LoginScreen; });
}

}  // namespace tw
