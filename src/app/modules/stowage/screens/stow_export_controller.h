#pragma once
// The state of a stowage job's export page without its widgets: the job, the
// gaps that keep each document from being made, the sweep switch, whether an
// export is running, and the generation of the saved-reports list. The page
// asks the questions and shows the dialogs; this builds and saves.

#include "core/export/models/report_request.h"
#include "modules/stowage/export/stow_plan_assembly.h"
#include "modules/stowage/models/stow_job.h"
#include "shared/jobs/report_export_controller.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace tw {

class AppDatabase;
class CompanyConfigService;
class JobIdentity;
class ReportEngine;
class ReportGenerationsRepository;

// Where the page reads, builds and saves.
struct StowExportServices {
  AppDatabase* database = nullptr;
  JobIdentity* identity = nullptr;
  StowExportSources sources;
  ReportGenerationsRepository* reports = nullptr;
  ReportEngine* engine = nullptr;

  // The program's database, identity, company profile, reports and engine.
  static StowExportServices shared();
};

// What one export came to: the saved file's path, or the notice to show.
using StowExportOutcome = BuiltReport;

class StowExportController : public QObject {
  Q_OBJECT
 public:
  explicit StowExportController(StowExportServices services, QObject* parent = nullptr);
  explicit StowExportController(QObject* parent = nullptr);  // StowExportServices::shared()

  // Takes the route argument once: an integer while no job id is held.
  bool takeArgument(const QVariant& argument);
  // Reads the job, then its PLAN and FINAL gaps; a job that no longer exists
  // leaves the page loading. A failure is passed on.
  QCoro::Task<> load();

  const std::optional<StowJob>& job() const { return job_; }
  const QStringList& planGaps() const { return planGaps_; }
  const QStringList& finalGaps() const { return finalGaps_; }
  bool isLoading() const { return loading_; }
  bool isBusy() const { return busy_; }
  bool includeSweep() const { return includeSweep_; }
  int refreshCount() const { return refreshCount_; }
  bool canExportLoadingPlan() const { return !loading_ && !busy_ && planGaps_.isEmpty(); }
  bool canExportStowagePlan() const { return !loading_ && !busy_ && finalGaps_.isEmpty(); }
  bool canChangeSweep() const { return canExportLoadingPlan(); }
  CompanyConfigService* company() const { return services_.sources.company; }
  ReportGenerationsRepository* reports() const { return services_.reports; }
  // Only while the Loading Plan can be made and no export runs.
  void setIncludeSweep(bool include);

  // Starts an export: false (nothing changes) while one runs or the document
  // cannot be made. From here until finishExport every row and the switch
  // ignore input.
  bool beginExport(bool loadingPlan);
  // The limit notice when the job already holds 50 or more saved stowage
  // reports, else none.
  std::optional<QString> limitNotice();
  // Builds the request and saves the report, reporting every status text.
  QCoro::Task<StowExportOutcome> build(bool loadingPlan, std::function<void(const QString&)> onStatus);
  // Ends the export; after a saved report the list is made anew and the
  // page loads again.
  QCoro::Task<> finishExport(bool saved);

  // "Needs: " and the gaps joined by ", ".
  static QString reason(const QStringList& gaps);
  static QString title(bool loadingPlan);  // "Loading Plan" or "Stowage Plan"

 Q_SIGNALS:
  void changed();

 private:
  StowExportServices services_;
  std::optional<long long> jobId_;
  std::optional<StowJob> job_;
  QStringList planGaps_;
  QStringList finalGaps_;
  bool includeSweep_ = false;
  bool loading_ = true;
  bool busy_ = false;
  int refreshCount_ = 0;
};

}  // namespace tw
