#pragma once
// One entry of the navigator's stack: a page, a dialog or a bottom sheet.
//
// A route carries its name and the arguments it was pushed with, knows the
// widget that shows it, and ends with a result that the pusher can co_await
// (an invalid QVariant when it closed without one). Route objects belong to
// their Navigator and are deleted soon after they close: hold them in a
// QPointer across a co_await.

#include "shell/focus_return.h"
#include "shell/screen_builder.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace tw {

class Navigator;

enum class RouteKind { Page, Dialog, Sheet };

namespace detail {

// The outcome of one route, shared between the route and whoever awaits it.
struct RouteOutcome {
  bool done = false;
  QVariant value;
  std::vector<std::coroutine_handle<>> waiters;

  // Records the value and resumes the waiters through the event loop.
  void complete(QVariant result);
};

// Holds a plain pointer (the awaiting frame keeps the outcome alive), so it
// is trivially destructible.
struct RouteOutcomeAwaiter {
  RouteOutcome* outcome;
  bool await_ready() const noexcept { return outcome->done; }
  void await_suspend(std::coroutine_handle<> h) { outcome->waiters.push_back(h); }
  void await_resume() const noexcept {}
};

QCoro::Task<QVariant> awaitOutcome(std::shared_ptr<RouteOutcome> outcome);

}  // namespace detail

class Route final : public QObject {
  Q_OBJECT
 public:
  ~Route() override;

  const QString& name() const { return name_; }
  const QVariant& arguments() const { return arguments_; }
  RouteKind kind() const { return kind_; }
  bool isPage() const { return kind_ == RouteKind::Page; }
  Navigator* navigator() const { return navigator_; }
  // The screen of a page, the dialog of a dialog or sheet; null once closed.
  QWidget* widget() const { return widget_; }

  // On the navigator's stack (pushed and not yet closed).
  bool isActive() const { return active_; }
  // The top of the stack.
  bool isCurrent() const;
  // The bottom of the stack.
  bool isFirst() const;

  // Takes this route off the stack wherever it is, ending it with result. A
  // closed route ignores the call.
  void close(QVariant result = {});

  // The route that shows widget (the widget itself or one of its parents),
  // or null.
  static Route* of(const QWidget* widget);

  // Completes with the route's result once it has closed.
  QCoro::Task<QVariant> result() const { return detail::awaitOutcome(outcome_); }

 Q_SIGNALS:
  void closed(const QVariant& result);

 private:
  friend class Navigator;
  Route(Navigator* navigator, QString name, QVariant arguments, RouteKind kind);

  Navigator* navigator_;
  QString name_;
  QVariant arguments_;
  RouteKind kind_;
  QPointer<QWidget> widget_;
  std::shared_ptr<detail::RouteOutcome> outcome_ = std::make_shared<detail::RouteOutcome>();
  bool active_ = false;
  // The page or dialog this route was opened over, and the control there
  // that opened it: it gets the focus back when this route closes.
  QPointer<QWidget> returnRoot_;
  FocusTarget returnTo_;
};

// Builds the dialog of a dialog or sheet route. The navigator takes ownership.
using DialogBuilder = std::function<QDialog*(const RouteContext&)>;
// Chooses routes for popUntil and pushNamedAndRemoveUntil.
using RoutePredicate = std::function<bool(const Route&)>;

// A predicate matching the route of that name.
RoutePredicate routeNamed(const QString& name);

}  // namespace tw
