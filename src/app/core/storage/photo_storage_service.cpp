#include "core/storage/photo_storage_service.h"

#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/utils/app_paths.h"
#include "core/utils/clock.h"
#include "core/utils/file_write.h"
#include "core/utils/program_files.h"
#include "core/utils/time_stamps.h"

#include <qcoro/qcorofuture.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>

namespace tw {
namespace {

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

// Copies the bytes of source over target (the name taken for it), synced
// and checked. None on success, else what failed.
std::exception_ptr copyContents(const QString& source, const QString& target) {
  try {
    copyFileReplacing(source, target);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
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

FileSystemError::FileSystemError(int errorNumber, const std::string& what)
    : std::system_error(errorNumber, std::generic_category(), what) {}

PhotoStorageService::PhotoStorageService(std::shared_ptr<CameraScreenLauncher> launcher)
    : launcher_(std::move(launcher)) {}

PhotoStorageService& PhotoStorageService::instance() {
  static PhotoStorageService service;
  return service;
}

void PhotoStorageService::setCameraScreenLauncher(std::shared_ptr<CameraScreenLauncher> launcher) {
  launcher_ = std::move(launcher);
}

std::shared_ptr<CameraScreenLauncher> PhotoStorageService::cameraScreenLauncher() const {
  return launcher_ ? launcher_ : defaultCameraScreenLauncher();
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
  refuseProgramData(sourcePath);
  // A stored photo is always followed by its row: a database that cannot
  // take the row is said before anything is copied.
  if (AppDatabase::instance().isOpen()) AppDatabase::instance().database().requireWritable();

  const QString dirPath = AppPaths::documentsDir() + QLatin1Char('/') + folder;
  std::error_code made;
  std::filesystem::create_directories(QFile::encodeName(dirPath).toStdString(), made);
  if (made) throw FileSystemError(made.value(), "Could not create the folder " + dirPath.toStdString());

  // The name is taken by creating the file exclusively, so two copies in the
  // same second never write into one file.
  QString name;
  QString target;
  for (int attempt = 0; attempt < 32 && target.isEmpty(); ++attempt) {
    name = generateFilename();
    const QString candidate = dirPath + QLatin1Char('/') + name;
    const int fd =
        ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      target = candidate;
    } else if (errno != EEXIST) {
      throw FileSystemError(errno, "Could not create " + candidate.toStdString());
    }
  }
  if (target.isEmpty()) throw FileSystemError(EEXIST, "No free photo name in " + dirPath.toStdString());

  QFuture<std::exception_ptr> work =
      QtConcurrent::run([sourcePath, target]() { return copyContents(sourcePath, target); });
  const std::exception_ptr error = co_await work;
  if (error) {
    QFile::remove(target);
    std::rethrow_exception(error);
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
    throw FileSystemError(EIO, "Could not delete " + path.toStdString() + ": " + file.errorString().toStdString());
  }
}

QCoro::Task<> PhotoStorageService::deleteDirectory(QString folder) {
  requireInsideDocuments(folder);
  const QString path = absolutePath(folder);
  QFuture<QString> work = QtConcurrent::run([path]() { return removeFolder(path); });
  const QString error = co_await work;
  if (!error.isEmpty()) throw FileSystemError(EIO, error.toStdString());
}

QCoro::Task<std::optional<QString>> PhotoStorageService::captureAndSave(QObject* screen, QString folder,
                                                                        bool highResolution) {
  requireInsideDocuments(folder);
  std::shared_ptr<CameraScreenLauncher> launcher = cameraScreenLauncher();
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
  std::shared_ptr<CameraScreenLauncher> launcher = cameraScreenLauncher();
  const QStringList shots = co_await launcher->captureMultiple(screen, highResolution);
  QStringList stored;
  for (qsizetype i = 0; i < shots.size(); ++i) {
    std::optional<QString> path;
    try {
      path = co_await copyFile(shots[i], folder);
    } catch (...) {
      // The operation ends here; the shots not copied are of no use to anyone,
      // and the copies made before would be files without a record.
      for (qsizetype j = i; j < shots.size(); ++j) QFile::remove(shots[j]);
      for (const QString& copy : stored) QFile::remove(absolutePath(copy));
      throw;
    }
    if (path) stored << *path;
    QFile::remove(shots[i]);
  }
  co_return stored;
}

}  // namespace tw
