#pragma once
// The dialogs of the steel coil report export: which coils the report lists,
// and the job's past reports in a sheet.

#include "modules/steel_coil/v2/report/steel_coil_report_types.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tw {
class ReportGenerationsRepository;
}

namespace tw::coil {

// "Export Report": "Damaged coils only" (chosen at every opening) or "All
// coils"; none for "Cancel", Esc or a tap outside.
QCoro::Task<std::optional<CoilReportScope>> chooseReportScope(const QWidget* context);

// "Past Reports": the job's saved steel coil reports in a sheet at most 640
// wide and 85 % of the window high, closed by its cross.
QCoro::Task<> showPastReportsSheet(const QWidget* context, long long jobId, ReportGenerationsRepository& reports);

}  // namespace tw::coil
