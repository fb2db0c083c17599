#pragma once
// Reading a number the user typed into a decimal field.

#include <QString>

#include <optional>

namespace tw {

// Whether a decimal exponent ("1e-7", "2.5E+3") may follow the digits.
enum class TypedNumberForm { Plain, WithExponent };

// The text trimmed, a comma read as the decimal point, then read in the C
// locale. Only a plain decimal with an optional sign counts ("12", "-0.5",
// "12,5", ".5", "3."), followed by an exponent when the form allows one;
// anything else (empty, grouping such as "1,234.5", hex, "inf", "nan", a value
// out of a double's range) gives none.
std::optional<double> readTypedNumber(const QString& text, TypedNumberForm form = TypedNumberForm::Plain);

}  // namespace tw
