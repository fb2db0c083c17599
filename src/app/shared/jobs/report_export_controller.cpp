#include "shared/jobs/report_export_controller.h"

#include "core/export/repository/report_generations_repository.h"

namespace tw {

bool jobReportCapReached(ReportGenerationsRepository& reports, long long jobId, const QString& moduleType) {
  return reports.countForJob(jobId, moduleType) >= kJobReportCap;
}

}  // namespace tw
