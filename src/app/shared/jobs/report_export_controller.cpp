/*
 * Chooses the engine and records an export works with, measures a job's saved reports against the
 * cap, and words the notice after an export.
 */
#include "shared/jobs/report_export_controller.h"

#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"

namespace tw {

// The choice is made at each call, and instance() is asked only when no engine was given.
ReportEngine& ReportExportTools::engineInUse() const { return engine ? *engine : ReportEngine::instance(); }

ReportGenerationsRepository& ReportExportTools::reportsInUse() const {
  return reports ? *reports : ReportGenerationsRepository::instance();
}

bool ReportExportTools::capReached(long long jobId, const QString& moduleType) const {
  return jobReportCapReached(reportsInUse(), jobId, moduleType);
}

bool jobReportCapReached(ReportGenerationsRepository& reports, long long jobId, const QString& moduleType) {
  // With 49 saved reports another export may go ahead; with 50 the cap is reached.
  return reports.countForJob(jobId, moduleType) >= kJobReportCap;
}

QString reportExportedNotice(const QString& exported, const QStringList& photosLeftOut) {
  if (photosLeftOut.isEmpty()) return exported;
  constexpr qsizetype kNamed = 3;
  const qsizetype count = photosLeftOut.size();
  QString text = exported + (count == 1 ? QStringLiteral(". Left out 1 photo that could not be read: ")
                                        : QStringLiteral(". Left out %1 photos that could not be read: ").arg(count));
  // mid stops at the end of a shorter list. Five photos give three names and " and 2 more"; three
  // or fewer give names alone.
  text += photosLeftOut.mid(0, kNamed).join(QStringLiteral(", "));
  if (count > kNamed) text += QStringLiteral(" and %1 more").arg(count - kNamed);
  return text;
}

}  // namespace tw
