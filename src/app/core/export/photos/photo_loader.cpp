#include "core/export/photos/photo_loader.h"

#include "core/async/off_thread.h"
#include "core/export/photos/report_photo_spool.h"
#include "core/export/report_text.h"
#include "core/images/image_work_pool.h"
#include "core/images/reencode.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/app_paths.h"
#include "core/utils/file_read.h"
#include "core/utils/freed_memory.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace tw {
namespace {

struct Batch {
  QStringList paths;
  QList<std::optional<QByteArray>> results;
  qsizetype next = 0;  // touched only on the user-interface thread, between waits
};

// Takes the next position before any wait, so no two workers share one.
QCoro::Task<> worker(std::shared_ptr<Batch> batch) {
  for (;;) {
    const qsizetype p = batch->next++;
    if (p >= batch->paths.size()) co_return;
    try {
      batch->results[p] = co_await PhotoLoader::instance().loadResized(batch->paths[p]);
    } catch (...) {
      batch->results[p] = std::nullopt;
    }
  }
}

struct SpoolBatch {
  QStringList paths;
  std::shared_ptr<ReportPhotoSpool> spool;
  QList<std::optional<SpooledPhoto>> results;
  qsizetype next = 0;          // touched only on the user-interface thread, between waits
  std::exception_ptr failure;  // the spool's, which ends the batch
};

// What a worker thread made of one photo. The spool's handle is not in it:
// a finished future's result lingers until its watcher is deleted, and it
// must not keep the spool folder.
struct SpoolWrite {
  QString path;
  qint64 bytes = 0;
  std::optional<QSize> pixelSize;
  std::exception_ptr failure;
};

// Runs on a worker thread: the JPEG into the spool, its header read.
SpoolWrite spoolPhoto(const std::shared_ptr<ReportPhotoSpool>& spool, const QByteArray& bytes) {
  SpoolWrite out;
  try {
    out.path = spool->write(bytes);
    out.bytes = bytes.size();
    out.pixelSize = jpegDimensions(bytes);
  } catch (...) {
    out.failure = std::current_exception();
  }
  return out;
}

// As worker(), each photo's JPEG handed to the spool before the next load:
// a worker holds one photo at a time.
QCoro::Task<> spoolWorker(std::shared_ptr<SpoolBatch> batch) {
  for (;;) {
    const qsizetype p = batch->next++;
    if (p >= batch->paths.size() || batch->failure) co_return;
    std::optional<QByteArray> bytes;
    try {
      bytes = co_await PhotoLoader::instance().loadResized(batch->paths[p]);
    } catch (...) {
      bytes.reset();
    }
    if (!bytes) continue;
    QFuture<SpoolWrite> writing = QtConcurrent::run(imageWorkPool(), &spoolPhoto, batch->spool, std::move(*bytes));
    bytes.reset();
    const SpoolWrite written = co_await writing;
    if (written.failure) {
      if (!batch->failure) batch->failure = written.failure;
      co_return;
    }
    batch->results[p] = SpooledPhoto{ReportImageFile{written.path, batch->spool}, written.bytes, written.pixelSize};
  }
}

// Runs PhotoLoader::kInFlight workers (fewer for a short batch) over the
// batch until all have ended, then hands the memory the batch freed back
// (on a worker: trimming the heap takes a while after a large batch).
template <typename B>
QCoro::Task<> runWorkers(std::shared_ptr<B> batch, QCoro::Task<> (*work)(std::shared_ptr<B>)) {
  const qsizetype workers = std::min<qsizetype>(batch->paths.size(), PhotoLoader::kInFlight);
  std::vector<QCoro::Task<>> running;
  running.reserve(static_cast<size_t>(workers));
  for (qsizetype i = 0; i < workers; ++i) running.push_back(work(batch));
  for (QCoro::Task<>& task : running) co_await std::move(task);
  QCoro::Task<> releasing = runOffThread(&releaseFreedMemory);
  co_await std::move(releasing);
}

// A stored path comes from the database, which bundles and sync fill: it
// must be relative, without "." or ".." parts, and the file it names must
// lie inside the documents folder once links are resolved.
bool resolvesInsideDocuments(const QString& path) {
  if (path.isEmpty() || QDir::isAbsolutePath(path)) return false;
  for (const QString& segment : path.split(QLatin1Char('/'))) {
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return false;
  }
  const QString root = QFileInfo(AppPaths::documentsDir()).canonicalFilePath();
  const QString target = QFileInfo(AppPaths::documentsDir() + QLatin1Char('/') + path).canonicalFilePath();
  return !root.isEmpty() && target.startsWith(root + QLatin1Char('/'));
}

}  // namespace

QString photoLeftOutText(const QString& storedPath, const QString& where) {
  const QString name = storedPath.section(QLatin1Char('/'), -1);
  return where.isEmpty() ? name : name + QStringLiteral(" (") + where + QLatin1Char(')');
}

PhotoLoader& PhotoLoader::instance() {
  static PhotoLoader loader;
  return loader;
}

QCoro::Task<std::optional<QByteArray>> PhotoLoader::resizeJpegBytes(QByteArray bytes) {
  co_return co_await reencodeBounded(std::move(bytes), ReencodeFormat::jpeg, kMaxDimension, kQuality);
}

QCoro::Task<std::optional<QByteArray>> PhotoLoader::loadResized(QString path) {
  try {
    if (!resolvesInsideDocuments(path)) co_return std::nullopt;
    const QString absolute = PhotoStorageService::instance().absolutePath(path);
    if (!QFileInfo(absolute).isFile()) co_return std::nullopt;
    QFuture<std::optional<QByteArray>> reading =
        QtConcurrent::run(imageWorkPool(), [absolute]() -> std::optional<QByteArray> {
          FileRead read = readWholeFile(absolute, kMaxFileBytes);
          if (!read.error.isEmpty()) return std::nullopt;
          return std::move(read.bytes);
        });
    std::optional<QByteArray> bytes = co_await reading;
    if (!bytes) co_return std::nullopt;
    co_return co_await resizeJpegBytes(std::move(*bytes));
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<QList<std::optional<QByteArray>>> PhotoLoader::loadResizedBatch(QStringList paths) {
  if (paths.isEmpty()) co_return QList<std::optional<QByteArray>>();
  auto batch = std::make_shared<Batch>();
  batch->paths = std::move(paths);
  batch->results = QList<std::optional<QByteArray>>(batch->paths.size());
  QCoro::Task<> loading = runWorkers(batch, &worker);
  co_await std::move(loading);
  co_return batch->results;
}

QCoro::Task<QList<std::optional<SpooledPhoto>>> PhotoLoader::loadResizedBatchToFiles(QStringList paths) {
  if (paths.isEmpty()) co_return QList<std::optional<SpooledPhoto>>();
  auto batch = std::make_shared<SpoolBatch>();
  // Made on a worker: making one first clears what crashed exports left in
  // the temporary root, which may be many files.
  QCoro::Task<std::shared_ptr<ReportPhotoSpool>> creating = runOffThread(&ReportPhotoSpool::create);
  batch->spool = co_await std::move(creating);
  batch->paths = std::move(paths);
  batch->results = QList<std::optional<SpooledPhoto>>(batch->paths.size());
  QCoro::Task<> loading = runWorkers(batch, &spoolWorker);
  co_await std::move(loading);
  if (batch->failure) std::rethrow_exception(batch->failure);
  co_return batch->results;
}

}  // namespace tw
