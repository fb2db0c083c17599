/*
 * Keeps one report's photos as numbered files in a temporary folder of their own. create first
 * clears out old spool folders, then makes a new one and hands it out under shared ownership. Each
 * write adds one file, and the folder lasts as long as the spool object. Writers share only the
 * atomic counter, which gives each call its own file name.
 */
#include "core/export/photos/report_photo_spool.h"

#include "core/utils/app_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace tw {

namespace {

// Spool folders untouched for a day belong to no running export: an export
// writes its spool within minutes and removes it when the report is saved.
void removeStaleSpools(const QString& root) {
  // Both times are compared in UTC, so a shift of the local clock does not move the limit.
  const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-3600LL * ReportPhotoSpool::kStaleAfterHours);
  const QFileInfoList folders =
      QDir(root).entryInfoList({QString::fromLatin1(ReportPhotoSpool::kFolderPrefix) + QLatin1Char('*')},
                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  for (const QFileInfo& folder : folders) {
    if (folder.lastModified().toUTC() < cutoff) QDir(folder.absoluteFilePath()).removeRecursively();
  }
}

}  // namespace

std::shared_ptr<ReportPhotoSpool> ReportPhotoSpool::create() {
  const QString root = AppPaths::tempRoot();
  removeStaleSpools(root);
  auto dir = std::make_unique<QTemporaryDir>(root + QLatin1Char('/') + QString::fromLatin1(kFolderPrefix) +
                                             QStringLiteral("XXXXXX"));
  if (!dir->isValid()) {
    throw std::runtime_error("Could not create a folder for the report's photos in " + root.toStdString() + ": " +
                             dir->errorString().toStdString());
  }
  // The constructor is private, which std::make_shared could not call.
  return std::shared_ptr<ReportPhotoSpool>(new ReportPhotoSpool(std::move(dir)));
}

ReportPhotoSpool::ReportPhotoSpool(std::unique_ptr<QTemporaryDir> dir) : dir_(std::move(dir)) {}

ReportPhotoSpool::~ReportPhotoSpool() = default;  // QTemporaryDir removes the folder

QString ReportPhotoSpool::folder() const { return dir_->path(); }

QString ReportPhotoSpool::write(const QByteArray& bytes) {
  const QString path = dir_->filePath(QStringLiteral("photo_%1.jpg").arg(next_++));
  QFile file(path);
  // NewOnly makes open fail when the file exists, so no photo is ever written over another.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw std::runtime_error("Could not write " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  // The flush pushes buffered bytes out now, so a full disk shows up in this result.
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  if (!written || file.error() != QFileDevice::NoError) {
    // The text is taken before remove, which can replace the file's error.
    const std::string error = file.errorString().toStdString();
    file.remove();
    throw std::runtime_error("Could not write " + path.toStdString() + ": " + error);
  }
  return path;
}

}  // namespace tw
