#pragma once
// Reading a number the user typed into a number field. Every number field
// reads its text with readTypedNumber and the format of its kind, so a text
// means one number everywhere or is refused whole: nothing is dropped from it
// and nothing in it is read as something else.

#include <QString>

#include <optional>

namespace tw {

// The characters a number field takes (see input_filters.h).
enum class NumberFieldKind {
  Decimal,        // digits, "." and ","
  SignedDecimal,  // digits, ".", "," and "-" in front
  Integer,        // digits only
};

// What a "," in a decimal field stands for. Each kind of field has one
// reading, the same on every screen that has such a field.
enum class CommaReading {
  // "12,5" is 12.5; a text with both "," and "." is no number (draft
  // survey fields, the particulars editor and confirm sheet, the stowage
  // factor converter).
  DecimalPoint,
  // "47,536.5" is 47536.5: commas between groups of three digits of the
  // whole part only, so "1,5" is no number (cargo intake, sea distance).
  Thousands,
  // Only "." marks decimals; a text with "," is no number (stowage, coils,
  // the particulars of the create-job forms, hold condition).
  NotRead,
};

struct NumberFormat {
  NumberFieldKind kind = NumberFieldKind::Decimal;
  CommaReading comma = CommaReading::NotRead;
};

// The number a field's whole text stands for, read in the C locale after the
// blanks around it are trimmed: digits, at most one decimal point (a leading
// ".5" and a trailing "3." count), "-" in front for signed fields, "," as the
// format reads it. None for a blank text and for any other text: a letter,
// an exponent ("1e5"), a character the kind does not take (a "-" in a
// decimal field, a "." in an integer field), full-width or other non-ASCII
// digits, a value out of a double's range, or a whole number out of 64 bits.
std::optional<double> readTypedNumber(const QString& text, NumberFormat format);

// The value of a number field into which the program put shownText for
// shownValue (a stored or extracted figure, which the text may show
// shortened: 15 significant digits, three decimals): shownValue exactly
// while the field still holds that text, so a form saved without touching
// the field stores the figure unchanged; once the text differs, what it
// reads as in format.
std::optional<double> readKeptNumber(const QString& text, const QString& shownText, std::optional<double> shownValue,
                                     NumberFormat format);

// An integer field's text as a whole number (digits only, 64 bits); none as
// for readTypedNumber.
std::optional<long long> readWholeNumber(const QString& text);

// Said under a number field whose text is not taken.
inline constexpr const char* kNotANumberText = "Not a number";
// Said under a number field whose value no ship could have; the value is
// taken all the same.
inline constexpr const char* kCheckThisValueText = "Check this value";

// The values a measured figure can physically have, bounds included. Wide on
// purpose: a figure outside is flagged, never refused, and nothing a real
// survey could hold is flagged.
struct PlausibleRange {
  double low = 0;
  double high = 0;
  bool contains(double value) const { return value >= low && value <= high; }
};
// A ship's draught in metres (the deepest ships draw about 25 m).
inline constexpr PlausibleRange kDraughtRangeM{0, 30};
// The density of the water a ship floats in or carries as ballast, in t/m3
// (fresh water about 1.000, sea water up to about 1.04).
inline constexpr PlausibleRange kWaterDensityRange{0.9, 1.3};

// A number field's text that is not taken: not blank and not a number of the
// format. Such a text changes no stored value; the field says
// kNotANumberText until a number (or nothing) is typed. A blank text is
// taken: it clears the value.
bool isRefusedNumberText(const QString& text, NumberFormat format);

// The sentence that names a refused field called label ("Gross Tonnage is
// not a number."); "A field is not a number." without a label.
QString notANumberSentence(const QString& label);

// The field's hint on how it reads a number ("A comma is read as the decimal
// point: 12,5 is 12.5."), shown as the field's tooltip.
QString numberFormatHint(NumberFormat format);

}  // namespace tw
