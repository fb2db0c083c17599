#include "core/storage/photo_storage_service.h"

#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/time_stamps.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

namespace tw {
namespace {

constexpr qint64 kCopyChunk = 1 << 20;

// Relative, "/"-separated, with no empty, "." or ".." segment: the path
// cannot leave the documents folder nor name the folder itself.
void requireInsideDocuments(const QString& path) {
  bool ok = !path.isEmpty() && !QDir::isAbsolutePath(path);
  if (ok) {
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
      if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    throw std::invalid_argument("Refused photo path \"" + path.toStdString() +
                                "\": it must be relative to the documents folder and stay inside it");
  }
}

// Copies the bytes of source into the existing file target. An empty text on
// success, else what failed.
QString copyContents(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("Could not read %1: %2").arg(source, in.errorString());
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly)) {
    return QStringLiteral("Could not write %1: %2").arg(target, out.errorString());
  }
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(kCopyChunk);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
      return QStringLiteral("Could not read %1: %2").arg(source, in.errorString());
    }
    if (out.write(chunk) != chunk.size())
      return QStringLiteral("Could not write %1: %2").arg(target, out.errorString());
  }
  if (!out.flush()) return QStringLiteral("Could not write %1: %2").arg(target, out.errorString());
  out.close();
  if (out.error() != QFileDevice::NoError)
    return QStringLiteral("Could not write %1: %2").arg(target, out.errorString());
  return QString();
}

// An empty text on success, else what failed.
QString removeFolder(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink()) {
    return QFile::remove(path) ? QString() : QStringLiteral("Could not delete %1").arg(path);
  }
  if (!info.isDir()) return QString();
  return QDir(path).removeRecursively() ? QString() : QStringLiteral("Could not delete the folder %1").arg(path);
}

}  // namespace

PhotoStorageService::PhotoStorageService(std::shared_ptr<CameraScreenLauncher> launcher)
    : launcher_(std::move(launcher)) {}

PhotoStorageService& PhotoStorageService::instance() {
  static PhotoStorageService service;
  return service;
}

void PhotoStorageService::setCameraScreenLauncher(std::shared_ptr<CameraScreenLauncher> launcher) {
  launcher_ = std::move(launcher);
}

QString PhotoStorageService::absolutePath(const QString& relativePath) const {
  return AppPaths::documentsDir() + QLatin1Char('/') + relativePath;
}

QString PhotoStorageService::generateFilename() {
  const QString stamp = QString::fromStdString(localCompactStamp(Clock::current()->now()));
  const quint32 random = QRandomGenerator::global()->bounded(100000u, 1000000u);
  return QStringLiteral("photo_%1_%2.jpg").arg(stamp).arg(random);
}

QCoro::Task<std::optional<QString>> PhotoStorageService::copyFile(QString sourcePath, QString folder) {
  requireInsideDocuments(folder);
  if (!QFileInfo(sourcePath).isFile()) co_return std::nullopt;

  const QString dirPath = AppPaths::documentsDir() + QLatin1Char('/') + folder;
  if (!QDir().mkpath(dirPath)) throw FileSystemError("Could not create the folder " + dirPath.toStdString());

  // The name is taken by creating the file exclusively, so two copies in the
  // same second never write into one file.
  QString name;
  QString target;
  for (int attempt = 0; attempt < 32 && target.isEmpty(); ++attempt) {
    name = generateFilename();
    QFile file(dirPath + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      target = file.fileName();
    } else if (!file.exists()) {
      throw FileSystemError("Could not create " + file.fileName().toStdString() + ": " +
                            file.errorString().toStdString());
    }
  }
  if (target.isEmpty()) throw FileSystemError("No free photo name in " + dirPath.toStdString());

  QFuture<QString> work = QtConcurrent::run([sourcePath, target]() { return copyContents(sourcePath, target); });
  const QString error = co_await work;
  if (!error.isEmpty()) {
    QFile::remove(target);
    throw FileSystemError(error.toStdString());
  }
  co_return folder + QLatin1Char('/') + name;
}

QCoro::Task<> PhotoStorageService::deleteFile(QString relativePath) {
  requireInsideDocuments(relativePath);
  const QString path = absolutePath(relativePath);
  const QFileInfo info(path);
  if (!info.isSymLink() && !info.isFile()) co_return;
  QFile file(path);
  if (!file.remove()) {
    throw FileSystemError("Could not delete " + path.toStdString() + ": " + file.errorString().toStdString());
  }
}

QCoro::Task<> PhotoStorageService::deleteDirectory(QString folder) {
  requireInsideDocuments(folder);
  const QString path = absolutePath(folder);
  QFuture<QString> work = QtConcurrent::run([path]() { return removeFolder(path); });
  const QString error = co_await work;
  if (!error.isEmpty()) throw FileSystemError(error.toStdString());
}

QCoro::Task<std::optional<QString>> PhotoStorageService::captureAndSave(QObject* screen, QString folder,
                                                                        bool highResolution) {
  requireInsideDocuments(folder);
  std::shared_ptr<CameraScreenLauncher> launcher = launcher_ ? launcher_ : defaultCameraScreenLauncher();
  const std::optional<QString> shot = co_await launcher->captureSingle(screen, highResolution);
  if (!shot) co_return std::nullopt;
  std::optional<QString> stored;
  try {
    stored = co_await copyFile(*shot, folder);
  } catch (...) {
    QFile::remove(*shot);
    throw;
  }
  QFile::remove(*shot);
  co_return stored;
}

QCoro::Task<QStringList> PhotoStorageService::captureMultipleAndSave(QObject* screen, QString folder,
                                                                     bool highResolution) {
  requireInsideDocuments(folder);
  std::shared_ptr<CameraScreenLauncher> launcher = launcher_ ? launcher_ : defaultCameraScreenLauncher();
  const QStringList shots = co_await launcher->captureMultiple(screen, highResolution);
  QStringList stored;
  for (qsizetype i = 0; i < shots.size(); ++i) {
    std::optional<QString> path;
    try {
      path = co_await copyFile(shots[i], folder);
    } catch (...) {
      // The operation ends here; the shots not copied are of no use to anyone.
      for (qsizetype j = i; j < shots.size(); ++j) QFile::remove(shots[j]);
      throw;
    }
    if (path) stored << *path;
    QFile::remove(shots[i]);
  }
  co_return stored;
}

}  // namespace tw
