#include "shell/type_ahead.h"

#include "shell/kit_dialog.h"
#include "shell/route_keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

// After every Qt header: Xlib defines macros (None, KeyPress, Bool...) that
// Qt's headers would trip over.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#endif

namespace tw {
namespace {

QList<QPointer<QWidget>>& keptWindows() {
  static QList<QPointer<QWidget>> windows;
  return windows;
}

#if QT_CONFIG(xcb)

// The program's window with this X window id; null for another one (the
// window manager's frame, the root window).
QWindow* windowWithId(xcb_window_t id) {
  for (QWindow* window : QGuiApplication::allWindows()) {
    // handle(): winId() would make a native window for one that has none.
    if (window->handle() && window->winId() == id) return window;
  }
  return nullptr;
}

// Whether an open modal dialog blocks window (Qt drops keys reported on it).
bool isBlocked(const QWindow* window) {
  const QWindow* modal = QGuiApplication::modalWindow();
  return modal && modal != window && !modal->isAncestorOf(window, QWindow::IncludeTransients);
}

// A key as Qt names it: the special keys a search and its list use, else the
// character's own code (upper case for letters, as Qt reports them).
int qtKeyFor(KeySym sym, const QString& text) {
  struct Pair {
    KeySym sym;
    int key;
  };
  static constexpr Pair kKeys[] = {{XK_Return, Qt::Key_Return},  {XK_KP_Enter, Qt::Key_Enter},
                                   {XK_Escape, Qt::Key_Escape},  {XK_BackSpace, Qt::Key_Backspace},
                                   {XK_Tab, Qt::Key_Tab},        {XK_ISO_Left_Tab, Qt::Key_Backtab},
                                   {XK_Delete, Qt::Key_Delete},  {XK_KP_Delete, Qt::Key_Delete},
                                   {XK_Home, Qt::Key_Home},      {XK_KP_Home, Qt::Key_Home},
                                   {XK_End, Qt::Key_End},        {XK_KP_End, Qt::Key_End},
                                   {XK_Left, Qt::Key_Left},      {XK_KP_Left, Qt::Key_Left},
                                   {XK_Right, Qt::Key_Right},    {XK_KP_Right, Qt::Key_Right},
                                   {XK_Up, Qt::Key_Up},          {XK_KP_Up, Qt::Key_Up},
                                   {XK_Down, Qt::Key_Down},      {XK_KP_Down, Qt::Key_Down},
                                   {XK_Page_Up, Qt::Key_PageUp}, {XK_Page_Down, Qt::Key_PageDown}};
  for (const Pair& pair : kKeys) {
    if (pair.sym == sym) return pair.key;
  }
  if (text.size() == 1) return text.at(0).toUpper().unicode();
  return Qt::Key_unknown;
}

// The characters a key press types: from its key symbol where that names a
// character (Latin-1, or a Unicode symbol), else what Xlib reads from it.
QString typedText(KeySym sym, const char* latin1, int length) {
  QString text;
  if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff)) {
    text = QChar(static_cast<char16_t>(sym));
  } else if ((sym & 0xff000000) == 0x01000000) {
    const char32_t code = static_cast<char32_t>(sym & 0x00ffffff);
    text = QString::fromUcs4(&code, 1);
  } else if (length > 0) {
    text = QString::fromLatin1(latin1, length);
  }
  const bool printable = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
  return printable ? text : QString();
}

Qt::KeyboardModifiers modifiersOf(unsigned state, KeySym sym) {
  Qt::KeyboardModifiers modifiers;
  if (state & ShiftMask) modifiers |= Qt::ShiftModifier;
  if (state & ControlMask) modifiers |= Qt::ControlModifier;
  if (state & Mod1Mask) modifiers |= Qt::AltModifier;
  if (state & Mod4Mask) modifiers |= Qt::MetaModifier;
  if (sym >= XK_KP_Space && sym <= XK_KP_9) modifiers |= Qt::KeypadModifier;
  return modifiers;
}

// Takes the key presses X reports on a window that a type-ahead window
// blocks, before Qt drops them, and hands them to that window.
class XcbTypeAhead final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const QWindow* reportedOn = windowWithId(press->event);
    QWidget* window = typeAheadWindowFor(reportedOn);
    // A key Qt would drop: reported on a window an open dialog blocks.
    const bool blocked = !window && reportedOn && isBlocked(reportedOn);
    if (!window && !blocked) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;

    XKeyEvent key{};
    key.type = KeyPress;
    key.display = display;
    key.window = press->event;
    key.root = press->root;
    key.subwindow = press->child;
    key.time = press->time;
    key.x = press->event_x;
    key.y = press->event_y;
    key.x_root = press->root_x;
    key.y_root = press->root_y;
    key.state = press->state;
    key.keycode = press->detail;
    key.same_screen = press->same_screen;
    char latin1[32] = {};
    KeySym sym = NoSymbol;
    const int length = XLookupString(&key, latin1, sizeof latin1, &sym, nullptr);
    const QString text = typedText(sym, latin1, length);
    const int qtKey = qtKeyFor(sym, text);
    // A modifier pressed alone, or a key that names nothing here: Qt sees it
    // as it would have.
    if (qtKey == Qt::Key_unknown) return false;
    if (!window) return RouteKeyboard::takeBlockedKey(reportedOn, qtKey, modifiersOf(press->state, sym), text);
    deliverTypeAhead(window, qtKey, modifiersOf(press->state, sym), text);
    return true;
  }
};

void installNativeFilter(QApplication& app) {
  static bool installed = false;
  if (installed || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  installed = true;
  // Lives as long as the program: the filter is asked about every X event.
  static XcbTypeAhead filter;
  app.installNativeEventFilter(&filter);
}

// Xlib's names end here; Qt's own of the same spelling follow.
#undef KeyPress
#undef KeyRelease

#else

void installNativeFilter(QApplication&) {}

#endif

// A text field that can be typed into.
bool isTextEntry(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly() && line->isEnabled();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
    return !plain->isReadOnly() && plain->isEnabled();
  if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly() && rich->isEnabled();
  return false;
}

bool typedInto(QWidget* window) {
  for (const QPointer<QWidget>& kept : keptWindows()) {
    if (kept == window) return true;
  }
  return qobject_cast<KitDialog*>(window) && isTextEntry(window->focusWidget());
}

}  // namespace

void installTypeAhead(QApplication& app) { installNativeFilter(app); }

void keepTypeAhead(QWidget* window) {
  if (!window) return;
  QList<QPointer<QWidget>>& windows = keptWindows();
  windows.removeIf([window](const QPointer<QWidget>& kept) { return kept.isNull() || kept == window; });
  windows.append(window);
}

QWidget* typeAheadWindowFor(const QWindow* reportedOn) {
  // A menu or other popup takes the keys itself.
  if (QApplication::activePopupWidget()) return nullptr;
  QWidget* window = QApplication::activeModalWidget();
  if (!window || !window->isVisible() || !typedInto(window)) return nullptr;
  const QWindow* handle = window->windowHandle();
  if (!handle) return nullptr;
  if (reportedOn && (reportedOn == handle || handle->isAncestorOf(reportedOn, QWindow::IncludeTransients)))
    return nullptr;
  return window;
}

void deliverTypeAhead(QWidget* window, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (!window) return;
  QPointer<QWidget> target = window->focusWidget() ? window->focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(target, &press);
  if (!target) return;
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(target, &release);
}

}  // namespace tw
