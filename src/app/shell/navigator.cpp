#include "shell/navigator.h"

#include "core/async/error_hooks.h"
#include "shared/constants/app_keys.h"
#include "shell/first_focus.h"
#include "shell/focus_return.h"
#include "shell/route_events.h"
#include "shell/route_keyboard.h"
#include "shell/route_observer.h"
#include "shell/tab_order.h"
#include "shell/type_ahead.h"

#include <QCoreApplication>
#include <QDialog>
#include <QStackedWidget>
#include <QTimer>

#include <chrono>

namespace tw {
namespace {

constexpr const char* kRouteProperty = "twRoute";
constexpr const char* kDialogResultProperty = "twResult";
constexpr std::chrono::milliseconds kClosedDialogLinger{500};

QCoro::Task<QVariant> finishedAtOnce() { co_return QVariant(); }

}  // namespace

QEvent::Type routeAttachedEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

UnknownRouteError::UnknownRouteError(const QString& routeName)
    : std::logic_error("No route named \"" + routeName.toStdString() + "\" in the route table"),
      routeName_(routeName) {}

RouteTable& RouteTable::add(const QString& name, ScreenBuilder builder, RouteArguments needs) {
  for (auto& entry : entries_) {
    if (entry.name == name) {
      entry.builder = std::move(builder);
      entry.needs = needs;
      return *this;
    }
  }
  entries_.push_back(Entry{name, std::move(builder), needs});
  return *this;
}

const ScreenBuilder* RouteTable::find(const QString& name) const {
  for (const auto& entry : entries_) {
    if (entry.name == name) return &entry.builder;
  }
  return nullptr;
}

bool RouteTable::needsArguments(const QString& name) const {
  for (const auto& entry : entries_) {
    if (entry.name == name) return entry.needs == RouteArguments::Required;
  }
  return false;
}

QStringList RouteTable::names() const {
  QStringList out;
  for (const auto& entry : entries_) out << entry.name;
  return out;
}

Navigator::Navigator(QStackedWidget* stack, RouteTable table, RouteObserver* observer, QObject* parent)
    : QObject(parent),
      stack_(stack),
      table_(std::move(table)),
      observer_(observer),
      keyboard_(new RouteKeyboard(this)) {}

Navigator::~Navigator() {
  appNavigatorKey().detach(this);
  // Close what is left without telling anyone; pending pushes end without a
  // result.
  const QList<Route*> left = routes_;
  routes_.clear();
  for (auto it = left.crbegin(); it != left.crend(); ++it) {
    Route* route = *it;
    route->active_ = false;
    if (route->kind_ != RouteKind::Page) {
      if (auto* dialog = qobject_cast<QDialog*>(route->widget_.data())) {
        QObject::disconnect(dialog, nullptr, this, nullptr);
        delete dialog;
      }
    }
    route->outcome_->complete(QVariant());
  }
}

Navigator* Navigator::of(const QWidget* context) {
  if (Route* route = Route::of(context)) return route->navigator();
  return appNavigatorKey().currentState();
}

QWidget* Navigator::hostWindow() const { return stack_ ? stack_->window() : nullptr; }

QStringList Navigator::routeNames() const {
  QStringList out;
  for (const Route* r : routes_) out << r->name();
  return out;
}

Route* Navigator::currentPage() const {
  for (auto it = routes_.crbegin(); it != routes_.crend(); ++it) {
    if ((*it)->isPage()) return *it;
  }
  return nullptr;
}

int Navigator::indexOf(const Route* route) const {
  for (int i = 0; i < routes_.size(); ++i) {
    if (routes_[i] == route) return i;
  }
  return -1;
}

void Navigator::reportUnknown(const QString& name) const {
  ErrorHooks::reportZoneError(std::make_exception_ptr(UnknownRouteError(name)), captureStack());
}

QCoro::Task<QVariant> Navigator::pushNamed(const QString& name, QVariant arguments) {
  return resultOf(placeNamed(name, std::move(arguments), Placement::Push, {}));
}

QCoro::Task<QVariant> Navigator::push(const QString& name, ScreenBuilder builder, QVariant arguments) {
  return resultOf(placePage(name, builder, std::move(arguments), Placement::Push, {}));
}

QCoro::Task<QVariant> Navigator::pushReplacementNamed(const QString& name, QVariant arguments, QVariant result) {
  return resultOf(placeNamed(name, std::move(arguments), Placement::Replace, std::move(result)));
}

QCoro::Task<QVariant> Navigator::pushReplacement(const QString& name, ScreenBuilder builder, QVariant arguments,
                                                 QVariant result) {
  return resultOf(placePage(name, builder, std::move(arguments), Placement::Replace, std::move(result)));
}

QCoro::Task<QVariant> Navigator::pushNamedAndRemoveUntil(const QString& name, RoutePredicate keep, QVariant arguments) {
  Route* route = placeNamed(name, std::move(arguments), Placement::Push, {});
  if (route) {
    // Close everything below the new page down to the first route kept.
    while (routes_.size() > 1) {
      Route* below = routes_[routes_.size() - 2];
      if (keep && keep(*below)) break;
      detach(below, QVariant());
    }
  }
  return resultOf(route);
}

QCoro::Task<QVariant> Navigator::resultOf(Route* route) { return route ? route->result() : finishedAtOnce(); }

Route* Navigator::placeNamed(const QString& name, QVariant arguments, Placement placement, QVariant replacedResult) {
  const ScreenBuilder* builder = table_.find(name);
  if (!builder) {
    reportUnknown(name);
    return nullptr;
  }
  return placePage(name, *builder, std::move(arguments), placement, std::move(replacedResult));
}

QString Navigator::tryPushNamed(const QString& name, QVariant arguments) {
  const ScreenBuilder* builder = table_.find(name);
  if (!builder) return QString::fromStdString(UnknownRouteError(name).what());
  // Its screen would wait for what only a screen of the program passes.
  if (!arguments.isValid() && table_.needsArguments(name)) {
    return QStringLiteral("The route \"%1\" needs arguments that only a screen of the program passes").arg(name);
  }
  QString failure;
  placePage(name, *builder, std::move(arguments), Placement::Push, {}, &failure);
  return failure;
}

Route* Navigator::placePage(const QString& name, const ScreenBuilder& builder, QVariant arguments, Placement placement,
                            QVariant replacedResult, QString* failure) {
  if (!stack_) {
    if (failure) *failure = QStringLiteral("No window shows the route \"%1\"").arg(name);
    return nullptr;
  }
  auto* route = new Route(this, name, arguments, RouteKind::Page);
  QWidget* screen = nullptr;
  try {
    screen = builder(RouteContext{route, this, arguments});
    if (!screen) throw std::logic_error("The route \"" + name.toStdString() + "\" built no screen");
  } catch (...) {
    // An error while building a screen is a toolkit error (the caller's,
    // when it asked for it); nothing is pushed.
    if (failure) {
      *failure = describeException(std::current_exception());
    } else {
      ErrorHooks::reportToolkitError(std::current_exception(), captureStack());
    }
    route->outcome_->complete(QVariant());
    route->deleteLater();
    return nullptr;
  }

  Route* replaced = placement == Placement::Replace ? currentRoute() : nullptr;
  if (replaced) {
    // The new page stands where the replaced one stood: closing it returns
    // the focus to what opened that one.
    route->returnRoot_ = replaced->returnRoot_;
    route->returnTo_ = replaced->returnTo_;
  } else {
    coverTop(route);
  }
  route->widget_ = screen;
  screen->setProperty(kRouteProperty, QVariant::fromValue<QObject*>(route));
  stack_->addWidget(screen);
  keepTabOrder(screen);
  route->active_ = true;
  routes_.append(route);
  showTopPage();
  // Never on the back arrow: the keyboard goes to the page's first field,
  // with the letters typed from the click that opened the page.
  focusFirstFieldOfPage(screen);
  pageOpened(screen);
  keyboard_->routesChanged();
  Q_EMIT routePushed(route);
  if (replaced) detach(replaced, std::move(replacedResult));

  QEvent attached(routeAttachedEventType());
  QCoreApplication::sendEvent(screen, &attached);
  return route;
}

QCoro::Task<QVariant> Navigator::showDialog(const QString& name, DialogBuilder builder, QVariant arguments) {
  return showModal(RouteKind::Dialog, name, builder, std::move(arguments));
}

QCoro::Task<QVariant> Navigator::showSheet(const QString& name, DialogBuilder builder, QVariant arguments) {
  return showModal(RouteKind::Sheet, name, builder, std::move(arguments));
}

QCoro::Task<QVariant> Navigator::showModal(RouteKind kind, const QString& name, const DialogBuilder& builder,
                                           QVariant arguments) {
  auto* route = new Route(this, name, arguments, kind);
  QDialog* dialog = nullptr;
  try {
    dialog = builder(RouteContext{route, this, arguments});
    if (!dialog) throw std::logic_error("The dialog route \"" + name.toStdString() + "\" built no dialog");
  } catch (...) {
    ErrorHooks::reportToolkitError(std::current_exception(), captureStack());
    route->outcome_->complete(QVariant());
    route->deleteLater();
    return finishedAtOnce();
  }

  coverTop(route);
  route->widget_ = dialog;
  dialog->setProperty(kRouteProperty, QVariant::fromValue<QObject*>(route));
  if (QWidget* window = hostWindow(); window && dialog->parentWidget() != window) {
    dialog->setParent(window, dialog->windowFlags() | Qt::Dialog);
  }
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  keepTabOrder(dialog);
  QPointer<Route> guard(route);
  connect(dialog, &QDialog::finished, this, [this, guard, dialog]() {
    // The dialog closed itself: its answer is what it recorded, if anything.
    if (guard && guard->isActive()) closeRoute(guard, dialog->property(kDialogResultProperty));
  });
  route->active_ = true;
  routes_.append(route);
  keyboard_->routesChanged();
  Q_EMIT routePushed(route);
  // Modal to the whole program, not only to the host window (what open()
  // would make it): with a dialog or sheet already open under it, Qt passes
  // the keyboard that window system hands to a window it blocks on to the
  // window's blocker, which for a window-modal dialog is the host window
  // itself, not this dialog; the keyboard would then go through the host
  // window and keys typed meanwhile would be lost. The program has one
  // window, so nothing else changes.
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();

  QEvent attached(routeAttachedEventType());
  QCoreApplication::sendEvent(dialog, &attached);

  if (!answers_.empty()) {
    QVariant answer = std::move(answers_.front());
    answers_.pop_front();
    QTimer::singleShot(0, route, [guard, answer]() {
      if (guard) guard->close(answer);
    });
  }
  return route->result();
}

void Navigator::pop(QVariant result) {
  if (!canPop()) return;
  closeRoute(routes_.last(), std::move(result));
}

void Navigator::popUntil(const RoutePredicate& pred) {
  Route* popped = nullptr;
  while (routes_.size() > 1 && !pred(*routes_.last())) {
    popped = routes_.last();
    detach(popped, QVariant());
  }
  if (!popped) return;
  returnFocusFrom(popped);
  notifyTop(popped);
}

void Navigator::closeRoute(Route* route, QVariant result) {
  const bool wasTop = currentRoute() == route;
  if (!detach(route, std::move(result))) return;
  if (!wasTop) return;
  returnFocusFrom(route);
  notifyTop(route);
}

bool Navigator::detach(Route* route, QVariant result) {
  const int index = indexOf(route);
  if (index < 0) return false;
  routes_.removeAt(index);
  route->active_ = false;
  QWidget* widget = route->widget_;
  if (route->kind_ == RouteKind::Page) {
    if (widget && stack_) stack_->removeWidget(widget);
    showTopPage();
  } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
    QObject::disconnect(dialog, &QDialog::finished, this, nullptr);
    const Route* below = currentRoute();
    keyboard_->dialogClosing(dialog, below ? below->widget_.data() : nullptr);
    if (dialog->isVisible()) dialog->done(QDialog::Rejected);
  }
  keyboard_->routesChanged();
  if (widget) {
    widget->setProperty(kRouteProperty, QVariant());
    widget->hide();
    if (route->kind_ == RouteKind::Page) {
      widget->deleteLater();
    } else {
      // A dialog is a window of its own: keys the window system sent it
      // before it left the screen may still be on their way, and are handed
      // on only while it exists (see RouteKeyboard). It goes a moment later.
      QTimer::singleShot(kClosedDialogLinger, widget, &QObject::deleteLater);
    }
  }
  route->widget_ = nullptr;
  route->outcome_->complete(result);
  Q_EMIT route->closed(result);
  Q_EMIT routeClosed(route);
  route->deleteLater();
  return true;
}

void Navigator::showTopPage() {
  if (!stack_) return;
  if (Route* page = currentPage(); page && page->widget_) stack_->setCurrentWidget(page->widget_);
}

void Navigator::coverTop(Route* route) {
  Route* top = currentRoute();
  if (!top || !top->widget_) return;
  route->returnRoot_ = top->widget_;
  route->returnTo_ = focusOpener(top->widget_);
  forgetFocusReturn(top->widget_);
}

void Navigator::returnFocusFrom(const Route* closed) {
  const Route* top = currentRoute();
  if (!top || !top->widget_ || top->widget_ != closed->returnRoot_) return;
  returnFocus(top->widget_, closed->returnTo_);
}

void Navigator::notifyTop(Route* popped) {
  if (observer_) observer_->didPop(popped, currentRoute());
}

}  // namespace tw
