#pragma once
// The two rows (or trim columns) of a tank table on either side of a value.

#include <optional>
#include <utility>

namespace tw {

// (lower, upper) with lower the table row at or below the value and upper one
// step above it; a value on a row (within a billionth of a step, so that
// binary fractions such as 0.84 on a 0.02 table land on their row) gives that
// row as lower. None unless both are given and the step is above 0.
std::optional<std::pair<double, double>> dsTableBracket(std::optional<double> value, std::optional<double> step);

}  // namespace tw
