#pragma once
// The tonnage of one grade in one hold, in one dataset (`stow_entries`). The
// dataset is not kept: a caller always asks for one.

#include "core/database/db_value.h"

#include <optional>

namespace tw {

struct StowEntry {
  long long id = 0;
  long long holdId = 0;
  long long gradeId = 0;
  std::optional<double> tonnageMt;
  long long layerOrder = 0;  // 0 at the bottom of the hold's stack

  // Throws RowTypeError for a value of the wrong kind.
  static StowEntry fromRow(const DbRow& row);
};

}  // namespace tw
