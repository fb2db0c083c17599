#include "modules/hold_condition/models/hc_recommendation.h"

#include "core/database/row_reader.h"
#include "modules/hold_condition/constants/hc_constants.h"

namespace tw {

HcRecommendation HcRecommendation::fromRow(const DbRow& row) {
  const RowReader r(row, "HcRecommendation");
  HcRecommendation rec;
  rec.id = r.requiredInt("id");
  rec.findingId = r.integer("finding_id");
  rec.text = r.requiredText("text");
  rec.priority = HcRecommendationPriority::fromDb(r.requiredText("priority").toStdString());
  if (auto due = r.dateTime("due_by")) {
    rec.dueBy = hc::localDate(*due);
  }
  r.requiredText("server_id");
  r.requiredInt("job_id");
  r.requiredDateTime("created_at");
  r.requiredDateTime("updated_at");
  return rec;
}

}  // namespace tw
