#pragma once
// A value that reaches a text field after the field took the keyboard never
// has the next key added to it. When the program puts a text into the field
// that has the keyboard (or gets it back once its window is active again)
// and nothing has been typed into the field since it took the keyboard or
// since the program last put a text in, the whole new text is selected, as
// Tab selects a field's text: the next key replaces the value instead of
// being joined to it ("1.025" typed over a density of 1.025 that arrived a
// moment late stays "1.025", never "1.0251.025").
//
// Text the surveyor has typed is left as it is: a form that fills a field
// later leaves alone a field that has been typed into (the draft survey's
// particulars fill, for one), and a field's own answer to a key or a click
// (a port chosen from the list, a restored value) keeps its cursor.
//
// Installed once on the application by installDesktopInput, for every line
// field of a form (not those inside spin boxes or drop-downs).

class QApplication;

namespace tw {

void installArrivingTextRule(QApplication& app);

}  // namespace tw
