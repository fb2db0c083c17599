#pragma once
// The job id that the stowage working screens take as their route argument.

#include <QVariant>

#include <optional>

namespace tw {

// The argument when it is a whole number (int or long long, signed or not);
// anything else, a numeric text included, gives none.
std::optional<long long> stowJobIdArgument(const QVariant& argument);

}  // namespace tw
