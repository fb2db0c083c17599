#include "modules/stowage/screens/stow_export_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "modules/stowage/repository/stow_job_repository.h"

namespace tw {
namespace {
const QString kModule = QStringLiteral("stowage");
}  // namespace

StowExportServices StowExportServices::shared() {
  return {&AppDatabase::instance(), &JobIdentity::shared(), StowExportSources::shared(),
          &ReportGenerationsRepository::instance(), &ReportEngine::instance()};
}

StowExportController::StowExportController(StowExportServices services, QObject* parent)
    : QObject(parent), services_(services) {}

StowExportController::StowExportController(QObject* parent)
    : StowExportController(StowExportServices::shared(), parent) {}

bool StowExportController::takeArgument(const QVariant& argument) {
  if (jobId_) return false;
  const int type = argument.typeId();
  if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
      type != QMetaType::ULongLong) {
    return false;
  }
  jobId_ = argument.toLongLong();
  return true;
}

QCoro::Task<> StowExportController::load() {
  if (!jobId_) co_return;
  std::optional<StowJob> job = StowJobRepository(*services_.database, *services_.identity).jobById(*jobId_);
  if (!job) co_return;
  QStringList plan = stowExportGaps(StowDataset::plan, *job, *services_.database);
  QStringList finals = stowExportGaps(StowDataset::finalData, *job, *services_.database);
  job_ = std::move(job);
  planGaps_ = std::move(plan);
  finalGaps_ = std::move(finals);
  loading_ = false;
  Q_EMIT changed();
}

void StowExportController::setIncludeSweep(bool include) {
  if (!canChangeSweep() || include == includeSweep_) return;
  includeSweep_ = include;
  Q_EMIT changed();
}

bool StowExportController::beginExport(bool loadingPlan) {
  if (!job_ || !(loadingPlan ? canExportLoadingPlan() : canExportStowagePlan())) return false;
  busy_ = true;
  Q_EMIT changed();
  return true;
}

std::optional<QString> StowExportController::limitNotice() {
  if (!jobReportCapReached(*services_.reports, job_->id, kModule)) return std::nullopt;
  return QStringLiteral("Report limit reached for this job. Delete old reports below to export more.");
}

QCoro::Task<StowExportOutcome> StowExportController::build(bool loadingPlan,
                                                           std::function<void(const QString&)> onStatus) {
  const StowJob job = *job_;
  const StowExportSources sources = services_.sources;
  StowExportOutcome outcome;
  try {
    QCoro::Task<ReportRequest> building = loadingPlan ? buildLoadingPlanRequest(job, includeSweep_, onStatus, sources)
                                                      : buildStowagePlanRequest(job, onStatus, sources);
    ReportRequest request = co_await std::move(building);
    const ReportResult result = co_await services_.engine->generate(std::move(request), onStatus);
    outcome.savedPath = result.savedPath();
  } catch (const StowExportIncompleteException& e) {
    outcome.failure = reason(e.missing);
  } catch (...) {
    outcome.failure = QStringLiteral("Export failed: ") + failureNoticeText(std::current_exception());
  }
  co_return outcome;
}

QCoro::Task<> StowExportController::finishExport(bool saved) {
  busy_ = false;
  if (saved) ++refreshCount_;
  Q_EMIT changed();
  if (saved) co_await load();
}

QString StowExportController::reason(const QStringList& gaps) {
  return QStringLiteral("Needs: ") + gaps.join(QStringLiteral(", "));
}

QString StowExportController::title(bool loadingPlan) {
  return loadingPlan ? QStringLiteral("Loading Plan") : QStringLiteral("Stowage Plan");
}

}  // namespace tw
