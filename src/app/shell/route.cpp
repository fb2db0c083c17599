#include "shell/route.h"

#include "shell/navigator.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

namespace tw {
namespace detail {

void RouteOutcome::complete(QVariant result) {
  if (done) return;
  done = true;
  value = std::move(result);
  auto resumed = std::move(waiters);
  waiters.clear();
  for (auto h : resumed) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [h]() { h.resume(); }, Qt::QueuedConnection);
  }
}

QCoro::Task<QVariant> awaitOutcome(std::shared_ptr<RouteOutcome> outcome) {
  RouteOutcomeAwaiter awaiter{outcome.get()};
  co_await awaiter;
  // A copy: the task's promise would move from the shared value, and every
  // later awaiter of the same route (a push whose task was dropped resumes
  // first) would see no result.
  co_return QVariant(outcome->value);
}

}  // namespace detail

namespace {
constexpr const char* kRouteProperty = "twRoute";
}

Route::Route(Navigator* navigator, QString name, QVariant arguments, RouteKind kind)
    : QObject(navigator),
      navigator_(navigator),
      name_(std::move(name)),
      arguments_(std::move(arguments)),
      kind_(kind) {}

Route::~Route() {
  // A route deleted while still pending (its navigator went away) ends
  // without a result, so nobody waits for it forever.
  outcome_->complete(QVariant());
  // Its widget no longer names it (the widget may outlive it a little).
  if (widget_ && widget_->property(kRouteProperty).value<QObject*>() == this)
    widget_->setProperty(kRouteProperty, QVariant());
}

bool Route::isCurrent() const { return active_ && navigator_->currentRoute() == this; }

bool Route::isFirst() const { return active_ && navigator_->indexOf(this) == 0; }

void Route::close(QVariant result) {
  if (!active_) return;
  navigator_->closeRoute(this, std::move(result));
}

Route* Route::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(kRouteProperty);
    if (v.isValid()) return qobject_cast<Route*>(v.value<QObject*>());
  }
  return nullptr;
}

RoutePredicate routeNamed(const QString& name) {
  return [name](const Route& route) { return route.name() == name; };
}

}  // namespace tw
