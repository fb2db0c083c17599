#include "app/tidewick_app.h"

#include "app/app_routes.h"
#include "core/async/tasks.h"
#include "shared/constants/app_keys.h"
#include "shell/back_guard.h"
#include "shell/desktop_input.h"
#include "shell/kit_dialog.h"
#include "shell/leave_guard.h"
#include "shell/notice_area.h"
#include "shell/route_observer.h"
#include "shell/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {
namespace {

// Set on a window that closes with nobody to answer a question.
constexpr const char* kClosingWithoutAskingProperty = "tidewickClosingWithoutAsking";

}  // namespace

TidewickApp::TidewickApp(TidewickAppOptions options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tidewickApp"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) Theme::current().apply(*app);
  setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("routeStackedWidget"));
  layout->addWidget(stack_);

  RouteObserver* observer = options.observer ? options.observer : &appRouteObserver();
  navigator_ = new Navigator(stack_, options.routes ? std::move(*options.routes) : appRouteTable(), observer, this);
  navigator_->setObjectName(QStringLiteral("appNavigator"));
  key_ = options.navigatorKey ? options.navigatorKey : &appNavigatorKey();
  key_->attach(navigator_);

  // Dims the pages while a dialog or sheet is open.
  scrim_ = new QWidget(this);
  scrim_->setObjectName(QStringLiteral("scrimWidget"));
  setScrimStyle(scrim_);
  scrim_->hide();
  notices_ = new NoticeArea(this);
  navigator_->setNoticeArea(notices_);
  connect(navigator_, &Navigator::routePushed, this, &TidewickApp::updateScrim);
  connect(navigator_, &Navigator::routeClosed, this, &TidewickApp::updateScrim);

  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) installDesktopInput(*app);
  navigator_->pushNamed(options.initialRoute);
  qApp->installEventFilter(this);
}

TidewickApp::~TidewickApp() {
  qApp->removeEventFilter(this);
  // The notice area may stand in an open dialog, which the navigator deletes.
  notices_->setOverlayOwner(nullptr);
  key_->detach(navigator_);
  delete navigator_;  // closes the routes while the stack still exists
  navigator_ = nullptr;
}

TidewickApp* TidewickApp::attach(QMainWindow* window, TidewickAppOptions options) {
  auto* app = new TidewickApp(std::move(options));
  window->setCentralWidget(app);
  return app;
}

void TidewickApp::setStatusBanner(const QString& text) {
  // Made at the first banner: most starts show none, and a style sheet
  // costs the first frame.
  if (!banner_) {
    if (text.isEmpty()) return;
    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("statusBannerLabel"));
    banner_->setWordWrap(true);
    // A long path in it never widens the window.
    banner_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    banner_->setTextFormat(Qt::PlainText);
    banner_->setContentsMargins(16, 10, 16, 10);
    setTextStyle(banner_, TextStyle::Body);
    banner_->setAttribute(Qt::WA_StyledBackground, true);
    banner_->setStyleSheet(QStringLiteral("#statusBannerLabel { background: %1; color: %2; }")
                               .arg(colors().errorContainer.name(), colors().onErrorContainer.name()));
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, banner_);
  }
  banner_->setText(text);
  banner_->setVisible(!text.isEmpty());
}

QString TidewickApp::statusBanner() const { return banner_ ? banner_->text() : QString(); }

bool TidewickApp::goBack() {
  if (!navigator_) return false;
  Route* top = navigator_->currentRoute();
  if (!top || !top->isPage() || top->isFirst() || !top->widget()) return false;
  if (BackGuard* guard = BackGuard::of(top->widget())) {
    runAndForget(guard->requestBack());
  } else {
    top->close();
  }
  return true;
}

void TidewickApp::closeWithoutAsking(QWidget* window) {
  if (!window) return;
  window->setProperty(kClosingWithoutAskingProperty, true);
  window->close();
  window->setProperty(kClosingWithoutAskingProperty, QVariant());
}

QList<LeaveGuard*> TidewickApp::guardsWithUnsavedEdits() const {
  QList<LeaveGuard*> guards;
  if (!navigator_) return guards;
  const QList<Route*> routes = navigator_->routes();
  for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
    if (!(*it)->isPage()) continue;
    LeaveGuard* guard = LeaveGuard::of((*it)->widget());
    if (guard && guard->hasUnsavedEdits()) guards << guard;
  }
  return guards;
}

QCoro::Task<> TidewickApp::askBeforeClosing() {
  QPointer<TidewickApp> self(this);
  askingBeforeClose_ = true;
  QList<QPointer<LeaveGuard>> guards;
  for (LeaveGuard* guard : guardsWithUnsavedEdits()) guards << guard;
  for (const QPointer<LeaveGuard>& guard : guards) {
    if (!guard) continue;
    QCoro::Task<bool> asked = guard->mayCloseWindow();
    const bool discard = co_await std::move(asked);
    if (!self) co_return;
    if (!discard) {
      askingBeforeClose_ = false;
      co_return;
    }
  }
  askingBeforeClose_ = false;
  closeWithoutAsking(window());
}

bool TidewickApp::ownsInput(const QWidget* target) const {
  if (!target) return false;
  if (target == window() || target == this) {
    // Keys reach the window itself when no widget of it has the focus, or
    // when the focused one and its parents let them pass.
    const QWidget* focused = QApplication::focusWidget();
    return !focused || focused->window() != window() || focused == window() || focused == this ||
           stack_->isAncestorOf(focused) || notices_->holds(focused);
  }
  return stack_->isAncestorOf(target) || notices_->holds(target);
}

bool TidewickApp::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Close: {
      if (watched != window() || window()->property(kClosingWithoutAskingProperty).toBool()) break;
      // Asked once at a time; a click on the window's close button meanwhile
      // does nothing.
      if (!askingBeforeClose_ && guardsWithUnsavedEdits().isEmpty()) break;
      event->ignore();
      if (!askingBeforeClose_) runAndForget(askBeforeClosing());
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!isBackKey(*key)) break;
      auto* target = qobject_cast<QWidget*>(watched);
      if (!target || target->window() != window() || !ownsInput(target)) break;
      // Alt+Left is the page's before any field can take it as a cursor key;
      // Escape only once it has passed every widget up to the window.
      if (key->key() == Qt::Key_Escape && target != window()) break;
      if (!goBack()) break;
      key->accept();
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::BackButton) break;
      auto* target = qobject_cast<QWidget*>(watched);
      if (!target || target->window() != window() || !ownsInput(target)) break;
      if (event->type() == QEvent::MouseButtonRelease) goBack();
      mouse->accept();
      return true;
    }
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void TidewickApp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scrim_->setGeometry(rect());
}

void TidewickApp::updateScrim() {
  if (!navigator_) return;
  const Route* top = navigator_->currentRoute();
  const bool modal = top && !top->isPage();
  scrim_->setGeometry(rect());
  scrim_->setVisible(modal);
  if (modal) scrim_->raise();
  // Notices show above the open dialog or sheet, not under it.
  notices_->setOverlayOwner(modal ? top->widget() : nullptr);
  // A notice stands clear of the controls of the page now shown.
  notices_->refit();
  // A dialog or sheet with another one over it is dimmed as the pages are.
  for (Route* route : navigator_->routes()) {
    if (auto* dialog = qobject_cast<KitDialog*>(route->widget())) dialog->setCovered(route != top);
  }
  notices_->raise();
}

}  // namespace tw
