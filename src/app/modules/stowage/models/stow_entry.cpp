#include "modules/stowage/models/stow_entry.h"

#include "core/database/row_reader.h"
#include "modules/stowage/models/stow_enums.h"

namespace tw {

StowEntry StowEntry::fromRow(const DbRow& row) {
  const RowReader r(row, "StowEntry");
  r.requiredInt("job_id");
  StowDataset::fromDb(r.text("dataset"));
  StowEntry entry;
  entry.id = r.requiredInt("id");
  entry.holdId = r.requiredInt("hold_id");
  entry.gradeId = r.requiredInt("grade_id");
  entry.tonnageMt = r.real("tonnage_mt");
  entry.layerOrder = r.integer("layer_order").value_or(0);
  return entry;
}

}  // namespace tw
