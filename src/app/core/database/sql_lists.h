#pragma once
// The bound placeholders of an SQL "IN (...)" list.

#include <QString>

#include <cstddef>

namespace tw {

// "?, ?, ?" for count values; empty for none.
QString sqlPlaceholders(std::size_t count);

}  // namespace tw
