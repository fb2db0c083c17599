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
// - A page that owns a barcode scanner's input (a ScanInput, shell/scan_input.h)
//   is asked first about every key typed while it is the page on top, its
//   own dialogs and sheets included, and about the keys the window system
//   reports on it while one of them opens (which Qt would drop): also those
//   the program had read, but not yet delivered, when the dialog opened
//   (shell/type_ahead.h).
// - A click that opens, closes or reveals a page, a dialog or a sheet ends
//   there: the second press of a double click (within the double-click time
//   and distance of the first) never acts on what appeared under the pointer
//   and moves no keyboard — it is stopped at the window, before Qt gives a
//   clicked control the focus.
// - An Escape that closed something (a question, a sheet, a panel) is not
//   repeated by a second one within the double-click time, no other key or
//   click between: pressed twice by habit, it does not go on to leave the
//   page.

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
class ScanInput;

class RouteKeyboard final : public QObject {
 public:
  explicit RouteKeyboard(Navigator* navigator);
  ~RouteKeyboard() override;

  // The navigator placed or closed a route: a click that caused it ends here.
  void routesChanged();
  // A dialog or sheet is about to leave the screen; below is the page or
  // dialog the keyboard goes back to.
  void dialogClosing(QWidget* dialog, QWidget* below);

  // A key press the window system reported on reportedOn, a window of the
  // program that an open dialog blocks (Qt drops such keys): true when a
  // navigator's scanning page took it.
  static bool takeBlockedKey(const QWindow* reportedOn, int key, Qt::KeyboardModifiers modifiers, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void focusWindowChanged(QWindow* now);
  bool keyPressed(QWidget* target, QKeyEvent* key);
  bool keyReleased(QWidget* target, QKeyEvent* key);
  bool escapePressed();
  bool mousePressed(QWindow* window, QMouseEvent* mouse);
  bool mouseReleased(QWindow* window);
  // The control that should have the keyboard now: the focus of the route on
  // top.
  QWidget* keyboardHome() const;
  // The page on top when it owns a scanner's input.
  ScanInput* scanningPage() const;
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

  // An Escape being delivered, and whether something closed meanwhile.
  bool escapeInFlight_ = false;
  bool closedByEscape_ = false;
  // Another key or a click came after that Escape.
  bool inputSinceEscape_ = false;
  // When the last Escape that closed something was pressed.
  QElapsedTimer closingEscape_;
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
