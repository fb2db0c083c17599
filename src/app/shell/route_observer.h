#pragma once
// Tells screens when their route becomes visible.
//
// A screen subscribes with its own route; it is told "pushed" at once (on its
// first subscription to that route) and "next popped" whenever the route
// directly above its own (a page, a dialog or a bottom sheet) has closed and
// left its route on top again. That is how lists reload after a pushed screen
// returns.
//
// Widgets rarely talk to the observer directly: a RouteAwareness child does
// the subscribing and unsubscribing and turns the notices into signals.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tw {

class Route;

class RouteAware {
 public:
  virtual ~RouteAware() = default;
  virtual void didPush() {}
  virtual void didPopNext() {}
};

class RouteObserver : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Adds aware to route's subscribers; on the first subscription of aware to
  // that route it calls didPush() at once.
  void subscribe(RouteAware* aware, Route* route);
  // Removes aware from every route.
  void unsubscribe(RouteAware* aware);
  int subscriberCount(const Route* route) const;

  // Called by the navigator: popped has closed and next is on top again.
  void didPop(Route* popped, Route* next);

 private:
  QHash<const Route*, QList<RouteAware*>> subscribers_;
};

// Subscribes a screen with its own route as soon as the screen sits on one,
// and unsubscribes when the screen goes away.
//
//   auto* aware = new RouteAwareness(this);
//   connect(aware, &RouteAwareness::pushed, this, &MyScreen::reload);
//   connect(aware, &RouteAwareness::nextPopped, this, &MyScreen::reload);
//
// The subscription is made when the navigator places the screen (after the
// screen's constructor has returned, so connections made there see
// "pushed"), or at the screen's first show when it sits inside another
// screen. The observer is the one of the route's navigator.
class RouteAwareness final : public QObject, public RouteAware {
  Q_OBJECT
 public:
  explicit RouteAwareness(QWidget* screen);
  ~RouteAwareness() override;

  Route* route() const { return route_; }
  bool isSubscribed() const { return observer_ != nullptr; }

  void didPush() override;
  void didPopNext() override;

 Q_SIGNALS:
  void pushed();
  void nextPopped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void trySubscribe();

  QWidget* screen_;
  QPointer<Route> route_;
  QPointer<RouteObserver> observer_;
};

}  // namespace tw
