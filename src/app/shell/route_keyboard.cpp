#include "shell/route_keyboard.h"

#include "shell/navigator.h"
#include "shell/route.h"
#include "shell/scan_catcher.h"
#include "shell/scan_input.h"
#include "shell/window_keyboard.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#endif

namespace tw {
namespace {

// Every navigator's keyboard rules, for the keys the window system reports
// on a blocked window (they reach no widget, so no event filter).
QList<RouteKeyboard*>& allRouteKeyboards() {
  static QList<RouteKeyboard*> keyboards;
  return keyboards;
}

// How many keys and mouse buttons were pressed in the program's windows.
quint64 pressCount = 0;

void noteInput(const QEvent* event) {
  if (!event->spontaneous()) return;
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) ++pressCount;
}

// A key held down repeats at most this long after each release of it (the
// window system's rate is 25 to 30 a second).
constexpr std::chrono::milliseconds kRepeatGap{80};

// When a window given the keyboard checks that the keyboard is somewhere.
constexpr std::chrono::milliseconds kStrandedCheck{150};

// The widget whose window is window.
QWidget* widgetOf(const QWindow* window) {
  if (!window) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->windowHandle() == window) return top;
  }
  return nullptr;
}

void sendKey(QWidget* to, const QKeyEvent* key) {
  QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                 static_cast<ushort>(key->count()));
  QCoreApplication::sendEvent(to, &copy);
}

#if QT_CONFIG(xcb)
// Gives the X window id the keyboard while it is with the program (one of its
// windows) or with no window at all; a window of another program that has it
// (the surveyor clicked or switched there) keeps it.
void takeKeyboardFromOurselves(xcb_connection_t* connection, xcb_window_t id) {
  if (keyboardHolder() == KeyboardHolder::OtherProgram) return;
  // Asked for at the time of the key or click that led here, not "now": a
  // click into another program made after it wins even when the X server
  // takes that program's request after this one (with "now", the X server
  // would refuse the other program's request as older than this one).
  if (const unsigned long time = lastInputTime()) {
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, static_cast<xcb_timestamp_t>(time));
    QWindow* holder = nullptr;
    const KeyboardHolder now = keyboardHolder(&holder);
    if (now == KeyboardHolder::OtherProgram || (holder && holder->winId() == id)) return;
  }
  // The keyboard changed hands within the program (or went to no window, as
  // a dialog left the screen) since that key or click: those changes are
  // newer, and only "now" is.
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
  xcb_flush(connection);
}
#endif

}  // namespace

quint64 inputPressCount() { return pressCount; }

void handKeyboardTo(QWidget* window) {
  if (!window || !window->isVisible() || !window->windowHandle()) return;
#if QT_CONFIG(xcb)
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        connection && window->windowHandle()->handle()) {
      // Not through the window manager (_NET_ACTIVE_WINDOW): it would pass
      // the focus on to a dialog of the window still on the screen, and
      // does so only a moment later. Only while the keyboard is the
      // program's: a click on another window takes it there at once.
      const auto id = static_cast<xcb_window_t>(window->winId());
      takeKeyboardFromOurselves(connection, id);
      // A window manager may pass the keyboard on to no window at all as the
      // dialog leaves (its own fallback): then it comes here too.
      QTimer::singleShot(kStrandedCheck, window, [window, id]() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection || !window->isVisible()) return;
        // Another dialog of the program opened meanwhile: it has the say.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) return;
        // As the X server has it, not as Qt still believes.
        if (keyboardHolder() != KeyboardHolder::NoWindow) return;
        takeKeyboardFromOurselves(connection, id);
      });
      return;
    }
  }
#endif
  window->activateWindow();
}

RouteKeyboard::RouteKeyboard(Navigator* navigator)
    : QObject(navigator), navigator_(navigator), scans_(new ScanCatcher(navigator)) {
  allRouteKeyboards() << this;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    app->installEventFilter(this);
    connect(app, &QGuiApplication::focusWindowChanged, this, &RouteKeyboard::focusWindowChanged);
  }
}

RouteKeyboard::~RouteKeyboard() {
  allRouteKeyboards().removeAll(this);
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void RouteKeyboard::routesChanged() {
  routesChangedSincePress_ = true;
  // A page, dialog or sheet placed or closed since a key closed something
  // (not by that key): the next press of that key is meant for what shows
  // now.
  if (!keyInFlight_) closingPress_.invalidate();
  // First among the application's filters, ahead of the desktop's key rules
  // (which press a focused button on Enter) installed after the navigator:
  // installing again moves it to the front.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  scans_->routesChanged();
  // A scanning page takes the scans it kept once nothing stands over it.
  if (ScanInput* owner = scans_->owner()) owner->refresh();
}

void RouteKeyboard::dialogClosing(QWidget* dialog, QWidget* below) {
  // The window below takes the keyboard before the dialog leaves the screen:
  // asked for afterwards, the window system (and a window manager, which
  // passes the focus through windows of its own) would leave it nowhere for
  // a moment, in which keys are lost.
  if (keyInFlight_) closedByKey_ = true;
  if (!dialog || !below) return;
  // Only the keyboard the dialog has, or that no window has: as the window
  // system says where it can (Qt's idea lags behind it), else as Qt does.
  if (!keyboardLeftWith(dialog->windowHandle())) return;
  QWidget* window = below->window();
  if (!window || !window->isVisible() || window == dialog) return;
  handKeyboardTo(window);
}

void RouteKeyboard::dialogLeaving(QWidget* dialog) {
  for (RouteKeyboard* keyboard : allRouteKeyboards()) {
    if (keyboard->isOurs(dialog)) keyboard->leaving(dialog);
  }
}

void RouteKeyboard::leaving(QWidget* dialog) {
  if (!dialog->isVisible()) return;
  Route* route = Route::of(dialog);
  if (!route || route->widget() != dialog) return;
  const int index = navigator_->indexOf(route);
  if (index > 0) dialogClosing(dialog, navigator_->routes().at(index - 1)->widget());
}

bool RouteKeyboard::takeBlockedKey(const QWindow* reportedOn, int key, Qt::KeyboardModifiers modifiers,
                                   const QString& text, quint64 time) {
  for (RouteKeyboard* keyboard : allRouteKeyboards()) {
    if (keyboard->isOurs(reportedOn)) return keyboard->scans_->keyPressed(nullptr, {key, modifiers, text, time});
  }
  return false;
}

bool RouteKeyboard::takeTypedAheadKey(QWidget* window, QWidget* to, int key, Qt::KeyboardModifiers modifiers,
                                      const QString& text, quint64 time) {
  for (RouteKeyboard* keyboard : allRouteKeyboards()) {
    if (keyboard->isOurs(window)) return keyboard->scans_->keyPressed(to, {key, modifiers, text, time, false, true});
  }
  return false;
}

QWidget* RouteKeyboard::keyboardHome() const {
  Route* top = navigator_->currentRoute();
  QWidget* root = top ? top->widget() : nullptr;
  if (!root || !root->isVisible()) return nullptr;
  QWidget* focus = root->window()->focusWidget();
  if (focus && (focus == root || root->isAncestorOf(focus)) && focus->isVisible()) return focus;
  return root;
}

bool RouteKeyboard::isOurs(const QWidget* widget) const {
  const QWidget* host = navigator_->hostWindow();
  if (!widget || !host) return false;
  const QWidget* window = widget->window();
  if (window == host) return true;
  return qobject_cast<const QDialog*>(window) && window->parentWidget() && window->parentWidget()->window() == host;
}

bool RouteKeyboard::isOurs(const QWindow* window) const { return isOurs(widgetOf(window)); }

void RouteKeyboard::followActivation() {
  if (QApplication::activePopupWidget() || QApplication::activeWindow()) return;
  QWindow* focused = QGuiApplication::focusWindow();
  QWidget* window = widgetOf(focused);
  if (window && isOurs(window) && window->isVisible()) QApplication::setActiveWindow(window);
}

void RouteKeyboard::focusWindowChanged(QWindow* now) {
  // A click beside an open dialog gave the keyboard to a window the dialog
  // blocks (the main window, or a dialog under it): the dialog takes it back.
  QWidget* modal = QApplication::activeModalWidget();
  if (!now || !modal || !modal->isVisible() || modal->windowHandle() == now || !isOurs(modal)) return;
  if (modal->windowHandle() && modal->windowHandle()->isAncestorOf(now, QWindow::IncludeTransients)) return;
  QWidget* clicked = widgetOf(now);
  if (!clicked || !isOurs(clicked) || clicked == modal) return;
  modal->activateWindow();
  modal->raise();
}

bool RouteKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (watched->isWindowType()) {
    // Clicks are judged at the window, before Qt gives a control the focus.
    auto* window = static_cast<QWindow*>(watched);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: noteInput(event); return mousePressed(window, static_cast<QMouseEvent*>(event));
      case QEvent::MouseButtonRelease: noteInput(event); return mouseReleased(window);
      case QEvent::KeyPress:
      case QEvent::KeyRelease: noteInput(event); return false;
      default: return false;
    }
  }
  if (!watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Hide:
      if (target->windowType() == Qt::Popup) {
        // Qt takes no note of the window system's activation while a popup
        // (a completer's list, a menu) is open: when the keyboard came to one
        // of the program's windows meanwhile (a file dialog closed with its
        // completer open), the program would believe no window has it, and
        // a click would not give it the keyboard. Once the popup has gone,
        // the program's idea follows the window system's.
        QMetaObject::invokeMethod(this, &RouteKeyboard::followActivation, Qt::QueuedConnection);
      }
      // A panel put away by the Escape being delivered.
      if (keyInFlight_ == Qt::Key_Escape && target->property(kClosedByEscapeProperty).toBool()) closedByKey_ = true;
      return false;
    case QEvent::Close:
      // A dialog of the navigator that closes itself (Escape, a button of
      // its own): QDialog::done sends this before it hides the window, and
      // the window below must take the keyboard before then (see
      // dialogClosing). Once it has, the navigator's own call finds it there.
      if (qobject_cast<QDialog*>(target)) leaving(target);
      return false;
    case QEvent::MouseButtonPress:
      // A click between two presses of a key makes them two presses.
      closingPress_.invalidate();
      inputSinceKey_ = true;
      return false;
    case QEvent::KeyPress:
      if (!event->spontaneous()) {
        // A key handed on by the program (the type-ahead, a held key) is a
        // key typed all the same: two presses around it are two presses (the
        // key being delivered, passed on by a control, is not another).
        if (const int key = static_cast<QKeyEvent*>(event)->key(); key != closingKey_ && key != keyInFlight_) {
          closingPress_.invalidate();
          inputSinceKey_ = true;
          // Another key typed: the closing key is no longer held (its
          // release may have gone to a window that is no more).
          closingKeyHeld_ = false;
        }
        return false;
      }
      return keyPressed(target, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: return event->spontaneous() && keyReleased(target, static_cast<QKeyEvent*>(event));
    default: return false;
  }
}

bool RouteKeyboard::repeatsAClosingKey(const QKeyEvent* key) {
  const bool press = key->type() == QEvent::KeyPress;
  const auto time = static_cast<quint32>(key->timestamp());
  if (closingKeyHeld_ && press && !key->isAutoRepeat() && key->key() != closingKey_) {
    // Another key pressed: the window system repeats only the last key
    // pressed, so the next press of the closing key is a press of its own
    // (a scan's Return right after a Return that answered a question).
    closingKeyHeld_ = false;
  }
  if (closingKeyHeld_ && key->key() == closingKey_) {
    // Held down since it closed something: the window system repeats it, as
    // a release and a press a few milliseconds apart, which Qt does not
    // always tell from a key let go and pressed again. None of them acts.
    if (!press) {
      lastClosingRelease_ = time;
      closingReleased_ = true;
      return true;
    }
    // Only the X server repeats a key as such a pair, judged by its times;
    // elsewhere the repeats are generated and flagged by Qt itself.
    static const bool pairsRepeat = QGuiApplication::platformName() == QLatin1String("xcb");
    const qint64 sinceRelease = static_cast<qint32>(time - lastClosingRelease_);
    if (key->isAutoRepeat() || !closingReleased_ ||
        (pairsRepeat && sinceRelease >= 0 && sinceRelease <= kRepeatGap.count()))
      return true;
    // Let go a while ago: pressed again.
    closingKeyHeld_ = false;
  }
  if (key->isAutoRepeat()) {
    // Another key held down repeats as typed.
  } else if (press) {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (key->key() == closingKey_ && closingPress_.isValid() && closingPress_.elapsed() <= interval) {
      // The second of two presses: the first closed what it was meant for.
      closingPress_.invalidate();
      holdClosingKey();
      return true;
    }
    closingPress_.invalidate();
    inputSinceKey_ = true;
  }
  if (!press && keyInFlight_ == key->key()) {
    // Let go before what it pressed has closed: not held any more.
    releasedInFlight_ = true;
    releaseInFlightTime_ = time;
  }
  if (key->isAutoRepeat() || keyInFlight_) return false;
  // Once this key has been delivered (and what it closed has closed). A key
  // that left the page (its back action) closed no question or panel: the
  // next one goes back again.
  keyInFlight_ = key->key();
  closedByKey_ = false;
  inputSinceKey_ = false;
  releasedInFlight_ = false;
  QElapsedTimer pressed;
  pressed.start();
  const QPointer<Route> page = navigator_->currentPage();
  QMetaObject::invokeMethod(
      this,
      [this, pressed, page, keyCode = key->key(), press]() {
        keyInFlight_ = 0;
        if (closedByKey_ && (!press || !inputSinceKey_)) {
          closingKey_ = keyCode;
          // Still held when it was its press that closed something, unless
          // let go already (its release then counts as the held key's).
          if (press) {
            holdClosingKey();
            if (releasedInFlight_) {
              closingReleased_ = true;
              lastClosingRelease_ = releaseInFlightTime_;
            }
          }
          if (page && navigator_->currentPage() == page) closingPress_ = pressed;
        }
        closedByKey_ = false;
      },
      Qt::QueuedConnection);
  return false;
}

void RouteKeyboard::holdClosingKey() {
  closingKeyHeld_ = true;
  closingReleased_ = false;
}

bool RouteKeyboard::keyPressed(QWidget* target, QKeyEvent* key) {
  // A key between two clicks makes them two clicks, not a double click.
  if (!eatingClick_) lastPressTime_ = 0;
  if (!isOurs(target)) return false;
  if (repeatsAClosingKey(key)) return true;
  // A key that reached a dialog already closed goes on to the control that
  // has the keyboard now.
  QWidget* to = target;
  if (!target->window()->isVisible()) {
    to = keyboardHome();
    if (!to || to->window() == target->window()) return false;
  }
  if (scans_->keyPressed(to, {key->key(), key->modifiers(), key->text(), key->timestamp(), key->isAutoRepeat()}))
    return true;
  if (to == target) return false;
  sendKey(to, key);
  return true;
}

bool RouteKeyboard::keyReleased(QWidget* target, QKeyEvent* key) {
  if (!isOurs(target)) return false;
  if (repeatsAClosingKey(key)) return true;
  if (scans_->keyReleased(key->key())) return true;
  if (target->window()->isVisible()) return false;
  QWidget* home = keyboardHome();
  if (!home || home->window() == target->window()) return false;
  sendKey(home, key);
  return true;
}

bool RouteKeyboard::mousePressed(QWindow* window, QMouseEvent* mouse) {
  if (!isOurs(window)) return false;
  if (mouse->type() == QEvent::MouseButtonDblClick) return eatingClick_;
  closingPress_.invalidate();
  inputSinceKey_ = true;
  // Keys held back for a scan that did not come act before the click.
  scans_->clicked(mouse->timestamp());
  const QPoint at = mouse->globalPosition().toPoint();
  const QStyleHints* hints = QGuiApplication::styleHints();
  const int distance = std::max(hints->mouseDoubleClickDistance(), 8);
  const bool secondClick =
      routesChangedSincePress_ && lastPressTime_ != 0 && mouse->timestamp() >= lastPressTime_ &&
      mouse->timestamp() - lastPressTime_ <= static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
      (at - lastPressAt_).manhattanLength() <= distance;
  if (secondClick) {
    // The click ends where the first one changed the screen; the next click
    // counts again.
    eatingClick_ = true;
    routesChangedSincePress_ = false;
    lastPressTime_ = mouse->timestamp();
    return true;
  }
  eatingClick_ = false;
  lastPressTime_ = mouse->timestamp();
  lastPressAt_ = at;
  routesChangedSincePress_ = false;
  return false;
}

bool RouteKeyboard::mouseReleased(QWindow* window) {
  if (!eatingClick_ || !isOurs(window)) return false;
  eatingClick_ = false;
  return true;
}

}  // namespace tw
