#pragma once
// What the job modules' report exports share without their widgets: the
// number of saved reports a job may keep per module, the count against it,
// and what one build came to.

#include <QString>

#include <optional>

namespace tw {

class ReportGenerationsRepository;

// Saved reports of one module a job may keep; an export at the cap is refused.
inline constexpr int kJobReportCap = 50;

// True when the job already holds kJobReportCap or more saved reports of the
// module.
bool jobReportCapReached(ReportGenerationsRepository& reports, long long jobId, const QString& moduleType);

// What one report build came to: the saved file's path, or the notice to show.
struct BuiltReport {
  std::optional<QString> savedPath;
  QString failure;
};

}  // namespace tw
