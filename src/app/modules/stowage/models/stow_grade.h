#pragma once
// One cargo grade (parcel) of a stowage job (`stow_grades`).

#include "core/database/db_value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tw {

struct StowGrade {
  long long id = 0;
  QString name;
  std::uint32_t colour = 0;  // ARGB
  std::optional<double> assumedSfM3PerMt;

  // Throws RowTypeError for a value of the wrong kind.
  static StowGrade fromRow(const DbRow& row);
};

}  // namespace tw
