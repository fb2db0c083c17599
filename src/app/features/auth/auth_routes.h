#pragma once
// The sign-in screens' named routes: the splash (the program's first route)
// and the sign-in screen.

#include <QLatin1StringView>

namespace tw {

class RouteTable;

namespace routes {
inline constexpr QLatin1StringView kSplash{"/splash"};
inline constexpr QLatin1StringView kLogin{"/login"};
}  // namespace routes

// Adds "/splash" and "/login", in this order.
void addAuthRoutes(RouteTable& table);

}  // namespace tw
