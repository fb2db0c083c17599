#pragma once
// The control a screen is used through first (a search field, a barcode field
// a scanner types into) takes the keyboard focus as the screen first shows,
// so what the surveyor types at once is not lost.
//
//   focusWhenFirstShown(this, search_);   // in the screen's constructor
//   focusFirstEmptyFieldWhenShown(this, column_);   // a form: its first empty field
//
// Without either, a page opens on its first field (focusFirstFieldOfPage).

class QWidget;

namespace tw {

// Gives target the focus the first time screen is shown, when target is then
// shown and enabled; later shows leave the focus where it is.
void focusWhenFirstShown(QWidget* screen, QWidget* target);

// Gives the focus, the first time screen is shown, to the first empty text
// field of form in Tab order that is then shown, enabled and editable (a
// form that opens to be filled in takes what is typed at once); the first
// such field when every field holds text.
void focusFirstEmptyFieldWhenShown(QWidget* screen, QWidget* form);

// Every page of the navigator opens with the keyboard on its first field,
// never on its back arrow (the navigator asks for it for each page it
// places): the first in Tab order that is shown and enabled of its text and
// number fields, drop-downs, and controls a field's label names (a picker
// that stands for a field, the pencil of a particulars row). A page that
// shows its fields only once it has loaded them gets the keyboard then. The
// page's own choice (focusWhenFirstShown, or a control of its body focused)
// stands, and so does the surveyor's: a key or a click in the window before
// the fields show ends the wait. A page without fields keeps Qt's default
// (its title bar's first control).
void focusFirstFieldOfPage(QWidget* page);

}  // namespace tw
