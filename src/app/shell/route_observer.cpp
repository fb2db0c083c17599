#include "shell/route_observer.h"

#include "shell/navigator.h"
#include "shell/route.h"
#include "shell/route_events.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tw {

void RouteObserver::subscribe(RouteAware* aware, Route* route) {
  if (!aware || !route) return;
  auto it = subscribers_.find(route);
  if (it == subscribers_.end()) {
    it = subscribers_.insert(route, {});
    connect(route, &QObject::destroyed, this, [this, route]() { subscribers_.remove(route); });
  }
  if (it->contains(aware)) return;
  it->append(aware);
  aware->didPush();
}

void RouteObserver::unsubscribe(RouteAware* aware) {
  for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it) it->removeAll(aware);
}

int RouteObserver::subscriberCount(const Route* route) const {
  const auto it = subscribers_.constFind(route);
  return it == subscribers_.constEnd() ? 0 : static_cast<int>(it->size());
}

void RouteObserver::didPop(Route* /*popped*/, Route* next) {
  if (!next) return;
  const auto it = subscribers_.constFind(next);
  if (it == subscribers_.constEnd()) return;
  const QList<RouteAware*> snapshot = *it;
  for (RouteAware* aware : snapshot) {
    // A subscriber may unsubscribe another one while being told.
    const auto now = subscribers_.constFind(next);
    if (now == subscribers_.constEnd() || !now->contains(aware)) continue;
    aware->didPopNext();
  }
}

RouteAwareness::RouteAwareness(QWidget* screen) : QObject(screen), screen_(screen) {
  screen_->installEventFilter(this);
  // Already on a route (built inside a screen that is shown): subscribe once
  // the caller has made its connections.
  QTimer::singleShot(0, this, [this]() { trySubscribe(); });
}

RouteAwareness::~RouteAwareness() {
  if (observer_) observer_->unsubscribe(this);
}

void RouteAwareness::didPush() { Q_EMIT pushed(); }
void RouteAwareness::didPopNext() { Q_EMIT nextPopped(); }

bool RouteAwareness::eventFilter(QObject* watched, QEvent* event) {
  if (watched == screen_ && !observer_ &&
      (event->type() == routeAttachedEventType() || event->type() == QEvent::Show)) {
    trySubscribe();
  }
  return QObject::eventFilter(watched, event);
}

void RouteAwareness::trySubscribe() {
  if (observer_) return;
  Route* route = Route::of(screen_);
  if (!route || !route->isActive()) return;
  RouteObserver* observer = route->navigator()->observer();
  if (!observer) return;
  route_ = route;
  observer_ = observer;
  observer->subscribe(this, route);
}

}  // namespace tw
