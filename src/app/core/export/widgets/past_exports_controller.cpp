#include "core/export/widgets/past_exports_controller.h"

#include "core/database/write_failure.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/utils/app_paths.h"
#include "core/utils/crash_leftovers.h"
#include "core/utils/file_write.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>

namespace tw {

QString pastExportsEmptyText(const QString& moduleType, bool embedded) {
  if (moduleType == QLatin1String("stowage")) {
    return QStringLiteral("No reports yet.\nExport a Loading Plan or Stowage Plan to generate your first one.");
  }
  if (embedded && moduleType != QLatin1String("steel_coil")) return QStringLiteral("No reports for this job.");
  if (moduleType == QLatin1String("draft_survey")) {
    return QStringLiteral("No reports yet.\nTap 'Export Certificate' to generate your first one.");
  }
  return QStringLiteral("No reports yet.\nTap 'Export Report' to generate your first one.");
}

PastExportsController::PastExportsController(PastExportsListConfig config, ReportGenerationsRepository& repository,
                                             QObject* parent)
    : QObject(parent), config_(std::move(config)), repository_(repository) {}

void PastExportsController::reload() {
  rows_.reset();
  error_.reset();
  Q_EMIT changed();
  // A whole report left unrecorded by an earlier run is listed with the rest.
  unlisted_.reset();
  try {
    repository_.adoptUnrecorded(config_.jobId, config_.moduleType, crashLeftoverRunStart());
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[PAST_EXPORTS]"),
            QStringLiteral("Could not record the unlisted reports: %1").arg(QString::fromUtf8(e.what())));
    // Not dropped in silence: the list says a report it found stays unlisted.
    unlisted_ =
        QStringLiteral("A report saved earlier could not be listed: ") + writeFailureReason(std::current_exception());
  }
  try {
    QList<PastExportRecord> loaded;
    for (const ReportGeneration& generation : repository_.listForJob(config_.jobId, config_.moduleType)) {
      const bool exists = QFileInfo(repository_.absolutePathFor(generation)).isFile();
      loaded.append(PastExportRecord{exists, generation});
    }
    rows_ = std::move(loaded);
  } catch (const std::exception& e) {
    error_ = QString::fromUtf8(e.what());
  }
  Q_EMIT changed();
}

QString PastExportsController::pathFor(const ReportGeneration& generation) const {
  return repository_.absolutePathFor(generation);
}

QCoro::Task<StagedReportDeletion> PastExportsController::deleteKeepingCopy(ReportGeneration generation) {
  ReportGenerationsRepository& repository = repository_;

  // The row leaves the list at once.
  if (rows_) {
    rows_->removeIf([&](const PastExportRecord& r) { return r.generation.id == generation.id; });
    Q_EMIT changed();
  }

  // A copy of the file for Undo, then file and row.
  StagedReportDeletion deletion;
  deletion.generation = generation;
  deletion.path = repository.absolutePathFor(generation);
  deletion.staging = AppPaths::cacheDir() + QStringLiteral("/report_staging/") + generation.serverId;
  if (!QDir().mkpath(deletion.staging)) throw std::runtime_error("Could not create " + deletion.staging.toStdString());
  deletion.staged = deletion.staging + QLatin1Char('/') + QFileInfo(deletion.path).fileName();
  if (QFileInfo(deletion.path).isFile()) copyFileReplacing(deletion.path, deletion.staged);
  co_await repository.deleteGeneration(generation);
  co_return deletion;
}

void PastExportsController::undoDeletion(ReportGenerationsRepository& repository,
                                         const StagedReportDeletion& deletion) {
  if (QFileInfo(deletion.staged).isFile()) {
    if (!QDir().mkpath(QFileInfo(deletion.path).path())) {
      throw std::runtime_error("Could not create " + deletion.path.toStdString());
    }
    copyFileReplacing(deletion.staged, deletion.path);
  }
  ReportGeneration restored = deletion.generation;
  restored.id = -1;
  repository.create(restored);
}

void PastExportsController::discardCopy(const StagedReportDeletion& deletion) {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(deletion.staging.toStdString()), ec);
  if (ec) {
    logLine(
        QStringLiteral("[PAST_EXPORTS]"),
        QStringLiteral("Failed to clear staging %1: %2").arg(deletion.staging, QString::fromStdString(ec.message())));
  }
}

}  // namespace tw
