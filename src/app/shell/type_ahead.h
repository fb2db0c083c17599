#pragma once
// Keys typed into a window before the window system has given it the
// keyboard. A dialog or sheet is a window of its own: it has the keyboard
// only once the window manager activates it, some milliseconds after it
// shows (or later, or not at all when a click beside it took the keyboard
// back). Meanwhile the keys are reported on the window under it, which the
// dialog blocks, and Qt drops them. Instead they go to the dialog's focus
// widget, as if it had had the keyboard, when the dialog is there to be typed
// into: a dialog or sheet of the kit whose keyboard is in a text field (a
// search, a value to enter), a window registered to take it the same way, or
// a window that keeps its type-ahead whatever has its keyboard:
//
//   takeTypeAheadIntoFields(fileDialog);   // Qt's file dialogs: the file name
//   keepTypeAhead(sheet);   // the port search: also once a row has the keyboard
//
// A dialog that opens with no control focused has its keyboard, once active,
// on its first Tab stop (the first field of a scrolling column): a key typed
// ahead goes there, and the field has it focused from then on, so the first
// letters and the later ones reach the one field in their order.
//
// Every letter typed from the click that opens the dialog on goes in, in
// order: X reports keys before Qt has handled the click waiting before them
// (the dialog does not exist yet), and a window manager may hand the program
// letters typed after a click before the click itself (openbox looks at the
// click first). Keys Qt then drops on the blocked window, and letters that
// reached a control other than a text field after the moment of the click,
// go into the dialog the click opened.
//
// A dead key typed ahead (^ on a French or German keyboard) composes with the
// key after it as a field does: ^ then o types "ô", ^ then a space "^"; a
// key it does not compose with is typed alone.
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

// The navigator placed page (with the keyboard on its first field) while a
// click was handled: the letters typed from the moment of that click that a
// window manager let reach the program before the click itself (they went
// to the page below, outside a text field) go into the page's field, before
// any typed later.
void pageOpened(QWidget* page);

// window keeps its type-ahead from now on, while it is shown, whatever
// control of it has its keyboard.
void keepTypeAhead(QWidget* window);

// window takes its type-ahead while its keyboard is (or, before anything of
// it has the focus, will be) in a text field, as a dialog of the kit does.
void takeTypeAheadIntoFields(QWidget* window);

// window shows the program at work on what a click asked for (a progress
// that takes no keys): every key typed from that click on, while it shows and
// a moment after, is held and goes into the dialog the work leads to when
// that one takes type-ahead (a file dialog to save what was made), in order;
// a question, or no dialog at all, drops them.
void passTypeAheadOn(QWidget* window);

// The window that takes a key the window system reported on reportedOn (one
// of the program's windows, or null for one it does not know): the dialog on
// top, while it does not have the keyboard itself (reportedOn is neither it
// nor a window it owns) and it is typed into (it keeps its type-ahead, or it
// is a dialog or sheet of the kit, or registered, with its keyboard in a text
// field); null when the key goes where it was reported.
QWidget* typeAheadWindowFor(const QWindow* reportedOn);

// What a dead key (Qt::Key_Dead_Circumflex…) and the text typed after it type
// together, as the type-ahead composes them: the accented letter ("^" then
// "o": "ô"), the accent alone before a blank; empty when they do not compose
// (or the key is no dead key).
QString composedAfterDeadKey(int deadKey, const QString& text);
bool isDeadKey(int key);

// A key press handed to window's focus widget (its first Tab stop, which then
// takes the focus, when it has none; the window itself when it has neither),
// as if the window had the keyboard.
void deliverTypeAhead(QWidget* window, int key, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace tw
