#pragma once
// The ten default grade colours (ARGB) and the choice of a new grade's colour.

#include <array>
#include <cstdint>
#include <vector>

namespace tw {

inline constexpr std::array<std::uint32_t, 10> kStowGradePalette{
    0xFF1565C0,  // deep blue
    0xFFE65100,  // deep orange
    0xFF2E7D32,  // green
    0xFF6A1B9A,  // purple
    0xFFC62828,  // red
    0xFF00838F,  // teal
    0xFF795548,  // brown
    0xFF9E9D24,  // olive
    0xFFAD1457,  // deep pink
    0xFF455A64,  // blue grey
};

// The first palette colour not among the used ones; when all ten are used, the
// entry at (number of used colours, repeats included) modulo 10.
std::uint32_t nextStowGradeColour(const std::vector<std::uint32_t>& usedColours);

}  // namespace tw
