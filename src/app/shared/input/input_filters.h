#pragma once
// The characters each kind of number field takes. A text holding any other
// character is not a number of that kind: the field keeps it as typed and
// says "Not a number" (readTypedNumber), rather than dropping characters,
// which would turn one number into another ("1e5" into 15, "1,234.5" into
// 12345 in a whole-number field).

#include <QList>
#include <QRegularExpression>
#include <QString>

namespace tw {

// One character class ("[0-9.,]").
class InputFilter {
 public:
  explicit InputFilter(const QString& characterClass);
  // Whether every character of text is in the class (an empty text is).
  bool acceptsAll(const QString& text) const;

 private:
  QRegularExpression pattern_;
};

using InputFilters = QList<InputFilter>;

const InputFilters& decimalInputFormatters();        // digits, "." and ","
const InputFilters& signedDecimalInputFormatters();  // digits, ".", "," and "-"
const InputFilters& integerInputFormatters();        // digits only

// Whether every filter takes every character of text.
bool passesInputFilters(const InputFilters& filters, const QString& text);

}  // namespace tw
