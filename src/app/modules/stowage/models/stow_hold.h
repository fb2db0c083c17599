#pragma once
// One cargo hold of a stowage job (`stow_holds`).

#include "core/database/db_value.h"

#include <optional>

namespace tw {

struct StowHold {
  long long id = 0;
  long long holdNo = 0;
  std::optional<double> capacityM3;

  // Throws RowTypeError for a value of the wrong kind.
  static StowHold fromRow(const DbRow& row);
};

}  // namespace tw
