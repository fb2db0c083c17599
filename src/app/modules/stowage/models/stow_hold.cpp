#include "modules/stowage/models/stow_hold.h"

#include "core/database/row_reader.h"

namespace tw {

StowHold StowHold::fromRow(const DbRow& row) {
  const RowReader r(row, "StowHold");
  r.requiredInt("job_id");
  r.requiredText("server_id");
  r.integer("sort_order");
  StowHold hold;
  hold.id = r.requiredInt("id");
  hold.holdNo = r.requiredInt("hold_no");
  hold.capacityM3 = r.real("capacity_m3");
  return hold;
}

}  // namespace tw
