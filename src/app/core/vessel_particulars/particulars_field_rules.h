#pragma once
// How one particular is edited as text: its kind (which characters a field
// takes and when its text may be saved) and the two reading rules for the
// numbers the particulars screen and its sheets store.

#include <QString>

#include <optional>

namespace tw {

enum class ParticularsFieldKind {
  text,     // names, codes, free text
  digits,   // IMO number, year built
  decimal,  // lengths, tonnages, draft
};

// The trimmed text with every "," read as "."; none for an empty text, a text
// that is not a decimal number, and a number that is not finite (a run of
// hundreds of digits), so no infinity is ever stored.
std::optional<double> particularsParseDouble(const QString& text);

// The trimmed text as a whole number; none when empty, not a whole number or
// outside the signed 64-bit range.
std::optional<long long> particularsParseInt(const QString& text);

// An empty (or blank) text may always be saved, as it clears the field; other
// texts when the kind reads them.
bool particularsCanSave(ParticularsFieldKind kind, const QString& text);

// The text of a stored number: a whole value without a decimal point (12.0
// gives "12"), any other in its shortest exact form ("12.5").
QString particularsNumberText(double value);

}  // namespace tw
