/*
 * Gathers what a report export needs and runs it without any widgets. Services left out by the
 * caller are filled in once at construction. The caller brackets an export with begin() and end(),
 * and the refusal and cap checks are separate calls that generate() does not repeat. generate()
 * computes the job's figures, awaits the assembly and passes the request to the engine.
 */
#include "modules/steel_coil/v2/screens/coil_report_export_controller.h"

#include "core/database/app_database.h"
#include "core/export/models/report_request.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/utils/log.h"
#include "core/utils/number_text.h"
#include "modules/steel_coil/v2/report/steel_coil_report_assembler.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"

namespace tw::coil {

CoilReportExportController::CoilReportExportController(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Each default is filled in on its own, so a caller may replace just the database or just the
  // assembler.
  if (!services_.database) services_.database = &AppDatabase::instance();
  if (!services_.assemble) {
    services_.assemble = [](Job job, int pieces, std::function<void(QString)> progress, CoilReportScope scope,
                            std::optional<double> weightKg) {
      return buildSteelCoilReportRequest(std::move(job), pieces, std::move(progress), scope, weightKg);
    };
  }
}

CoilReportExportController::CoilReportExportController(QObject* parent)
    : CoilReportExportController(Services(), parent) {}

ReportGenerationsRepository& CoilReportExportController::reports() const { return services_.reportsInUse(); }

// Each begin() that returned true needs an end(), on failure as well, or every later export is
// refused.
bool CoilReportExportController::begin() {
  if (busy_) return false;
  busy_ = true;
  return true;
}

// None means the vessel is acceptable. A name of spaces only is refused like a missing one.
std::optional<QString> CoilReportExportController::vesselRefusal(const Job& job) {
  if (job.vessel && !job.vessel->trimmed().isEmpty()) return std::nullopt;
  return QStringLiteral("Add a vessel name to the job before exporting.");
}

bool CoilReportExportController::capReached(long long jobId) const {
  return jobReportCapReached(reports(), jobId, QString::fromLatin1(kModuleType));
}

CoilReportExportController::JobFigures CoilReportExportController::figures(long long jobId) const {
  JobFigures figures;
  for (const auto& [coil, photos] : CoilRepository(*services_.database).listCoilsForJob(jobId)) {
    // Counted before the mass is looked at: coils of 9000 kg, no mass and 11000 kg give a count of
    // 3 and a total of 20000 kg.
    ++figures.coilCount;
    if (!coil.netMassKg) continue;
    // A stored mass no coil can have would swamp the total: it is left out
    // and named in the log.
    if (!Coil::isPlausibleMassKg(*coil.netMassKg)) {
      logLine(QStringLiteral("[REPORT]"), QStringLiteral("coil %1: net mass %2 kg left out of the total")
                                              .arg(coil.sequenceNum)
                                              .arg(QString::fromStdString(numberText(*coil.netMassKg))));
      continue;
    }
    // The total stays none until the first usable mass arrives, which keeps "no masses" apart from
    // a total of zero.
    figures.totalNetMassKg = figures.totalNetMassKg.value_or(0.0) + *coil.netMassKg;
  }
  return figures;
}

QCoro::Task<ReportResult> CoilReportExportController::generate(Job job, CoilReportScope scope,
                                                               ReportEngine::StatusCallback onStatus) {
  const JobFigures totals = figures(job.id);
  // The callback may be empty, and calling an empty std::function throws, so the assembler gets a
  // wrapper that tests it first.
  std::function<void(QString)> progress = [onStatus](QString status) {
    if (onStatus) onStatus(status);
  };
  // Taken before the first wait: nothing of this object is touched after it.
  ReportEngine& engine = services_.engineInUse();
  // A copy, so that the callable lives in the coroutine frame. The engine is held only by
  // reference and has to outlive the waits.
  const Assemble assemble = services_.assemble;
  ReportRequest request = co_await assemble(job, totals.coilCount, progress, scope, totals.totalNetMassKg);
  co_return co_await engine.generate(std::move(request), onStatus);
}

}  // namespace tw::coil
