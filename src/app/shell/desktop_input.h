#pragma once
// The desktop's input rules, kept once for every screen by one event filter
// on the application. The shell installs it when it starts (TidewickApp) and
// the test program's main installs it the same way; a second call does
// nothing.
//
// - The mouse wheel changes a drop-down, a spin box or a slider only while
//   that control has the keyboard focus. Over one without the focus the wheel
//   scrolls the page around it, and the wheel never gives such a control the
//   focus (they take Qt::StrongFocus), so scrolling a form changes no value.
// - Enter and Return press a focused push button or tool button, as Space
//   does. In a dialog, Enter in a field presses the dialog's default button
//   (KitDialog makes its one filled button the default).
// - An "&" in the text of a button, or of a label that names a field (a label
//   with a buddy), is shown as it is: the program uses no mnemonics, so such
//   a text is kept with every "&" doubled, whoever set it and whenever. Qt's
//   own dialogs (the file dialogs among them) keep their mnemonics.
// - A control that gets the focus inside a scroll area, by Tab or from the
//   program, is scrolled into view; a click, or the window coming back,
//   leaves the page where it is. A control disabled while it has the focus
//   (a button while its work runs) leaves it to the next control without
//   scrolling the page, and takes it back (shell/focus_return.h) where it
//   stands when enabled again.
//
// Installing them also installs the focus's way back (shell/focus_return.h),
// the keyboard's mark (shell/focus_mark.h), the selection of a value that
// reaches a field after it took the keyboard (shell/arriving_text.h) and the
// keys typed into a dialog before it has the keyboard (shell/type_ahead.h).
// Tab order in reading order is kept by shell/tab_order.h; the back keys by
// the shell (TidewickApp).

#include <QString>
#include <Qt>

class QAbstractButton;
class QApplication;
class QLabel;
class QWidget;

namespace tw {

void installDesktopInput(QApplication& app);
bool isDesktopInputInstalled();

// Gives control the keyboard as Tab does (reason: Tab or Shift+Tab): a text
// or number field has its whole value selected, so what is typed next
// replaces it. Qt selects on Tab only while the window has the keyboard; the
// program's own moves (a picker's Tab moving on to the next field) are often
// made while a dialog still has it.
void focusAsTabDoes(QWidget* control, Qt::FocusReason reason = Qt::TabFocusReason);

// The text with every "&" doubled: what Qt is given so that it draws the "&".
QString withLiteralAmpersands(const QString& text);
// A text as Qt draws it on a button or a buddy label: "&&" is drawn "&", a
// lone "&" marks a mnemonic and is not drawn.
QString drawnMnemonicText(const QString& text);
// The text a button shows; likewise a label.
QString shownText(const QAbstractButton& button);
QString shownText(const QLabel& label);

}  // namespace tw
