#pragma once
// The steel coil report export of a job card without its widgets: the vessel
// guard, the cap of saved reports, the two job figures over every coil, and
// the generation (assembly, then the report engine). A busy flag held from
// the first click to the end keeps a second export from starting meanwhile.

#include "core/export/engine/report_engine.h"
#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/report/steel_coil_report_types.h"
#include "shared/jobs/report_export_controller.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tw {
class AppDatabase;
struct ReportRequest;
}  // namespace tw

namespace tw::coil {

class CoilReportExportController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kModuleType = "steel_coil";

  // Builds the report request of a job (by default the program's assembler).
  using Assemble = std::function<QCoro::Task<ReportRequest>(Job job, int pieces, std::function<void(QString)> progress,
                                                            CoilReportScope scope, std::optional<double> weightKg)>;

  // The engine, records and company profile, then these; null or empty
  // members mean the program's own.
  struct Services : ReportExportTools {
    AppDatabase* database = nullptr;
    Assemble assemble;  // default: buildSteelCoilReportRequest
  };

  CoilReportExportController(Services services, QObject* parent = nullptr);
  // The program's services.
  explicit CoilReportExportController(QObject* parent = nullptr);

  // The figures the report prints, over every coil of the job.
  struct JobFigures {
    int coilCount = 0;
    // none when no coil has one; a mass no coil can have is left out
    std::optional<double> totalNetMassKg;
  };

  // Starts an export; false while one is running.
  bool begin();
  void end() { busy_ = false; }
  bool isBusy() const { return busy_; }

  // "Add a vessel name to the job before exporting." for a blank vessel.
  static std::optional<QString> vesselRefusal(const Job& job);
  // True when the job already has 50 or more saved steel coil reports.
  bool capReached(long long jobId) const;
  JobFigures figures(long long jobId) const;
  // Assembles and saves the report; the saved file's absolute path and the
  // photos it left out. Failures reach the caller.
  QCoro::Task<ReportResult> generate(Job job, CoilReportScope scope, ReportEngine::StatusCallback onStatus);

  CompanyConfigService* company() const { return services_.company; }
  ReportGenerationsRepository& reports() const;

 private:
  Services services_;
  bool busy_ = false;
};

}  // namespace tw::coil
