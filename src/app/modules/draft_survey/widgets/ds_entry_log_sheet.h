#pragma once
// The entry log sheet: a survey's or a job's change history, newest first, from
// which the surveyor puts a field back to the value it had before a logged
// change. The sheet writes nothing: the calling screen restores the value,
// which logs the restore as a new change.

#include "modules/draft_survey/models/ds_entry_log_entry.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace tw {

// Whether the calling screen can restore the field of that key.
using DsRestoreTest = std::function<bool(const QString& fieldKey)>;
// Puts the entry's old value back; awaited after the sheet has closed.
using DsRestoreHandler = std::function<QCoro::Task<>(DsEntryLogEntry entry)>;

// Opens the sheet over context's window with the entries in the order given
// and completes when it has closed, after the restore handler when the
// surveyor confirmed a restore.
QCoro::Task<> showDsEntryLogSheet(const QWidget* context, DsRestoreTest canRestore,
                                  std::vector<DsEntryLogEntry> entries, DsRestoreHandler restore);

}  // namespace tw
