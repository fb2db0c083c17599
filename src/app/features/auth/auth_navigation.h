#pragma once
// Where the navigation goes when the account server refuses a refresh: back
// to the hub as the only screen, unless the sign-in screen, the splash screen
// or the hub is already on top.

namespace tw {

class AuthService;
class Navigator;

void routeToHubAfterRevoke(Navigator* navigator);

// Makes the account service use routeToHubAfterRevoke with the program's
// navigator (appNavigatorKey). auth defaults to the program's service.
void installAuthNavigation(AuthService* auth = nullptr);

}  // namespace tw
