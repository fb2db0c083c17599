#pragma once
// Turns the free product description read from a coil label into a product
// type.

#include "modules/steel_coil/v2/models/job_enums.h"

#include <QString>

#include <optional>
#include <utility>

namespace tw::coil {

// No text: (none, none). Otherwise, case-insensitively: "hr" as a whole word
// or "hot" and "rolled" with at most one blank or hyphen between gives hr;
// else the same for "cr" / "cold rolled" gives cr (hot-rolled is tested
// first); else (other, the text unchanged). Word boundaries are ASCII ones.
std::pair<std::optional<ProductType>, std::optional<QString>> matchProductType(const std::optional<QString>& text);

}  // namespace tw::coil
