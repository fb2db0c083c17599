#pragma once
// The control a screen is used through first (a search field, a barcode field
// a scanner types into) takes the keyboard focus as the screen first shows,
// so what the surveyor types at once is not lost.
//
//   focusWhenFirstShown(this, search_);   // in the screen's constructor

class QWidget;

namespace tw {

// Gives target the focus the first time screen is shown, when target is then
// shown and enabled; later shows leave the focus where it is.
void focusWhenFirstShown(QWidget* screen, QWidget* target);

}  // namespace tw
