#include "shell/window_keyboard.h"

#include "shell/route.h"
#include "shell/route_keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QInputEvent>
#include <QPointer>
#include <QWindow>

#include <cstdlib>
#include <cstring>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#endif

namespace tw {
namespace {

unsigned long lastTime = 0;

// X times are milliseconds in 32 bits that wrap around: the later of the two.
void noteTime(unsigned long time) {
  if (time == 0) return;
  if (lastTime == 0 || static_cast<qint32>(static_cast<quint32>(time) - static_cast<quint32>(lastTime)) > 0)
    lastTime = time;
}

QWindow* topLevelOf(QWindow* window) {
  while (window && window->parent()) window = window->parent();
  return window;
}

#if QT_CONFIG(xcb)

xcb_connection_t* xConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The window a window manager names as its own on the root window
// (_NET_SUPPORTING_WM_CHECK); none without one. A window manager that gives
// the keyboard to no client gives it to that window (openbox does).
xcb_window_t windowManagersWindow(xcb_connection_t* connection, xcb_window_t root) {
  static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
  if (!atom) return XCB_NONE;
  const xcb_atom_t name = atom->atom;
  free(atom);
  if (name == XCB_NONE) return XCB_NONE;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, name, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (!reply) return XCB_NONE;
  xcb_window_t window = XCB_NONE;
  if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
  free(reply);
  return window;
}

// The program's window with this X window id.
QWindow* programWindow(xcb_window_t id) {
  for (QWindow* window : QGuiApplication::allWindows()) {
    // handle(): winId() would make an X window for one that has none.
    if (window->handle() && window->winId() == id) return window;
  }
  return nullptr;
}

// The major opcode of XInput, through which Qt takes the mouse; 0 without it.
uint8_t xinputOpcode(xcb_connection_t* connection) {
  static int opcode = -1;
  if (opcode < 0) {
    static const char kName[] = "XInputExtension";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
    opcode = reply && reply->present ? reply->major_opcode : 0;
    free(reply);
  }
  return static_cast<uint8_t>(opcode);
}

// Gives window the keyboard at time, unless the X server has it there.
void giveKeyboardAt(xcb_connection_t* connection, QWindow* window, unsigned long time) {
  if (!window || !window->handle() || !window->isVisible()) return;
  QWindow* holder = nullptr;
  if (keyboardHolder(&holder) == KeyboardHolder::Program && holder == window) return;
  // At the click's time: a click into another program made after it still
  // wins, whenever its program asks.
  xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                      static_cast<xcb_timestamp_t>(time));
  xcb_flush(connection);
}

#endif

class WindowKeyboard final : public QObject, public QAbstractNativeEventFilter {
 public:
  static QPointer<WindowKeyboard>& installed() {
    static QPointer<WindowKeyboard> instance;
    return instance;
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
#if QT_CONFIG(xcb)
    // Every key as the X server reports it, also those the type-ahead hands
    // to a dialog itself (Qt never delivers them).
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
      noteTime(reinterpret_cast<const xcb_key_press_event_t*>(event)->time);
    if (type == XCB_GE_GENERIC) return blockedClick(event);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWindowType()) {
      // Input as the window system reported it, at the window, before a
      // control acts on it.
      if (!event->spontaneous()) return false;
      switch (event->type()) {
        case QEvent::MouseButtonPress: {
          const auto time = static_cast<unsigned long>(static_cast<QInputEvent*>(event)->timestamp());
          noteTime(time);
          clicked(static_cast<QWindow*>(watched), time);
          break;
        }
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
          noteTime(static_cast<unsigned long>(static_cast<QInputEvent*>(event)->timestamp()));
          break;
        default: break;
      }
      return false;
    }
    // A dialog closes (QDialog::done closes it before it hides).
    if (event->type() == QEvent::Close && watched->isWidgetType()) closing(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  // A click into window: it takes the keyboard, unless the window system has
  // already given it the keyboard.
  static void clicked(QWindow* window, unsigned long time) {
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = xConnection();
    QWindow* top = topLevelOf(window);
    if (!connection || !top) return;
    // Menus and lists that hang under a field take no keyboard of their own.
    if ((top->flags() & Qt::WindowDoesNotAcceptFocus) || top->type() == Qt::Popup || top->type() == Qt::ToolTip) return;
    giveKeyboardAt(connection, top, time);
#else
    Q_UNUSED(window);
    Q_UNUSED(time);
#endif
  }

#if QT_CONFIG(xcb)
  // A mouse button pressed or released on a window of the program that a
  // dialog blocks (the dimmed page beside it): the click acts on nothing, and
  // Qt drops it, but not before it has asked the window system to give that
  // window the keyboard (the dialog then takes it back, and keys typed in
  // that moment are lost). The click is taken here instead: the dialog takes
  // the keyboard at the click's time, unless it has it.
  static bool blockedClick(const xcb_generic_event_t* event) {
    xcb_connection_t* connection = xConnection();
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (!connection || generic->extension != xinputOpcode(connection)) return false;
    // XI_ButtonPress and XI_ButtonRelease, laid out as XInput 2 has them.
    constexpr uint16_t kButtonPress = 4;
    constexpr uint16_t kButtonRelease = 5;
    if (generic->event_type != kButtonPress && generic->event_type != kButtonRelease) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(event);
    quint32 time = 0, button = 0, window = 0;
    std::memcpy(&time, bytes + 12, 4);
    std::memcpy(&button, bytes + 16, 4);
    std::memcpy(&window, bytes + 24, 4);
    // The wheel (buttons 4 to 7) scrolls nothing under a dialog either way.
    if (button < 1 || button > 3) return false;
    QWindow* top = topLevelOf(programWindow(window));
    QWindow* modal = QGuiApplication::modalWindow();
    if (!top || !modal || modal == top || modal->isAncestorOf(top, QWindow::IncludeTransients)) return false;
    if (top->type() == Qt::Popup || top->type() == Qt::ToolTip) return false;
    noteTime(time);
    if (generic->event_type == kButtonPress) giveKeyboardAt(connection, modal, time);
    return true;
  }
#endif

  // A dialog that is no route of the navigator closes (the navigator hands
  // its own routes' keyboard on): while it has the keyboard, or no window
  // has, the window under it takes the keyboard before it leaves the screen.
  static void closing(QWidget* widget) {
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (!dialog || !dialog->isWindow() || !dialog->isVisible()) return;
    if (const Route* route = Route::of(dialog); route && route->widget() == dialog) return;
    QWidget* below = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!below || !below->isVisible()) return;
    if (keyboardLeftWith(dialog->windowHandle())) handKeyboardTo(below);
  }
};

}  // namespace

void installWindowKeyboard(QApplication& app) {
  if (WindowKeyboard::installed()) return;
  auto* keyboard = new WindowKeyboard;
  keyboard->setParent(&app);
  WindowKeyboard::installed() = keyboard;
  app.installEventFilter(keyboard);
  app.installNativeEventFilter(keyboard);
}

unsigned long lastInputTime() { return lastTime; }

bool keyboardLeftWith(const QWindow* dialog) {
  QWindow* holder = nullptr;
  switch (keyboardHolder(&holder)) {
    case KeyboardHolder::OtherProgram: return false;
    case KeyboardHolder::Program: return holder == dialog;
    case KeyboardHolder::NoWindow: return true;
    case KeyboardHolder::Unknown: {
      const QWindow* focused = QGuiApplication::focusWindow();
      return !focused || focused == dialog;
    }
  }
  return false;
}

KeyboardHolder keyboardHolder(QWindow** window) {
  if (window) *window = nullptr;
#if QT_CONFIG(xcb)
  xcb_connection_t* connection = xConnection();
  if (!connection) return KeyboardHolder::Unknown;
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
  if (!reply) return KeyboardHolder::Unknown;
  const xcb_window_t focus = reply->focus;
  free(reply);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || (screen && focus == screen->root))
    return KeyboardHolder::NoWindow;
  if (QWindow* ours = programWindow(focus)) {
    if (window) *window = topLevelOf(ours);
    return KeyboardHolder::Program;
  }
  // The window manager's own window: keys reach no program there.
  if (screen && focus == windowManagersWindow(connection, screen->root)) return KeyboardHolder::NoWindow;
  return KeyboardHolder::OtherProgram;
#else
  return KeyboardHolder::Unknown;
#endif
}

}  // namespace tw
