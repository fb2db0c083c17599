#pragma once
// Dotted version numbers: "1.4.10", "2", "1.2.0". Each piece is digits only
// and fits a 64-bit signed integer; anything else ("1.5.0-beta", "1..2",
// "v1.2", "") is no version.

#include <QString>

#include <optional>
#include <vector>

namespace tw {

std::optional<std::vector<long long>> parseVersionSegments(const QString& text);

// -1 when a is older, 0 when equal (a missing position counts as 0, so
// "1.4" == "1.4.0"), 1 when newer; none when either side is no version.
std::optional<int> compareVersions(const QString& a, const QString& b);

}  // namespace tw
