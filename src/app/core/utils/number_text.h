#pragma once
// Locale-independent number texts. Every number the program shows or writes
// goes through these so that "1,234.500" reads the same on every computer.

#include <QString>

#include <compare>
#include <string>

namespace tw {

// Shortest text that reads back to the same double. Whole values have no point
// ("182"), others the fewest digits ("182.35"); values below 1e-6 or from 1e21
// on use an exponent without padding ("5e-7", "1e+21"). NaN -> "NaN",
// infinities -> "Infinity" / "-Infinity".
std::string numberText(double value);

// Like numberText, but a whole value in fixed form keeps ".0" ("65.0", "60.5",
// "5e-7"): the form a double prints as in a message. A negative zero prints
// as "0.0".
std::string doubleText(double value);

// The shortest text that reads back to the same double, like numberText
// (doubleText with keepPointOnWhole) but never with an exponent: 1e21 gives
// "1000000000000000000000", 1e-7 "0.0000001". The text a number field
// shows, since no number field takes an exponent.
std::string numberTextWithoutExponent(double value, bool keepPointOnWhole = false);

// The double nearest to value rounded to `digits` significant digits (1 to
// 17). At 15, the most a double holds of any decimal, it drops the binary
// tail of a sum or a product (0.1 + 0.2 gives 0.3) and keeps every number
// typed with 15 digits or fewer as typed.
double roundSignificant(double value, int digits);

// Fixed-decimal text rounded half away from zero on the exact binary value
// (0.0625 at 3 decimals -> "0.063", 2.5 at 0 -> "3"). A figure that rounds to
// zero is never printed as negative (-0.0004 at 3 decimals -> "0.000").
std::string fixedText(double value, int decimals);
// fixedText as a QString, for the screens.
QString fixedQText(double value, int decimals);

// fixedText with "+" in front unless the figure reads below zero at that
// precision: 12.5 -> "+12.500", -0.0004 -> "+0.000", -1.25 -> "-1.250".
std::string signedFixedText(double value, int decimals);
QString signedFixedQText(double value, int decimals);

// Compares two figures as they read at `decimals` decimals, each rounded as
// fixedText rounds it, so that sums and products that are exact in the
// decimals typed compare as typed (3939.7 + 4785.9 + 1274.4 equals 10000 at
// 3 decimals, though not in binary). Every test that decides a mark or a word
// on a computed figure goes through this, at the precision the figure is
// printed with, or at a finer one where a hair above the limit must still
// count. Unordered when either value is NaN.
std::partial_ordering compareDecimals(double a, double b, int decimals);

// fixedText with "," between groups of three digits in the whole part
// ("1,234,567.890").
std::string groupedFixedText(double value, int decimals);

// Rounds half away from zero at the given number of decimals; the result is
// the double nearest to the rounded decimal value.
double roundHalfAwayFromZero(double value, int decimals);

// Inserts "," between groups of three digits of a plain digit run, keeping a
// leading "-" and anything from the first "." on.
std::string groupThousands(const std::string& text);

}  // namespace tw
