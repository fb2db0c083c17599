#include "modules/steel_coil/v2/services/bulk_import_service.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/images/image_readability.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/log.h"
#include "shared/models/batch_progress.h"

#include <deque>
#include <exception>
#include <vector>

namespace tw::coil {
namespace {

const QString kTag = QStringLiteral("[BULK_IMPORT]");

}  // namespace

// The state of one import, shared by its workers on the user-interface thread.
struct BulkImportService::Run {
  Job job;
  BatchProgressNotifier& progress;
  std::deque<QString> queue;

  bool mayStart() const { return !queue.empty() && !progress.value().cancelRequested(); }
};

BulkImportService::BulkImportService(AppDatabase& database, PhotoStorageService& storage, CopyStep copy)
    : database_(database), coils_(database, storage), storage_(storage), copy_(std::move(copy)) {
  if (!copy_) {
    copy_ = [&storage](QString sourcePath, QString folder) {
      return storage.copyFile(std::move(sourcePath), std::move(folder));
    };
  }
}

BulkImportService::BulkImportService() : BulkImportService(AppDatabase::instance(), PhotoStorageService::instance()) {}

BulkImportService& BulkImportService::instance() {
  static BulkImportService service;
  return service;
}

QCoro::Task<BulkImportResult> BulkImportService::importImages(Job job, BatchProgressNotifier& progress,
                                                              QStringList imagePaths) {
  // Files that are no readable image make no coil: counted as done and
  // failed before the others start.
  QCoro::Task<QStringList> checking = unreadableImageFiles(imagePaths);
  const QStringList refused = co_await std::move(checking);
  QStringList readable;
  for (const QString& path : imagePaths) {
    if (refused.contains(path)) {
      logLine(kTag, QStringLiteral("not a readable image, refused: %1").arg(path));
    } else {
      readable << path;
    }
  }
  const int refusedCount = static_cast<int>(imagePaths.size() - readable.size());
  if (refusedCount > 0) {
    const BatchProgress current = progress.value();
    BatchProgress::Changes changes;
    changes.completed = current.completed() + refusedCount;
    changes.failed = current.failed() + refusedCount;
    progress.setValue(current.copyWith(changes));
  }

  Run run{std::move(job), progress, std::deque<QString>(readable.begin(), readable.end())};
  // Each worker takes the next image when its own is done, so at most
  // kMaxInFlight images are in flight and they start in the order picked.
  std::vector<QCoro::Task<>> workers;
  for (int i = 0; i < kMaxInFlight && run.mayStart(); ++i) workers.push_back(worker(run));
  // Every worker is awaited before anything is passed on: they share run.
  std::exception_ptr error;
  for (QCoro::Task<>& running : workers) {
    try {
      co_await std::move(running);
    } catch (...) {
      if (!error) error = std::current_exception();
    }
  }
  if (error) std::rethrow_exception(error);

  const BatchProgress last = progress.value();
  BulkImportResult result;
  result.total = last.total();
  result.succeeded = last.succeeded();
  result.failed = last.failed();
  result.cancelled = last.cancelRequested();
  result.refused = refused;
  co_return result;
}

QCoro::Task<> BulkImportService::worker(Run& run) {
  while (run.mayStart()) {
    QString path = std::move(run.queue.front());
    run.queue.pop_front();
    QCoro::Task<bool> importing = importOne(run.job, std::move(path));
    const bool imported = co_await std::move(importing);
    // Built from the current record, so a cancel request set meanwhile stays.
    const BatchProgress current = run.progress.value();
    BatchProgress::Changes changes;
    changes.completed = current.completed() + 1;
    if (imported) {
      changes.succeeded = current.succeeded() + 1;
    } else {
      changes.failed = current.failed() + 1;
    }
    run.progress.setValue(current.copyWith(changes));
  }
}

QCoro::Task<bool> BulkImportService::importOne(const Job& job, QString imagePath) {
  std::optional<long long> coilId;
  std::optional<QString> stored;
  try {
    const Coil coil = coils_.createCoil(job.id, std::nullopt, job.defaultProductType, job.defaultProductTypeOther);
    coilId = coil.id;
    const QString folder = QStringLiteral("photos/%1/coils/%2").arg(job.id).arg(coil.id);
    QCoro::Task<std::optional<QString>> copying = copy_(imagePath, folder);
    stored = co_await std::move(copying);
    if (stored) {
      const CoilPhotoType type = job.mode == JobMode::data ? CoilPhotoType::label : CoilPhotoType::general;
      // The photo row and the status commit together: one commit less per
      // image, and a refused status write takes the row back with it.
      database_.database().transaction([&](SqliteDatabase&) {
        coils_.addPhoto(coil.id, *stored, type);
        coils_.updateCaptureStatus(coil.id, CaptureStatus::pending);
      });
      co_return true;
    }
  } catch (const std::exception& e) {
    logLine(kTag,
            QStringLiteral("worker failed for %1: %2\n%3").arg(imagePath, QString::fromUtf8(e.what()), captureStack()));
  } catch (...) {
    logLine(kTag, QStringLiteral("worker failed for %1: %2\n%3")
                      .arg(imagePath, describeException(std::current_exception()), captureStack()));
  }
  // Nothing of a failed image stays: the coil (with any photo row and its
  // file) and a copied file that no row names yet.
  if (coilId) {
    try {
      QCoro::Task<> deleting = coils_.deleteCoil(*coilId);
      co_await std::move(deleting);
    } catch (...) {
    }
  }
  if (stored) {
    try {
      QCoro::Task<> deleting = storage_.deleteFile(*stored);
      co_await std::move(deleting);
    } catch (...) {
    }
  }
  co_return false;
}

}  // namespace tw::coil
