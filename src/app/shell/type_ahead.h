#pragma once
// Keys typed into a window before the window system has given it the
// keyboard. A dialog or sheet is a window of its own: it has the keyboard
// only once the window manager activates it, some milliseconds after it
// shows (or later, or not at all when a click beside it took the keyboard
// back). Meanwhile the keys are reported on the window under it, which the
// dialog blocks, and Qt drops them. Instead they go to the dialog's focus
// widget, as if it had had the keyboard, when the dialog is there to be typed
// into: a dialog or sheet of the kit whose keyboard is in a text field (a
// search, a value to enter), or a window that keeps its type-ahead whatever
// has its keyboard:
//
//   keepTypeAhead(sheet);   // the port search: also once a row has the keyboard
//
// A question (its keyboard on a button) takes none of them: a scan's Enter
// would answer it.
//
// On X11 the keys are taken as the window system reports them, before Qt
// drops them (installTypeAhead, by installDesktopInput). On other platforms
// (offscreen) a window has the keyboard as soon as it shows.

#include <QString>
#include <Qt>

class QApplication;
class QWidget;
class QWindow;

namespace tw {

void installTypeAhead(QApplication& app);

// window keeps its type-ahead from now on, while it is shown, whatever
// control of it has its keyboard.
void keepTypeAhead(QWidget* window);

// The window that takes a key the window system reported on reportedOn (one
// of the program's windows, or null for one it does not know): the dialog on
// top, while it does not have the keyboard itself (reportedOn is neither it
// nor a window it owns) and it is typed into (it keeps its type-ahead, or it
// is a dialog or sheet of the kit with its keyboard in a text field); null
// when the key goes where it was reported.
QWidget* typeAheadWindowFor(const QWindow* reportedOn);

// A key press handed to window's focus widget (the window itself when it has
// none), as if the window had the keyboard.
void deliverTypeAhead(QWidget* window, int key, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace tw
