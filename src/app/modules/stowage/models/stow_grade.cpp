#include "modules/stowage/models/stow_grade.h"

#include "core/database/row_reader.h"

namespace tw {

StowGrade StowGrade::fromRow(const DbRow& row) {
  const RowReader r(row, "StowGrade");
  r.requiredInt("job_id");
  r.requiredText("server_id");
  r.integer("sort_order");
  StowGrade grade;
  grade.id = r.requiredInt("id");
  grade.name = r.requiredText("name");
  grade.colour = static_cast<std::uint32_t>(r.requiredInt("colour"));
  grade.assumedSfM3PerMt = r.real("assumed_sf_m3_per_mt");
  return grade;
}

}  // namespace tw
