#include "core/jobs/job_folders.h"

#include "core/async/error_hooks.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"

#include <exception>

namespace tw {
namespace {

// Awaits removal; a failure is recorded under note instead of thrown.
QCoro::Task<> removeQuietly(QCoro::Task<> removal, CrashLogger& crashLogger, QString note) {
  std::exception_ptr failure;
  try {
    co_await std::move(removal);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) crashLogger.recordHandledException(failure, captureStack(), note);
}

}  // namespace

QString jobPhotoFolder(long long jobId) { return QStringLiteral("photos/") + QString::number(jobId); }

QCoro::Task<> deleteJobFolders(long long jobId, PhotoStorageService& storage, ReportGenerationsRepository& reports,
                               CrashLogger& crashLogger) {
  QCoro::Task<> photos = removeQuietly(storage.deleteDirectory(jobPhotoFolder(jobId)), crashLogger,
                                       QStringLiteral("Removing the photos of deleted job %1").arg(jobId));
  co_await std::move(photos);
  QCoro::Task<> reportFiles = removeQuietly(reports.cleanupForJob(jobId), crashLogger,
                                            QStringLiteral("Removing the reports of deleted job %1").arg(jobId));
  co_await std::move(reportFiles);
}

}  // namespace tw
