#include "shell/route_keyboard.h"

#include "shell/navigator.h"
#include "shell/route.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace tw {
namespace {

// How long the window below a closed dialog holds the keyboard while the
// window system hands it the focus: at least, and at most.
constexpr std::chrono::milliseconds kShortestGrab{300};
constexpr std::chrono::milliseconds kLongestGrab{1000};

// A dialog or sheet that takes typing itself: a field, a text box, an
// editable list.
bool hasTextInput(const QWidget* dialog) {
  for (const QWidget* w : dialog->findChildren<QWidget*>()) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
        qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
      return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable()) return true;
  }
  return false;
}

// The Qt key code of a typed character, as a keyboard would send it.
int keyCodeOf(QChar c) {
  const char16_t u = c.toUpper().unicode();
  return u >= 0x20 && u < 0x7f ? static_cast<int>(u) : static_cast<int>(Qt::Key_unknown);
}

}  // namespace

RouteKeyboard::RouteKeyboard(Navigator* navigator) : QObject(navigator), navigator_(navigator) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    app->installEventFilter(this);
    connect(app, &QGuiApplication::focusWindowChanged, this, &RouteKeyboard::focusWindowChanged);
  }
}

RouteKeyboard::~RouteKeyboard() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void RouteKeyboard::routesChanged() {
  routesChangedSincePress_ = true;
  // First among the application's filters, ahead of the desktop's key rules
  // (which press a focused button on Enter) installed after the navigator:
  // installing again moves it to the front.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

void RouteKeyboard::dialogOpened(Route* route, QWidget* opener) {
  // The new dialog takes the keyboard: the window under it holds it no more.
  releaseGrab();
  auto* field = qobject_cast<QLineEdit*>(opener);
  QWidget* dialog = route ? route->widget() : nullptr;
  if (!dialog || !field || field->isReadOnly() || !field->isEnabled() || hasTextInput(dialog)) return;
  holdingDialog_ = dialog;
  holdingFor_ = field;
  held_.clear();
  heldEnded_ = false;
  heldKeys_.clear();
}

void RouteKeyboard::dialogClosing(QWidget* dialog, QWidget* below) {
  // The window below takes the keyboard before the dialog leaves the screen.
  // Asked for the usual way, the window system (and a window manager, which
  // passes the focus through windows of its own) would leave it nowhere for
  // a moment, in which keys are lost. So the window below holds the keyboard
  // (an X keyboard grab: every key goes to it, wherever the focus is) until
  // it has the focus, and passes what it gets to its control.
  if (!dialog || !below) return;
  QWindow* focused = QGuiApplication::focusWindow();
  if (focused && focused != dialog->windowHandle()) return;
  QWidget* window = below->window();
  if (!window || !window->isVisible()) return;
  releaseGrab();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    window->grabKeyboard();
    if (QWidget::keyboardGrabber() == window) {
      grabbing_ = window;
      grabSettled_ = false;
      const QPointer<QWidget> guard(window);
      // A window manager moves the focus a few times before it settles (to
      // a window of its own among others): the window holds the keyboard a
      // little while after the focus first reaches it.
      QTimer::singleShot(kShortestGrab, this, [this, guard]() {
        if (!guard || grabbing_ != guard) return;
        grabSettled_ = true;
        if (QGuiApplication::focusWindow() == guard->windowHandle()) releaseGrab();
      });
      // Also when the focus never comes (another program took it).
      QTimer::singleShot(kLongestGrab, this, [this, guard]() {
        if (grabbing_ == guard) releaseGrab();
      });
    }
  }
  window->activateWindow();
}

void RouteKeyboard::releaseGrab() {
  if (!grabbing_) return;
  QPointer<QWidget> window = grabbing_;
  grabbing_ = nullptr;
  if (window && QWidget::keyboardGrabber() == window) window->releaseKeyboard();
}

void RouteKeyboard::dialogClosed(QWidget* dialog) {
  QString typed;
  QPointer<QLineEdit> field;
  if (dialog && dialog == holdingDialog_) {
    typed = held_;
    field = holdingFor_;
    holdingDialog_ = nullptr;
    holdingFor_ = nullptr;
    held_.clear();
    heldEnded_ = false;
  }
  if (keepingKeys_ && typed.isEmpty()) return;  // already handing on
  keepingKeys_ = true;
  // After the screen has taken the answer: its code waiting on the dialog
  // resumes through the event loop, queued just before this.
  QMetaObject::invokeMethod(
      this, [this, field, typed]() { handOn(field, typed); }, Qt::QueuedConnection);
}

RouteKeyboard::Key RouteKeyboard::copyOf(const QKeyEvent* event) {
  return {event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(), event->count()};
}

void RouteKeyboard::send(QWidget* to, const Key& key) {
  QKeyEvent event(key.type, key.key, key.modifiers, key.text, key.autoRepeat, static_cast<ushort>(key.count));
  QCoreApplication::sendEvent(to, &event);
}

void RouteKeyboard::handOn(QPointer<QLineEdit> field, QString typed) {
  keepingKeys_ = false;
  const QList<Key> kept = std::move(kept_);
  kept_.clear();
  if (field && field->isVisible()) {
    for (const QChar c : typed) {
      if (!field) break;
      if (c == QLatin1Char('\n')) {
        send(field, {QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), false, 1});
        if (field) send(field, {QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), false, 1});
        continue;
      }
      send(field, {QEvent::KeyPress, keyCodeOf(c), Qt::NoModifier, QString(c), false, 1});
    }
  }
  for (const Key& key : kept) {
    if (key.type == QEvent::KeyPress && hold(key)) continue;
    if (const qsizetype at = key.type == QEvent::KeyRelease ? heldKeys_.indexOf(key.key) : -1; at >= 0) {
      heldKeys_.removeAt(at);
      continue;
    }
    QWidget* focus = QApplication::focusWidget();
    QWidget* to = focus && isOurs(focus) && focus->isVisible() ? focus : keyboardHome();
    if (to) send(to, key);
  }
}

bool RouteKeyboard::hold(const Key& key) {
  if (!holdingDialog_ || !holdingFor_ || !holdingDialog_->isVisible()) return false;
  const bool plain = !(key.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  const bool printable = plain && !key.text.isEmpty() && key.text.at(0).isPrint();
  // A space only inside a typed run: on its own it presses the focused
  // button, as everywhere.
  if (printable && (key.key != Qt::Key_Space || (!held_.isEmpty() && !heldEnded_))) {
    held_ += key.text;
    heldEnded_ = false;
    heldKeys_ << key.key;
    return true;
  }
  const bool enter = key.key == Qt::Key_Return || key.key == Qt::Key_Enter;
  if (enter && !held_.isEmpty() && !heldEnded_ && !(key.modifiers & ~Qt::KeypadModifier)) {
    held_ += QLatin1Char('\n');
    heldEnded_ = true;
    heldKeys_ << key.key;
    return true;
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

void RouteKeyboard::focusWindowChanged(QWindow* now) {
  // The window that held the keyboard has the focus now: keys go where the
  // focus is again.
  if (grabbing_ && grabSettled_ && now && grabbing_->windowHandle() == now) releaseGrab();
  Route* top = navigator_->currentRoute();
  if (!now || !top || top->isPage()) return;
  QWidget* dialog = top->widget();
  if (!dialog || !dialog->isVisible() || dialog->windowHandle() == now) return;
  // Only a window the dialog blocks: the main window or a dialog under it.
  bool below = false;
  for (Route* route : navigator_->routes()) {
    if (route == top) break;
    if (QWidget* w = route->widget(); w && w->window()->windowHandle() == now) below = true;
  }
  if (!below) return;
  dialog->activateWindow();
  dialog->raise();
}

bool RouteKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Show:
      // Another window of the program (a file dialog, a drop-down's list)
      // takes the keyboard now: the window below a closed dialog holds it no
      // more.
      if (grabbing_ && target->isWindow() && target != grabbing_) releaseGrab();
      return false;
    case QEvent::KeyPress: return event->spontaneous() && keyPressed(target, static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: return event->spontaneous() && keyReleased(target, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return mousePressed(target, static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: return mouseReleased(target, static_cast<QMouseEvent*>(event));
    default: return false;
  }
}

bool RouteKeyboard::keyPressed(QWidget* target, QKeyEvent* key) {
  // A key between two clicks makes them two clicks, not a double click.
  if (!eatingClick_) lastPressTime_ = 0;
  if (!isOurs(target)) return false;
  if (keepingKeys_) {
    kept_ << copyOf(key);
    return true;
  }
  if (target->window() == holdingDialog_ && hold(copyOf(key))) return true;
  // The window holding the keyboard gets every key itself: its control is
  // meant.
  if (grabbing_ && target == grabbing_) {
    QWidget* home = keyboardHome();
    if (!home || home == target) return false;
    if (home->window() != holdingDialog_ || !hold(copyOf(key))) send(home, copyOf(key));
    return true;
  }
  // A key that reached a dialog already closed goes on to the control that
  // has the keyboard now.
  if (target->window()->isVisible()) return false;
  QWidget* home = keyboardHome();
  if (!home || home->window() == target->window()) return false;
  if (home->window() != holdingDialog_ || !hold(copyOf(key))) send(home, copyOf(key));
  return true;
}

bool RouteKeyboard::keyReleased(QWidget* target, QKeyEvent* key) {
  if (!isOurs(target)) return false;
  if (const qsizetype at = heldKeys_.indexOf(key->key()); at >= 0) {
    heldKeys_.removeAt(at);
    return true;
  }
  if (keepingKeys_) {
    kept_ << copyOf(key);
    return true;
  }
  if (grabbing_ && target == grabbing_) {
    if (QWidget* home = keyboardHome(); home && home != target) {
      send(home, copyOf(key));
      return true;
    }
    return false;
  }
  if (target->window()->isVisible()) return false;
  QWidget* home = keyboardHome();
  if (!home || home->window() == target->window()) return false;
  send(home, copyOf(key));
  return true;
}

bool RouteKeyboard::mousePressed(QWidget* target, QMouseEvent* mouse) {
  if (!isOurs(target)) return false;
  // Qt hands a press a widget did not take on to its parents: one press,
  // seen again.
  if (lastPressTime_ != 0 && mouse->timestamp() == lastPressTime_ && lastPressed_ && target != lastPressed_ &&
      target->isAncestorOf(lastPressed_))
    return eatingClick_;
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
    lastPressed_ = target;
    return true;
  }
  eatingClick_ = false;
  lastPressTime_ = mouse->timestamp();
  lastPressed_ = target;
  lastPressAt_ = at;
  routesChangedSincePress_ = false;
  return false;
}

bool RouteKeyboard::mouseReleased(QWidget* target, QMouseEvent*) {
  if (!eatingClick_ || !isOurs(target)) return false;
  eatingClick_ = false;
  return true;
}

}  // namespace tw
