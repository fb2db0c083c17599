#pragma once
// Locale-independent number texts. Every number the program shows or writes
// goes through these so that "1,234.500" reads the same on every computer.

#include <QString>

#include <string>

namespace tw {

// Shortest text that reads back to the same double. Whole values have no point
// ("182"), others the fewest digits ("182.35"); values below 1e-6 or from 1e21
// on use an exponent without padding ("5e-7", "1e+21"). NaN -> "NaN",
// infinities -> "Infinity" / "-Infinity".
std::string numberText(double value);

// Like numberText, but a whole value in fixed form keeps ".0" ("65.0", "60.5",
// "5e-7"): the form a double prints as in a message.
std::string doubleText(double value);

// Fixed-decimal text rounded half away from zero on the exact binary value
// (0.0625 at 3 decimals -> "0.063", 2.5 at 0 -> "3"). A negative value that
// rounds to zero keeps its sign ("-0.00"), as a fixed-point formatter does.
std::string fixedText(double value, int decimals);
// fixedText as a QString, for the screens.
QString fixedQText(double value, int decimals);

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
