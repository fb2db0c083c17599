#pragma once
// Where keys and clicks go while the navigator's routes open and close.
//
// Dialogs and sheets are windows of their own: the window system (and a window
// manager, when one runs) decides which window has the keyboard, a little
// after the program asked, and a key or a click that arrives meanwhile goes
// wherever the keyboard or the pointer was. At a surveyor's pace — a barcode
// scanner types a whole code within a few milliseconds — that moment matters.
// So, for every navigator:
//
// - A click beside an open dialog (a kit dialog or sheet, or one of Qt's own
//   such as the file dialogs) — on the dimmed page, or on a dialog under it —
//   never takes the keyboard from it: the window system would give the
//   keyboard to the window clicked, which the dialog blocks, and every key
//   would be lost until the dialog itself was clicked.
// - When a dialog or sheet closes, the window below is given the keyboard
//   before the dialog leaves the screen (handKeyboardTo), so no key falls
//   between the two windows. Nothing is grabbed: a click on another
//   program's window takes the keyboard there at once. A key that still
//   reached the closed dialog goes on to the control that has the keyboard.
// - While a page that owns a barcode scanner's input (a ScanInput,
//   shell/scan_input.h) is in the stack, every key typed in the navigator's
//   windows goes first to the scan catcher (shell/scan_catcher.h), which
//   tells a scan from typing by its pace, also the keys the window system
//   reports on a window a dialog blocks (which Qt would drop) and those the
//   program had read, but not yet delivered, when the dialog opened
//   (shell/type_ahead.h).
// - A click that opens, closes or reveals a page, a dialog or a sheet ends
//   there: the second press of a double click (within the double-click time
//   and distance of the first) never acts on what appeared under the pointer
//   and moves no keyboard — it is stopped at the window, before Qt gives a
//   clicked control the focus.
// - A key that closed something (Escape or Return answering a question,
//   Escape putting a sheet or panel away) acts once: held down, its repeats
//   go nowhere until it is let go, and pressed again within the double-click
//   time, no other key or click between, it does nothing more — pressed
//   twice by habit, it does not go on to leave the page or press what the
//   screen below has the keyboard on.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QMouseEvent;
class QWindow;

namespace tw {

class Navigator;
class ScanCatcher;

class RouteKeyboard final : public QObject {
 public:
  explicit RouteKeyboard(Navigator* navigator);
  ~RouteKeyboard() override;

  // The navigator placed or closed a route: a click that caused it ends here.
  void routesChanged();
  // A dialog or sheet is about to leave the screen; below is the page or
  // dialog the keyboard goes back to.
  void dialogClosing(QWidget* dialog, QWidget* below);

  // A dialog of a navigator is about to leave the screen by itself (its own
  // Escape or button): the window below takes the keyboard first, while the
  // dialog is still there (see dialogClosing).
  static void dialogLeaving(QWidget* dialog);
  // A key press the window system reported on reportedOn, a window of the
  // program that an open dialog blocks (Qt drops such keys): true when a
  // navigator's scanning page took it.
  // time: the window system's time of the key.
  static bool takeBlockedKey(const QWindow* reportedOn, int key, Qt::KeyboardModifiers modifiers, const QString& text,
                             quint64 time);
  // A key press the type-ahead is about to hand to to, a control of window
  // (a dialog that has not got the keyboard yet): true when a scanning
  // page's catcher took it.
  static bool takeTypedAheadKey(QWidget* window, QWidget* to, int key, Qt::KeyboardModifiers modifiers,
                                const QString& text, quint64 time);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The route dialog is leaving the screen: the window below it takes the
  // keyboard.
  void leaving(QWidget* dialog);
  void focusWindowChanged(QWindow* now);
  // The window system's window with the keyboard becomes the program's
  // active window when Qt let it pass (while a popup was open).
  void followActivation();
  bool keyPressed(QWidget* target, QKeyEvent* key);
  bool keyReleased(QWidget* target, QKeyEvent* key);
  // True when key (pressed or let go) repeats one that closed something.
  bool repeatsAClosingKey(const QKeyEvent* key);
  // The key that closed something is down: its repeats and its release go
  // nowhere.
  void holdClosingKey();
  bool mousePressed(QWindow* window, QMouseEvent* mouse);
  bool mouseReleased(QWindow* window);
  // The control that should have the keyboard now: the focus of the route on
  // top.
  QWidget* keyboardHome() const;
  // Whether widget stands in a window of this navigator (the main window or
  // one of its dialogs and sheets), shown or just closed.
  bool isOurs(const QWidget* widget) const;
  bool isOurs(const QWindow* window) const;

  Navigator* navigator_;

  // The last press that reached one of the navigator's windows, and whether
  // the routes changed since.
  quint64 lastPressTime_ = 0;
  QPoint lastPressAt_;
  bool routesChangedSincePress_ = false;
  // A press eaten as the second click of a double click: its release goes too.
  bool eatingClick_ = false;

  ScanCatcher* scans_;

  // A key being delivered, and whether something closed meanwhile.
  int keyInFlight_ = 0;
  bool closedByKey_ = false;
  // That key, pressed, was let go before it was through (and when).
  bool releasedInFlight_ = false;
  quint32 releaseInFlightTime_ = 0;
  // Another key or a click came after that key.
  bool inputSinceKey_ = false;
  // The last key that closed something, when it was pressed, and whether it
  // is still held down.
  int closingKey_ = 0;
  QElapsedTimer closingPress_;
  bool closingKeyHeld_ = false;
  // When it was last let go (the window system's time), if it was.
  quint32 lastClosingRelease_ = 0;
  bool closingReleased_ = false;
};

// Set (true) on a panel that Escape puts away (a reminder above a form's
// buttons): an Escape that hid it counts as one that closed something.
inline constexpr char kClosedByEscapeProperty[] = "twClosedByEscape";

// How many keys and mouse buttons have been pressed in the program's windows
// so far: two presses in a row tell a double click from clicks with other
// input between.
quint64 inputPressCount();

// Gives window (a window of the program) the keyboard at once: on X11 the
// program sets the input focus itself, as a window manager would, so keys
// typed from now on reach it even before the window manager has caught up.
// Used by a dialog before it leaves the screen, for the window below. Only
// while the X server has the keyboard on one of the program's windows, or on
// none; and at the time of the key or click that led here, so that a click
// into another program made after it wins whichever request the X server
// takes first (shell/window_keyboard.h).
void handKeyboardTo(QWidget* window);

}  // namespace tw
