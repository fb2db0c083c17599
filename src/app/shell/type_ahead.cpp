#include "shell/type_ahead.h"

#include "shell/kit_dialog.h"
#include "shell/route_keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <utility>

namespace {
// Qt's key press, named before Xlib's KeyPress macro hides the name.
constexpr QEvent::Type kQtKeyPressEvent = QEvent::KeyPress;
}  // namespace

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
QWidget* keyboardOf(QWidget* window);
bool isTextEntry(const QWidget* widget);

// A window registered for its type-ahead: it takes it whatever has its
// keyboard (keepTypeAhead), only into a text field (takeTypeAheadIntoFields),
// or passes it on to the dialog its work leads to (passTypeAheadOn).
enum class Kept { AnyControl, IntoFields, PassedOn };

struct KeptWindow {
  QPointer<QWidget> window;
  Kept kind = Kept::IntoFields;
};

QList<KeptWindow>& keptWindows() {
  static QList<KeptWindow> windows;
  return windows;
}

void keep(QWidget* window, Kept kind) {
  if (!window) return;
  QList<KeptWindow>& windows = keptWindows();
  windows.removeIf([window](const KeptWindow& kept) { return kept.window.isNull() || kept.window == window; });
  windows.append({window, kind});
}

bool passesOn(const QWidget* window) {
  const QList<KeptWindow>& windows = keptWindows();
  return window && std::any_of(windows.cbegin(), windows.cend(), [window](const KeptWindow& kept) {
           return kept.window == window && kept.kind == Kept::PassedOn;
         });
}

bool typedInto(QWidget* window);

// How long after a window that passes its type-ahead on left the screen the
// keys typed meanwhile wait for the dialog its work leads to.
constexpr int kHeldAfterWorkMs = 1000;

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

// A dead key: the accent it puts on the next letter (a combining mark) and
// the character it types before a space, as the X compose table has them.
struct DeadKey {
  KeySym sym;
  char16_t mark;
  char16_t alone;
};

const DeadKey* deadKeyOf(KeySym sym) {
  static constexpr DeadKey kDeadKeys[] = {
      {XK_dead_grave, 0x0300, u'`'},         {XK_dead_acute, 0x0301, u'\''},    {XK_dead_circumflex, 0x0302, u'^'},
      {XK_dead_tilde, 0x0303, u'~'},         {XK_dead_macron, 0x0304, 0x00af},  {XK_dead_breve, 0x0306, 0x02d8},
      {XK_dead_abovedot, 0x0307, 0x02d9},    {XK_dead_diaeresis, 0x0308, u'"'}, {XK_dead_abovering, 0x030a, 0x00b0},
      {XK_dead_doubleacute, 0x030b, 0x02dd}, {XK_dead_caron, 0x030c, 0x02c7},   {XK_dead_cedilla, 0x0327, 0x00b8},
      {XK_dead_ogonek, 0x0328, 0x02db}};
  for (const DeadKey& dead : kDeadKeys) {
    if (dead.sym == sym) return &dead;
  }
  return nullptr;
}

// What a dead key and the text of the key after it type together: the
// accent alone before a space, the accented letter where there is one; an
// empty text when they do not compose (the key is then typed alone).
QString composed(const DeadKey& dead, const QString& text) {
  if (text == QLatin1String(" ")) return QString(QChar(dead.alone));
  if (text.size() != 1 || !text.at(0).isLetter()) return {};
  const QString accented = (text + QChar(dead.mark)).normalized(QString::NormalizationForm_C);
  return accented.size() == 1 ? accented : QString();
}

// Takes the key presses X reports on a window that a type-ahead window
// blocks, before Qt drops them, and hands them to that window.
//
// Qt reads a key press here as the X server reports it, but hands it on (or
// drops it, on a blocked window) later, in order with the events before it:
// a key typed right after the click that opens a dialog is read while the
// click is still waiting to be handed on, before the dialog exists. Such a
// key goes on to Qt and is noted; a key Qt hands on is crossed off. One that
// finds, once Qt has handled what was waiting, a dialog over its window that
// takes type-ahead (Qt drops it there) goes into the dialog, before any key
// read after it.
class XcbTypeAhead final : public QObject, public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    const QWindow* reportedOn = windowWithId(press->event);
    // Keys held through the work a click asked for go first into the dialog
    // it led to, once that is open.
    if (holding_) resolveHeld();
    QWidget* window = typeAheadWindowFor(reportedOn);
    if (window) {
      catchUp();
      return take(*press, window, false);
    }
    // A dead key typed ahead and the key after it reported on the dialog
    // itself, now that it has the keyboard: Qt's own composing never saw
    // the dead key, so the two compose here.
    // A dead key that went to a control of a window, and a dialog that
    // takes type-ahead opened before the key after it (a letter on a port
    // field opens the port picker): the two compose in it.
    if (deadKey_ && !deadKeyWindow_) {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal->isVisible() && typedInto(modal)) deadKeyWindow_ = modal;
    }
    if (deadKey_ && deadKeyWindow_ && deadKeyWindow_->isVisible() && reportedOn) {
      const QWindow* handle = deadKeyWindow_->windowHandle();
      if (handle && (reportedOn == handle || handle->isAncestorOf(reportedOn, QWindow::IncludeTransients)))
        return take(*press, deadKeyWindow_, true);
    }
    deadKey_ = nullptr;
    // A dead key outside a text field goes on to Qt, and is noted: a dialog
    // that takes it may open before the key after it.
    if (reportedOn && !isTextEntry(focusWidgetOf(reportedOn))) {
      if (const std::optional<ReadKey> typed = read(*press); typed && deadKeyOf(typed->sym)) {
        deadKey_ = deadKeyOf(typed->sym);
        deadKeyWindow_ = nullptr;
      }
    }
    // A key Qt would drop, reported on a window an open dialog blocks that
    // takes no type-ahead: a scanning page below keeps it (after the keys
    // that were on their way before it).
    if (reportedOn && isBlocked(reportedOn)) {
      catchUp();
      if (takeBlocked(*press, reportedOn)) return true;
    }
    if (holding_ && reportedOn) return hold(*press);
    if (reportedOn) pass(*press);
    return false;
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    // A window that passes its type-ahead on, or a dialog after it, shows or
    // leaves.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && receiver->isWidgetType() &&
        static_cast<QWidget*>(receiver)->isWindow()) {
      windowShownOrHidden(static_cast<QWidget*>(receiver), event->type() == QEvent::Show);
      return false;
    }
    // What the window system reported, as Qt hands it to the window it was
    // reported on (before the window hands it to a control).
    if (!event->spontaneous() || receiver->isWidgetType()) return false;
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        click_ = Click{static_cast<const QMouseEvent*>(event)->timestamp(), QApplication::activeModalWidget()};
        lastClickTime_ = click_->time;
        clickedAt_.start();
        // A click while no work of the program holds the keys: the surveyor
        // has moved on.
        if (holding_ && !passesOn(QApplication::activeModalWidget())) dropHeld();
        break;
      case QEvent::MouseButtonRelease:
        if (!click_) break;
        // Once the click has been handled: did it open a dialog?
        click_->released = true;
        checkSoon();
        break;
      case kQtKeyPressEvent: handedOn(window, static_cast<const QKeyEvent*>(event)); break;
      default: break;
    }
    return false;
  }

  // A page placed while a click is handled (the click opened it), with the
  // keyboard in a text field: the letters typed from the moment of the click
  // that a window manager let reach the window before the click itself
  // (outside a text field of the page below) go into that field, before any
  // typed later.
  void pageOpened(QWidget* page) {
    if (!click_ || !page) return;
    QWidget* field = page->window()->focusWidget();
    if (!field || !page->isAncestorOf(field) || !isTextEntry(field)) return;
    const QList<HandedKey> handed = std::exchange(handed_, {});
    for (const HandedKey& key : handed) {
      if (static_cast<qint32>(static_cast<quint32>(key.time) - static_cast<quint32>(click_->time)) < 0) continue;
      if (key.window != page->window()->windowHandle()) continue;
      deliverTypeAhead(page->window(), key.key, key.modifiers, key.text);
    }
  }

 private:
  // A window that passes its type-ahead on (a progress over the work a click
  // asked for) shows: the letters typed since that click, that reached no
  // text field, and every key typed from now on are held for the dialog the
  // work leads to. When it leaves, they wait a moment for that dialog.
  void windowShownOrHidden(QWidget* window, bool shown) {
    if (passesOn(window)) {
      if (shown) {
        if (!holding_) {
          holding_ = true;
          held_.clear();
          // Only a click of a moment ago led here.
          const bool clickLedHere = clickedAt_.isValid() && clickedAt_.elapsed() < kHeldAfterWorkMs;
          for (const HandedKey& key : std::exchange(handed_, {})) {
            if (clickLedHere &&
                static_cast<qint32>(static_cast<quint32>(key.time) - static_cast<quint32>(lastClickTime_)) >= 0)
              held_.append(key);
          }
        }
      } else {
        workEnded_.start();
        QTimer::singleShot(0, this, [this]() { resolveHeld(); });
        QTimer::singleShot(kHeldAfterWorkMs + 10, this, [this]() { resolveHeld(); });
      }
      return;
    }
    // Another window shows: once Qt has given it its focus, the held keys go
    // into it if it takes them.
    if (shown && holding_) QTimer::singleShot(0, this, [this]() { resolveHeld(); });
  }

  // The held keys go into the dialog that takes them, once it is the one on
  // top; they are dropped when a dialog that takes none opens (a question
  // never takes keys typed before it), or when none has opened a moment
  // after the work ended.
  void resolveHeld() {
    if (!holding_) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && passesOn(modal)) return;
    if (modal && modal->isVisible() && typedInto(modal)) {
      holding_ = false;
      for (const HandedKey& key : std::exchange(held_, {})) deliverTypeAhead(modal, key.key, key.modifiers, key.text);
      return;
    }
    if (modal || !workEnded_.isValid() || workEnded_.elapsed() >= kHeldAfterWorkMs) dropHeld();
  }

  void dropHeld() {
    holding_ = false;
    held_.clear();
  }

  // Holds a key press reported while the work runs.
  bool hold(const xcb_key_press_event_t& press) {
    const std::optional<ReadKey> typed = read(press);
    if (!typed) return false;
    const int qtKey = qtKeyFor(typed->sym, typed->text);
    // A modifier pressed alone: Qt sees it as it would have.
    if (qtKey == Qt::Key_unknown) return false;
    constexpr qsizetype kMostHeld = 64;
    if (held_.size() < kMostHeld)
      held_.append({press.time, qtKey, modifiersOf(press.state, typed->sym), typed->text, nullptr});
    return true;
  }

  // A click as Qt handed it on: when the button went down, and the dialog
  // that was open then.
  struct Click {
    quint64 time = 0;
    QPointer<QWidget> modal;
    bool released = false;
  };
  // A key Qt handed to one of the program's windows.
  struct HandedKey {
    quint64 time = 0;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    QPointer<QWindow> window;
  };

  // Qt hands a key on to window: a noted key goes where it was reported, and
  // a letter typed outside a text field is kept a moment. A window manager
  // holds a click back until it has looked at it (openbox raises and
  // focuses the window first), so letters typed right after the click can
  // reach the window under it before the click does.
  void handedOn(QWindow* window, const QKeyEvent* key) {
    passed_.removeIf([key](const xcb_key_press_event_t& press) {
      return press.detail == key->nativeScanCode() && press.time == key->timestamp();
    });
    const QString text = key->text();
    const bool typed = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
    const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!typed || shortcut || isTextEntry(focusWidgetOf(window))) return;
    constexpr qsizetype kMostHanded = 32;
    if (handed_.size() >= kMostHanded) handed_.removeFirst();
    handed_.append({key->timestamp(), key->key(), key->modifiers(), text, window});
  }

  // The control that has the keyboard in the program's window with that
  // handle (while the window is not active too).
  static QWidget* focusWidgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowHandle() == window) return widget->focusWidget();
    }
    return nullptr;
  }

  // Once a click has been handled: when it opened a dialog that takes
  // type-ahead, the letters typed from the moment of the click that reached
  // the window under it outside a text field go into the dialog.
  void deliverKeysAfterClick() {
    if (!click_) return;
    const bool opened = QApplication::activeModalWidget() != click_->modal;
    if (!opened && !click_->released) return;
    const Click click = *std::exchange(click_, std::nullopt);
    // The letters that found no dialog to go into stay noted: the click may
    // lead to a dialog a moment later, through work the program does first
    // (passTypeAheadOn).
    if (!opened) return;
    QList<HandedKey> kept;
    for (const HandedKey& key : std::exchange(handed_, {})) {
      // X times are milliseconds that wrap around.
      if (static_cast<qint32>(static_cast<quint32>(key.time) - static_cast<quint32>(click.time)) < 0) continue;
      if (QWidget* window = typeAheadWindowFor(key.window)) {
        deliverTypeAhead(window, key.key, key.modifiers, key.text);
      } else {
        kept.append(key);
      }
    }
    handed_ = kept;
  }

  // The keys that were on their way when a dialog opened go into it, in the
  // order they were typed: those handed on before the click, then those read
  // after it.
  void catchUp() {
    deliverKeysAfterClick();
    deliverPassedKeys();
  }

  // Looks again once the event loop comes back: Qt has then handed on what
  // was waiting.
  void checkSoon() {
    if (checking_) return;
    checking_ = true;
    QTimer::singleShot(0, this, [this]() {
      checking_ = false;
      catchUp();
    });
  }

  // Notes a key press that goes on to Qt, and looks again once Qt has
  // handled what waits before it.
  void pass(const xcb_key_press_event_t& press) {
    // A short list: keys are crossed off as Qt hands them on, and all are
    // looked at again as soon as the event loop comes back.
    constexpr qsizetype kMostPassed = 64;
    if (passed_.size() >= kMostPassed) passed_.removeFirst();
    passed_.append(press);
    checkSoon();
  }

  // The noted keys whose window a type-ahead dialog blocks now go into it, in
  // their order (those a question blocks, to a scanning page below it); the
  // others have gone where they were reported.
  void deliverPassedKeys() {
    const QList<xcb_key_press_event_t> passed = std::exchange(passed_, {});
    for (const xcb_key_press_event_t& press : passed) {
      const QWindow* reportedOn = windowWithId(press.event);
      if (QWidget* window = typeAheadWindowFor(reportedOn)) {
        take(press, window, false);
      } else if (reportedOn && isBlocked(reportedOn)) {
        // Dropped by Qt under a question: a scanning page below keeps it.
        // Under a window that passes its type-ahead on, it is held.
        if (!takeBlocked(press, reportedOn) && holding_) hold(press);
      }
    }
  }

  // A key press as Xlib reads it: its symbol and the characters it types.
  struct ReadKey {
    KeySym sym = NoSymbol;
    QString text;
  };
  static std::optional<ReadKey> read(const xcb_key_press_event_t& press) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;

    XKeyEvent key{};
    key.type = KeyPress;
    key.display = display;
    key.window = press.event;
    key.root = press.root;
    key.subwindow = press.child;
    key.time = press.time;
    key.x = press.event_x;
    key.y = press.event_y;
    key.x_root = press.root_x;
    key.y_root = press.root_y;
    key.state = press.state;
    key.keycode = press.detail;
    key.same_screen = press.same_screen;
    char latin1[32] = {};
    KeySym sym = NoSymbol;
    const int length = XLookupString(&key, latin1, sizeof latin1, &sym, nullptr);
    // Xlib reads the key map once and learns of no change Qt reads: a key
    // mapped since (a keycode given a symbol it lacked) is asked of the
    // server.
    if (sym == NoSymbol) sym = serverKeySym(display, press.detail, press.state);
    return ReadKey{sym, typedText(sym, latin1, length)};
  }

  // Hands the key press to window as if it had the keyboard; with
  // onlyComposed (a key reported on the window itself after a dead key typed
  // ahead), only a letter the dead key composes with, else Qt has the key.
  bool take(const xcb_key_press_event_t& press, QWidget* window, bool onlyComposed) {
    const std::optional<ReadKey> typed = read(press);
    if (!typed) return false;
    const KeySym sym = typed->sym;
    if (const DeadKey* dead = deadKeyOf(sym)) {
      // Kept for the next key (Xlib would read a dead key as its accent).
      deadKey_ = dead;
      deadKeyWindow_ = window;
      return true;
    }
    const QString& text = typed->text;
    const int qtKey = qtKeyFor(sym, text);
    // A modifier pressed alone (Shift before a capital), or a key that names
    // nothing here: Qt sees it as it would have, and a dead key waits on.
    if (qtKey == Qt::Key_unknown) return false;
    const Qt::KeyboardModifiers modifiers = modifiersOf(press.state, sym);
    if (deadKey_) {
      const QString accented = composed(*deadKey_, text);
      deadKey_ = nullptr;
      if (!accented.isEmpty()) {
        deliverTypeAhead(window, qtKeyFor(NoSymbol, accented), modifiers, accented);
        return true;
      }
    }
    // Not composed: the dialog's own key goes on to Qt.
    if (onlyComposed) return false;
    // A scan typed as the dialog opens is caught as one typed into it.
    if (RouteKeyboard::takeTypedAheadKey(window, keyboardOf(window), qtKey, modifiers, text, press.time)) return true;
    deliverTypeAhead(window, qtKey, modifiers, text);
    return true;
  }

  // A key press reported on a window a dialog blocks: to the navigator's
  // scanning page, if one is on top there.
  static bool takeBlocked(const xcb_key_press_event_t& press, const QWindow* reportedOn) {
    const std::optional<ReadKey> typed = read(press);
    if (!typed || deadKeyOf(typed->sym)) return false;
    const int qtKey = qtKeyFor(typed->sym, typed->text);
    if (qtKey == Qt::Key_unknown) return false;
    return RouteKeyboard::takeBlockedKey(reportedOn, qtKey, modifiersOf(press.state, typed->sym), typed->text,
                                         press.time);
  }

  // The symbol the X server maps keycode to now, shifted or not.
  static KeySym serverKeySym(Display* display, unsigned keycode, unsigned state) {
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(keycode), 1, &perCode);
    if (!syms) return NoSymbol;
    KeySym sym = perCode > 0 ? syms[0] : NoSymbol;
    if ((state & ShiftMask) && perCode > 1 && syms[1] != NoSymbol) sym = syms[1];
    XFree(syms);
    return sym;
  }

  QList<xcb_key_press_event_t> passed_;
  bool checking_ = false;
  quint64 lastClickTime_ = 0;
  QElapsedTimer clickedAt_;
  // Keys held while the program works on what a click asked for.
  bool holding_ = false;
  QList<HandedKey> held_;
  QElapsedTimer workEnded_;
  std::optional<Click> click_;
  QList<HandedKey> handed_;
  const DeadKey* deadKey_ = nullptr;
  QPointer<QWidget> deadKeyWindow_;
};

QPointer<XcbTypeAhead>& typeAheadFilter() {
  static QPointer<XcbTypeAhead> filter;
  return filter;
}

void installNativeFilter(QApplication& app) {
  static bool installed = false;
  if (installed || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  installed = true;
  // Lives as long as the application: it is asked about every X event.
  auto* filter = new XcbTypeAhead;
  typeAheadFilter() = filter;
  filter->setParent(&app);
  app.installNativeEventFilter(filter);
  app.installEventFilter(filter);
}

void keysTypedAfterTheClick(QWidget* page) {
  if (XcbTypeAhead* filter = typeAheadFilter()) filter->pageOpened(page);
}

// Qt numbers the dead keys in the X keysyms' order, from dead_grave on.
QString composedWithQtDeadKey(int deadKey, const QString& text) {
  if (deadKey < Qt::Key_Dead_Grave || deadKey > Qt::Key_Dead_Ogonek) return {};
  const DeadKey* dead = deadKeyOf(static_cast<KeySym>(XK_dead_grave + (deadKey - Qt::Key_Dead_Grave)));
  return dead ? composed(*dead, text) : QString();
}

// Xlib's names end here; Qt's own of the same spelling follow.
#undef KeyPress
#undef KeyRelease

#else

void installNativeFilter(QApplication&) {}

void keysTypedAfterTheClick(QWidget*) {}

QString composedWithQtDeadKey(int, const QString&) { return {}; }

#endif

// A text field that can be typed into.
bool isTextEntry(const QWidget* widget) {
  if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly() && line->isEnabled();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
    return !plain->isReadOnly() && plain->isEnabled();
  if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly() && rich->isEnabled();
  return false;
}

bool holdsTabStop(const QWidget* column) {
  if (!column) return false;
  const QList<QWidget*> controls = column->findChildren<QWidget*>();
  return std::any_of(controls.cbegin(), controls.cend(), [column](const QWidget* control) {
    return (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && control->isVisibleTo(column) &&
           control->isEnabled();
  });
}

// The control the window system's activation gives the keyboard to when no
// control of window has asked for it yet: the first Tab stop, as Qt picks it.
// A dialog that opens with none focused (the edit-job dialogs) has its
// keyboard there once it is active.
QWidget* firstTabStop(QWidget* window) {
  QWidget* at = window;
  while ((at = at->nextInFocusChain()) && at != window) {
    if ((at->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || at->focusProxy()) continue;
    if (at->window() != window || !at->isVisibleTo(window) || !at->isEnabled()) continue;
    // A scroll area over a column of controls is passed over (shell/tab_order.h):
    // the keyboard goes to the first of them.
    if (const auto* scroll = qobject_cast<QScrollArea*>(at); scroll && holdsTabStop(scroll->widget())) continue;
    return at;
  }
  return nullptr;
}

// The control of window that has, or will have, its keyboard.
QWidget* keyboardOf(QWidget* window) {
  QWidget* focused = window->focusWidget();
  return focused ? focused : firstTabStop(window);
}

bool typedInto(QWidget* window) {
  bool fields = qobject_cast<KitDialog*>(window) != nullptr;
  for (const KeptWindow& kept : keptWindows()) {
    if (kept.window != window) continue;
    if (kept.kind == Kept::PassedOn) return false;
    if (kept.kind == Kept::AnyControl) return true;
    fields = true;
  }
  return fields && isTextEntry(keyboardOf(window));
}

}  // namespace

void installTypeAhead(QApplication& app) { installNativeFilter(app); }

void pageOpened(QWidget* page) { keysTypedAfterTheClick(page); }

QString composedAfterDeadKey(int deadKey, const QString& text) { return composedWithQtDeadKey(deadKey, text); }

bool isDeadKey(int key) { return key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay; }

void keepTypeAhead(QWidget* window) { keep(window, Kept::AnyControl); }

void takeTypeAheadIntoFields(QWidget* window) { keep(window, Kept::IntoFields); }

void passTypeAheadOn(QWidget* window) { keep(window, Kept::PassedOn); }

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
  QWidget* keyboard = keyboardOf(window);
  // The control the window's activation would focus takes the keyboard now
  // (the window being inactive, Qt only records it as the window's focus
  // widget): the activation then focuses it again, and every key, the early
  // ones and the later ones, goes to the one field.
  if (keyboard && !window->focusWidget()) keyboard->setFocus(Qt::ActiveWindowFocusReason);
  QPointer<QWidget> target = keyboard ? keyboard : window;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(target, &press);
  if (!target) return;
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(target, &release);
}

}  // namespace tw
