#pragma once
// The control a screen is used through first (a search field, a barcode field
// a scanner types into) takes the keyboard focus as the screen first shows,
// so what the surveyor types at once is not lost.
//
//   focusWhenFirstShown(this, search_);   // in the screen's constructor
//   focusFirstEmptyFieldWhenShown(this, column_);   // a form: its first empty field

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

}  // namespace tw
