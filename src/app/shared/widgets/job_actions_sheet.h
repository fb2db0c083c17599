#pragma once
// The bottom sheet of actions on one job: the job's name as heading, "Export
// job" and (unless left out) "Delete job" in the error colour. It only
// answers; the caller exports, or confirms and deletes.

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

class QWidget;

namespace tw {

enum class JobSheetAction { Export, Delete };

// Opens the sheet over context's window; none when it was closed without
// choosing.
QCoro::Task<std::optional<JobSheetAction>> showJobActionsSheet(const QWidget* context, QString jobName,
                                                               bool includeDelete = true);

}  // namespace tw
