#pragma once
// Reading a number the user typed into a decimal field.

#include <QString>

#include <functional>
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

// How a screen reads one number field's text.
using TypedNumberReader = std::function<std::optional<double>(const QString&)>;

// Said under a number field whose text is not understood.
inline constexpr const char* kNotANumberText = "Not a number";

// A number field's text that is not taken: not blank, and not a number as
// read reads it (readTypedNumber when read is empty). Such a text changes no
// stored value; the field says kNotANumberText until a number (or nothing)
// is typed. A blank text is taken: it clears the value.
bool isRefusedNumberText(const QString& text, const TypedNumberReader& read = {});

}  // namespace tw
