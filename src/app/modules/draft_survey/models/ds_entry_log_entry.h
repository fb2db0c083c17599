#pragma once
// One recorded change of a survey's or a job's values (a `ds_entry_log` row
// as read). Rows are never changed once written.

#include "core/database/db_value.h"
#include "core/utils/clock.h"

#include <QString>

#include <optional>

namespace tw {

struct DsEntryLogEntry {
  QString fieldKey;  // the field's display label or an event key
  std::optional<QString> oldValue;
  std::optional<QString> newValue;
  TimePoint changedAt;
  std::optional<QString> deviceLabel;

  // Requires id as an integer, survey_id and job_id as integers or null,
  // field_key and changed_at (ISO-8601) as texts and the values and device
  // label as texts or null; throws RowTypeError or RowFormatError otherwise.
  static DsEntryLogEntry fromRow(const DbRow& row);
};

}  // namespace tw
