#pragma once
// How the stowage screens and documents write and read numbers: a fixed number of
// decimals, then (for the trimmed form) trailing zeros and a bare point removed.

#include "shared/input/typed_number.h"

#include <QString>

namespace tw {

// How every number field of the stowage screens reads its text: a point
// marks the decimals; a "," makes the text no number.
inline constexpr NumberFormat kStowNumberFormat{NumberFieldKind::Decimal, CommaReading::NotRead};

// fixedText with `decimals` decimals, trailing zeros and then a bare trailing
// point removed: 12.500 -> "12.5", 1200.000 -> "1200", 0.000 -> "0".
QString stowTrimmedText(double value, int decimals = 3);

// fixedText with exactly `decimals` decimals, nothing removed ("1.20").
QString stowFixedText(double value, int decimals);

// A tonnage in trimmed form with " mt" ("1250.5 mt").
QString stowTonnageText(double tonnageMt);

// A tonnage difference in trimmed form with its sign and " mt": "+" unless it
// reads below zero, so a delta that rounds to zero is "+0 mt" ("-29.75 mt").
// The planner and the Loading Plan print the contract delta with it.
QString stowSignedTonnageText(double deltaMt);

}  // namespace tw
