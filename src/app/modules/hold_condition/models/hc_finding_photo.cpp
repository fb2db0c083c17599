#include "modules/hold_condition/models/hc_finding_photo.h"

#include "core/database/row_reader.h"

namespace tw {

HcFindingPhoto HcFindingPhoto::fromRow(const DbRow& row) {
  const RowReader r(row, "HcFindingPhoto");
  HcFindingPhoto photo;
  photo.id = r.requiredInt("id");
  photo.filepath = r.requiredText("filepath");
  r.requiredText("server_id");
  r.requiredInt("finding_id");
  r.requiredDateTime("created_at");
  r.text("caption");
  return photo;
}

}  // namespace tw
