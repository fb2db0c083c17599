#pragma once
// How one particular is edited as text: its kind (which characters a field
// takes and when its text may be saved) and the two reading rules for the
// numbers the particulars screen and its sheets store.

#include "shared/input/typed_number.h"

#include <QString>

#include <optional>

namespace tw {

enum class ParticularsFieldKind {
  text,     // names, codes, free text
  digits,   // IMO number, year built
  decimal,  // lengths, tonnages, draft
};

// How the particulars editor and confirm sheet read their fields: a decimal
// with "," read as the decimal point, and whole numbers of digits.
inline constexpr NumberFormat kParticularsDecimalFormat{NumberFieldKind::Decimal, CommaReading::DecimalPoint};
inline constexpr NumberFormat kParticularsDigitsFormat{NumberFieldKind::Integer, CommaReading::NotRead};
// The format of a number kind; the decimal one for text (never asked).
NumberFormat particularsNumberFormat(ParticularsFieldKind kind);

// The range outside which a typed particular is flagged "Check this value":
// the summer draft ("summerDraft") is a draught; other particulars have none.
std::optional<PlausibleRange> particularsPlausibleRange(const QString& key);

// The trimmed text read in kParticularsDecimalFormat: "12,5" is 12.5; none
// for an empty text and for any text that is not such a number ("1e5",
// "1,234.5", a value out of a double's range).
std::optional<double> particularsParseDouble(const QString& text);

// The trimmed text as a whole number of digits; none when empty, not such a
// number or outside the signed 64-bit range.
std::optional<long long> particularsParseInt(const QString& text);

// An empty (or blank) text may always be saved, as it clears the field; other
// texts when the kind reads them.
bool particularsCanSave(ParticularsFieldKind kind, const QString& text);

// The text of a stored number: a whole value without a decimal point (12.0
// gives "12"), any other in its shortest form ("12.5"), taken at 15
// significant digits so that no binary tail shows (0.1 + 0.2 gives "0.3"),
// and never with an exponent, so the number fields read it back.
QString particularsNumberText(double value);

}  // namespace tw
