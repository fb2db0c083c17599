#pragma once
// A text field that holds at most a number of characters (counted in UTF-16
// units, as its counter shows them):
// - a key typed that would not fit is refused, and so is a text an input
//   method commits: the field's text stays exactly as it was (a letter typed
//   at the start of a full field never pushes the end out);
// - a text pasted or dropped that does not fit is cut, never the field's own
//   text: what came in keeps as much of its start as fits, between whole
//   characters (cutAtCharacterBoundary): a flag or an emoji at the limit is
//   kept whole or left out, never split. A paste into the middle of a full
//   field leaves it as it was, its end included.
//
//   limitTextLength(otherType, 40);
//
// The cut changes the text again from within its textChanged: a handler of
// the field's own textChanged reads field->text() rather than a text handed
// to it, or ignores one that is no longer the field's.

#include <QtGlobal>

class QLineEdit;

namespace tw {

void limitTextLength(QLineEdit* edit, qsizetype limit);

}  // namespace tw
