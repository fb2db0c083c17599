#pragma once
// The bottom sheet of actions on one job: the job's name as heading, then
// (each unless left out) "Export job", "Copy job" with its subtitle and
// "Delete job" in the error colour. It only answers; the caller exports,
// copies, or confirms and deletes.

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

class QWidget;

namespace tw {

enum class JobSheetAction { Export, Copy, Delete };

// Opens the sheet over context's window; none when it was closed without
// choosing.
QCoro::Task<std::optional<JobSheetAction>> showJobActionsSheet(const QWidget* context, QString jobName,
                                                               bool includeDelete = true, bool includeExport = true,
                                                               bool includeCopy = false);

// Asks "Reactivate this job?" of a completed job, saying it returns to the
// Active Jobs list and, in keptText, what it keeps; true on "Reactivate".
QCoro::Task<bool> confirmReactivateJob(const QWidget* context, QString keptText);

}  // namespace tw
