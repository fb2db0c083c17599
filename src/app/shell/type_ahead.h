#pragma once
// Keys typed into a window before the window system has given it the
// keyboard. A dialog or sheet is a window of its own: it has the keyboard
// only once the window manager activates it, some milliseconds after it
// shows (or later, or not at all when a click beside it took the keyboard
// back). Meanwhile the keys are reported on the window under it, which the
// dialog blocks, and Qt drops them. A window that keeps its type-ahead gets
// them instead, in its focus widget, as if it had had the keyboard:
//
//   keepTypeAhead(sheet);   // the port search: letters typed on go into it
//
// Only for a window that wants every key typed while it is open (a search).
// A question does not keep them: a scan's Enter would answer it.
//
// On X11 the keys are taken as the window system reports them, before Qt
// drops them. On other platforms (offscreen) a window has the keyboard as
// soon as it shows, and nothing is needed.

#include <QString>
#include <Qt>

class QWidget;
class QWindow;

namespace tw {

// window keeps its type-ahead from now on, while it is shown.
void keepTypeAhead(QWidget* window);

// The window that takes a key the window system reported on reportedOn (one
// of the program's windows, or null for one it does not know): the topmost
// shown window keeping its type-ahead while it is the dialog on top and does
// not have the keyboard itself (reportedOn is neither it nor a window it
// owns); null when the key goes where it was reported.
QWidget* typeAheadWindowFor(const QWindow* reportedOn);

// A key press handed to window's focus widget (the window itself when it has
// none), as if the window had the keyboard.
void deliverTypeAhead(QWidget* window, int key, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace tw
