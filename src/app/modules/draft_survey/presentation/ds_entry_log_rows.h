#pragma once
// The texts of the entry log sheet's rows: what changed, from what to what,
// when and on which computer, and whether the row can put the old value back.

#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_entry_log_entry.h"

#include <QString>

namespace tw {

struct DsEntryLogRow {
  QString title;
  QString subtitle;
  bool restorable = false;
};

// The field key as the sheet names it: "Deductibles copied" for the event key
// "deductibles_copied", any other key unchanged.
QString dsEntryDisplayKey(const QString& fieldKey);

// "HH:mm d MMM" in local time, English month names whatever the locale.
QString dsEntryLogTime(TimePoint changedAt);

// The row of an entry. canRestore is the calling screen's answer for the
// entry's field key; a "survey_copied" event is never restorable.
DsEntryLogRow dsEntryLogRow(const DsEntryLogEntry& entry, bool canRestore);

// "Restore <display key> to <old value>?", "—" for a missing old value.
QString dsRestoreQuestion(const DsEntryLogEntry& entry);

}  // namespace tw
