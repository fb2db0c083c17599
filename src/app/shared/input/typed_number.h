#pragma once
// Reading a number the user typed into a decimal field.

#include <QString>

#include <optional>

namespace tw {

// The text trimmed, a comma read as the decimal point, then read in the C
// locale. Only a plain decimal with an optional sign counts ("12", "-0.5",
// "12,5", ".5", "3."); anything else (empty, grouping such as "1,234.5", an
// exponent, hex, "inf", "nan", a value too large for a double) gives none.
std::optional<double> readTypedNumber(const QString& text);

}  // namespace tw
