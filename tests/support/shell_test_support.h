#pragma once
// Helpers of the shell, hub and shared-control tests: a shell on a route
// table of plain pages, and a way to await a push from a test.

#include "app/tidewick_app.h"
#include "shell/navigator.h"
#include "test_env.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>

namespace tw::test {

// A page that shows its route name.
inline QWidget* namedPage(const RouteContext& ctx) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("page"));
  page->setProperty("routeName", ctx.route->name());
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel(ctx.route->name(), page));
  return page;
}

inline RouteTable pagesTable(const QStringList& names) {
  RouteTable table;
  for (const QString& name : names) table.add(name, namedPage);
  return table;
}

// A shell of the given routes shown offscreen at 1280 x 820.
inline std::unique_ptr<TidewickApp> makeShell(RouteTable table, const QString& initial = QStringLiteral("/"),
                                              RouteObserver* observer = nullptr) {
  TidewickAppOptions options;
  options.routes = std::move(table);
  options.initialRoute = initial;
  options.observer = observer;
  auto app = std::make_unique<TidewickApp>(std::move(options));
  app->resize(1280, 820);
  app->show();
  processEvents();
  return app;
}

// Collects the result of a push that the test does not await at once.
struct PendingResult {
  bool done = false;
  QVariant value;
};

inline std::shared_ptr<PendingResult> collect(QCoro::Task<QVariant> task) {
  auto pending = std::make_shared<PendingResult>();
  [](QCoro::Task<QVariant> t, std::shared_ptr<PendingResult> p) -> QCoro::Task<> {
    p->value = co_await std::move(t);
    p->done = true;
  }(std::move(task), pending);
  return pending;
}

template <typename T>
struct Pending {
  bool done = false;
  T value{};
};

template <typename T>
std::shared_ptr<Pending<T>> collectValue(QCoro::Task<T> task) {
  auto pending = std::make_shared<Pending<T>>();
  [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<> {
    p->value = co_await std::move(t);
    p->done = true;
  }(std::move(task), pending);
  return pending;
}

// The dialog shown by the route on top, if it is one.
template <typename D = QDialog>
D* topDialog(const Navigator& navigator) {
  Route* top = navigator.currentRoute();
  return top && !top->isPage() ? qobject_cast<D*>(top->widget()) : nullptr;
}

// The first visible window of type W (a file dialog the platform opened over
// the program, say), or none.
template <typename W>
W* shownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<W*>(w); window && window->isVisible()) return window;
  }
  return nullptr;
}

}  // namespace tw::test
