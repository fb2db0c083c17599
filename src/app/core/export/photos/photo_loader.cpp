#include "core/export/photos/photo_loader.h"

#include "core/images/reencode.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/app_paths.h"
#include "core/utils/file_read.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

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
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run([absolute]() -> std::optional<QByteArray> {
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
  const qsizetype workers = std::min<qsizetype>(batch->paths.size(), kInFlight);
  std::vector<QCoro::Task<>> running;
  running.reserve(static_cast<size_t>(workers));
  for (qsizetype i = 0; i < workers; ++i) running.push_back(worker(batch));
  for (QCoro::Task<>& task : running) co_await std::move(task);
  co_return batch->results;
}

}  // namespace tw
