#pragma once
// The program's windows and the window system's keyboard.
//
// The window system decides which window has the keyboard; Qt learns of it a
// moment later and keeps its own idea a moment after it changed (it still
// counts a window as active for a while after the keyboard went to another
// program). Keys go where the window system says, so where it matters the
// program asks it (on X11, the X server) instead of trusting Qt's idea:
//
// - A click into one of the program's windows gives that window the keyboard
//   before the click acts. A window manager does so itself before it hands
//   the click on; Qt asks for it only when it believes the window does not
//   have the keyboard yet, and without a window manager nothing else would: a
//   scan typed right after the click would go to the program that had the
//   keyboard before. A click beside a dialog, on a window the dialog blocks,
//   acts on nothing and gives the dialog the keyboard; Qt never sees it (it
//   would first ask for the keyboard for the window clicked, which the dialog
//   then takes back, and keys typed in that moment would be lost).
// - When a dialog of Qt's own that is no route of the navigator (a file
//   dialog's message box or question) closes while it has the keyboard, the
//   window under it takes the keyboard before the dialog leaves the screen,
//   as the navigator's dialogs and sheets do (shell/route_keyboard.h):
//   without a window manager it would be left on no window at all.
// - The keyboard the program gives itself (handKeyboardTo) is asked for with
//   the time of the last key or mouse button the program was given, never
//   "now": a click into another program's window made after it wins,
//   whichever of the two requests the X server takes first.
//
// Installed once on the application by installDesktopInput. Elsewhere than on
// X11 the window system and Qt agree, and nothing is done.

class QApplication;
class QWindow;

namespace tw {

void installWindowKeyboard(QApplication& app);

// The window system's time of the last key or mouse button pressed or
// released in the program's windows; 0 before the first one, and elsewhere
// than on X11.
unsigned long lastInputTime();

// Where the window system has the keyboard.
enum class KeyboardHolder {
  Program,       // one of the program's windows
  NoWindow,      // none, the root window, or the window manager's own (keys
                 // reach no program)
  OtherProgram,  // a window of another program
  Unknown,       // not on X11: Qt's own idea is all there is
};
// Where the keyboard is now, as the X server says; window (when given) is
// set to the program's window that has it, or null.
KeyboardHolder keyboardHolder(QWindow** window = nullptr);

// Whether a closing dialog may hand the keyboard on: it has it, or no window
// has (as the window system says; elsewhere as Qt believes). Never while
// another program has it.
bool keyboardLeftWith(const QWindow* dialog);

}  // namespace tw
