#pragma once
// The bottom sheet of actions on one job: the job's name as heading, then
// (each unless left out) "Export job", "Copy job" with its subtitle and
// "Delete job" in the error colour. It only answers; the caller exports,
// copies, or confirms and deletes.

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tw {

enum class JobSheetAction { Export, Copy, Delete };

// Opens the sheet over context's window; none when it was closed without
// choosing.
QCoro::Task<std::optional<JobSheetAction>> showJobActionsSheet(const QWidget* context, QString jobName,
                                                               bool includeDelete = true, bool includeExport = true,
                                                               bool includeCopy = false);

// What a job's actions sheet can run; an entry shows for each one given.
struct JobSheetHandlers {
  std::function<QCoro::Task<>()> exportJob;
  std::function<QCoro::Task<>()> deleteJob;  // asks first itself
};

// Opens the sheet with the export and delete entries the handlers give and
// runs the one chosen; nothing when the sheet closes without a choice or the
// screen has gone meanwhile.
QCoro::Task<> runJobActionsSheet(QWidget* screen, QString jobName, JobSheetHandlers handlers);

// Asks "Reactivate this job?" of a completed job, saying it returns to the
// Active Jobs list and, in keptText, what it keeps; true on "Reactivate".
QCoro::Task<bool> confirmReactivateJob(const QWidget* context, QString keptText);

}  // namespace tw
