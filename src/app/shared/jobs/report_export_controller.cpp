#include "shared/jobs/report_export_controller.h"

#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"

namespace tw {

ReportEngine& ReportExportTools::engineInUse() const { return engine ? *engine : ReportEngine::instance(); }

ReportGenerationsRepository& ReportExportTools::reportsInUse() const {
  return reports ? *reports : ReportGenerationsRepository::instance();
}

bool ReportExportTools::capReached(long long jobId, const QString& moduleType) const {
  return jobReportCapReached(reportsInUse(), jobId, moduleType);
}

bool jobReportCapReached(ReportGenerationsRepository& reports, long long jobId, const QString& moduleType) {
  return reports.countForJob(jobId, moduleType) >= kJobReportCap;
}

}  // namespace tw
