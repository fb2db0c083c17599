#pragma once
// The navigator: a stack of routes over the main window's QStackedWidget.
//
// Pages are screens in the stacked widget (the top page is the one shown);
// dialogs and bottom sheets are modal QDialogs that are routes too, so a
// screen below them is told when they close (RouteObserver).
//
// Every push returns a QCoro::Task<QVariant> that completes with the route's
// result when the route closes (an invalid QVariant when it closed without
// one). Await it to wait for the screen, or drop it: the push has already
// happened when the call returns.
//
//   co_await nav.pushNamed("/settings/company");               // waits
//   nav.pushNamed("/coil/job", QVariant::fromValue(job));       // does not
//   const QVariant picked = co_await nav.showDialog("", builder);
//   nav.pop(QVariant(true));                                    // top route
//
// Route arguments and results are QVariants: maps as QVariantMap
// ({"jobId": 4, "category": "hold_1"}), records as QVariant::fromValue(record)
// (declare the type with Q_DECLARE_METATYPE).
//
// Errors: pushing a name that is not in the route table reports an
// UnknownRouteError naming the route to the zone error sink (the crash log)
// and pushes nothing; a builder that throws is reported to the toolkit error
// sink. In both cases the returned task completes at once with no result and
// the program goes on.

#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

class QWidget;

namespace tw {

class RouteKeyboard;

class UnknownRouteError : public std::logic_error {
 public:
  explicit UnknownRouteError(const QString& routeName);
  const QString& routeName() const { return routeName_; }

 private:
  QString routeName_;
};

// What a route's screen needs from its push: nothing, or arguments that only
// a screen of the program can give (a job, an area, a job id). A request from
// outside (tryPushNamed without arguments) cannot open the latter.
enum class RouteArguments { None, Required };

// Route name -> screen builder, in the order of insertion.
class RouteTable {
 public:
  // Appends a route; a name already present keeps its place and gets the new
  // builder and needs.
  RouteTable& add(const QString& name, ScreenBuilder builder, RouteArguments needs = RouteArguments::None);
  bool contains(const QString& name) const { return find(name) != nullptr; }
  const ScreenBuilder* find(const QString& name) const;
  // False for a name not in the table.
  bool needsArguments(const QString& name) const;
  QStringList names() const;
  int size() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    QString name;
    ScreenBuilder builder;
    RouteArguments needs;
  };
  std::vector<Entry> entries_;
};

class Navigator : public QObject {
  Q_OBJECT
 public:
  // observer may be null (no screen is told anything).
  Navigator(QStackedWidget* stack, RouteTable table, RouteObserver* observer, QObject* parent = nullptr);
  ~Navigator() override;

  // The navigator of the route that shows context, else the program's
  // navigator (appNavigatorKey); null when there is neither.
  static Navigator* of(const QWidget* context);

  const RouteTable& routeTable() const { return table_; }
  RouteObserver* observer() const { return observer_; }
  QStackedWidget* stack() const { return stack_; }
  // Where dialogs are centred and sheets anchored: the stack's window.
  QWidget* hostWindow() const;

  NoticeArea* noticeArea() const { return noticeArea_; }
  void setNoticeArea(NoticeArea* area) { noticeArea_ = area; }

  // Pages.
  QCoro::Task<QVariant> pushNamed(const QString& name, QVariant arguments = {});
  QCoro::Task<QVariant> push(const QString& name, ScreenBuilder builder, QVariant arguments = {});
  // Pushes the new page and closes the current top route with result (the
  // route below is not told anything: it does not become visible).
  QCoro::Task<QVariant> pushReplacementNamed(const QString& name, QVariant arguments = {}, QVariant result = {});
  QCoro::Task<QVariant> pushReplacement(const QString& name, ScreenBuilder builder, QVariant arguments = {},
                                        QVariant result = {});
  // Pushes the new page, then closes every route below it down to the first
  // one that keep accepts (all of them when none does).
  QCoro::Task<QVariant> pushNamedAndRemoveUntil(const QString& name, RoutePredicate keep, QVariant arguments = {});
  // Pushes a page for a request from outside (a later start's route): why it
  // could not be pushed (a name not in the table, a route that needs
  // arguments and got none, a screen that refused the ones it got), reported
  // to nobody; empty when it was.
  QString tryPushNamed(const QString& name, QVariant arguments = {});

  // Dialogs and bottom sheets: the builder's QDialog is opened modal over the
  // host window (to the whole program: see showModal). A dialog that closes itself (Esc, its close button,
  // reject()) ends its route without a result; to answer, close the route
  // (KitDialog::finishWith, Route::close, Navigator::pop).
  QCoro::Task<QVariant> showDialog(const QString& name, DialogBuilder builder, QVariant arguments = {});
  QCoro::Task<QVariant> showSheet(const QString& name, DialogBuilder builder, QVariant arguments = {});

  bool canPop() const { return routes_.size() > 1; }
  // Closes the top route with result (never the last one).
  void pop(QVariant result = {});
  // Closes routes from the top until pred accepts the top one (or one route
  // is left). The route left on top is told that the route above it closed.
  void popUntil(const RoutePredicate& pred);
  void popUntil(const QString& name) { popUntil(routeNamed(name)); }

  QList<Route*> routes() const { return routes_; }
  QStringList routeNames() const;
  Route* currentRoute() const { return routes_.isEmpty() ? nullptr : routes_.last(); }
  // The top page (the screen the stacked widget shows).
  Route* currentPage() const;
  int indexOf(const Route* route) const;

  // Test seam: the next dialog or sheet opened here closes itself with this
  // answer on the next turn of the event loop (after it was shown and its
  // route pushed). Answers are used in order.
  void queueDialogAnswer(QVariant answer) { answers_.push_back(std::move(answer)); }
  int queuedDialogAnswers() const { return static_cast<int>(answers_.size()); }

 Q_SIGNALS:
  void routePushed(tw::Route* route);
  void routeClosed(tw::Route* route);

 private:
  friend class Route;
  enum class Placement { Push, Replace };

  // The new route, or null when nothing was pushed (the error is reported).
  Route* placeNamed(const QString& name, QVariant arguments, Placement placement, QVariant replacedResult);
  // A failure goes to failure when given, else to the error sinks.
  Route* placePage(const QString& name, const ScreenBuilder& builder, QVariant arguments, Placement placement,
                   QVariant replacedResult, QString* failure = nullptr);
  static QCoro::Task<QVariant> resultOf(Route* route);
  QCoro::Task<QVariant> showModal(RouteKind kind, const QString& name, const DialogBuilder& builder,
                                  QVariant arguments);
  // Removes route from the stack without telling anyone; false when it was
  // not on it.
  bool detach(Route* route, QVariant result);
  void closeRoute(Route* route, QVariant result);
  void showTopPage();
  // route opens over the route on top: it remembers the control there that
  // opened it.
  void coverTop(Route* route);
  // closed was the top route: the focus goes back to the control that opened
  // it, on the route now on top.
  void returnFocusFrom(const Route* closed);
  void notifyTop(Route* popped);
  void reportUnknown(const QString& name) const;

  QPointer<QStackedWidget> stack_;
  RouteTable table_;
  QPointer<RouteObserver> observer_;
  QPointer<NoticeArea> noticeArea_;
  QList<Route*> routes_;
  std::deque<QVariant> answers_;
  RouteKeyboard* keyboard_;
};

}  // namespace tw
