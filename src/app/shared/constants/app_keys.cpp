#include "shared/constants/app_keys.h"

#include "shell/navigator.h"
#include "shell/route_observer.h"

namespace tw {

Navigator* NavigatorKey::currentState() const { return navigator_; }

void NavigatorKey::attach(Navigator* navigator) { navigator_ = navigator; }

void NavigatorKey::detach(const Navigator* navigator) {
  if (navigator_ == navigator) navigator_ = nullptr;
}

NavigatorKey& appNavigatorKey() {
  static NavigatorKey key;
  return key;
}

RouteObserver& appRouteObserver() {
  static RouteObserver* observer = new RouteObserver;  // lives for the whole program
  return *observer;
}

}  // namespace tw
