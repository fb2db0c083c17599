#pragma once
// The program-wide handles of the shell: the key through which code without
// a screen at hand reaches the navigator (the account service returns to the
// hub through it), and the route observer that every screen subscribes to.

namespace tw {

class Navigator;
class RouteObserver;

class NavigatorKey {
 public:
  // The navigator attached to this key, or null.
  Navigator* currentState() const;
  // The shell attaches its navigator; a navigator detaches itself when it is
  // destroyed (only when it is still the attached one).
  void attach(Navigator* navigator);
  void detach(const Navigator* navigator);

 private:
  Navigator* navigator_ = nullptr;
};

NavigatorKey& appNavigatorKey();
RouteObserver& appRouteObserver();

}  // namespace tw
