#include "modules/draft_survey/models/ds_entry_log_entry.h"

#include "core/database/row_reader.h"

namespace tw {

DsEntryLogEntry DsEntryLogEntry::fromRow(const DbRow& row) {
  const RowReader r(row, "DsEntryLogEntry");
  r.requiredInt("id");
  r.integer("survey_id");
  r.integer("job_id");
  DsEntryLogEntry e;
  e.fieldKey = r.requiredText("field_key");
  e.oldValue = r.text("old_value");
  e.newValue = r.text("new_value");
  e.changedAt = r.requiredDateTime("changed_at");
  e.deviceLabel = r.text("device_label");
  return e;
}

}  // namespace tw
