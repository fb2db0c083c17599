#pragma once
// The one place where photo files enter and leave the documents folder.
//
// Stored paths are relative to the documents folder, "/"-separated: the
// caller's folder ("photos/<jobId>/job/<category>", "photos/<jobId>/coils/
// <coilId>", "photos/<jobId>/hcf_<findingId>"), "/", and a generated name
// "photo_<yyyyMMddTHHmmss>_<100000-999999>.jpg". A copied file keeps the
// source's bytes whatever their format; readers that need a JPEG re-encode.
//
// The documents folder is asked for on every call. Paths handed in must stay
// inside it: an absolute path or one with "", "." or ".." segments is refused
// with std::invalid_argument before anything is touched. File-system
// failures are thrown as FileSystemError (code() holds the system's error:
// ENOSPC for a full disk) or, for a file that cannot be written,
// FileWriteError; a source that is one of the program's own data files as
// ProgramFileError, before it is opened.

#include "core/storage/camera_screen_launcher.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tw {

class FileSystemError : public std::system_error {
 public:
  // what(): "<what>: <the system's text for errorNumber>".
  FileSystemError(int errorNumber, const std::string& what);
};

class PhotoStorageService {
 public:
  // launcher: how the camera screens are shown; null for the default one
  // (defaultCameraScreenLauncher, asked at every capture).
  explicit PhotoStorageService(std::shared_ptr<CameraScreenLauncher> launcher = nullptr);

  static PhotoStorageService& instance();

  void setCameraScreenLauncher(std::shared_ptr<CameraScreenLauncher> launcher);
  // The launcher the captures below show the camera screens with, for a
  // caller that takes the camera's temporary shot itself.
  std::shared_ptr<CameraScreenLauncher> cameraScreenLauncher() const;

  // The documents folder joined with a stored relative path.
  QString absolutePath(const QString& relativePath) const;

  // Copies the file at sourcePath (absolute) into folder under a generated
  // name; the new stored path, or none when no file exists at sourcePath (then
  // nothing is created). The source stays in place. The copy is synced and
  // checked (file_write.h): a failed one leaves no file behind. While the
  // program's database (AppDatabase::instance()) is open and cannot be
  // written, nothing is copied: its read-only failure (DatabaseError) is
  // thrown, as the row that would follow the file could not be stored.
  QCoro::Task<std::optional<QString>> copyFile(QString sourcePath, QString folder);

  // Deletes the stored file; nothing happens when it is gone already.
  QCoro::Task<> deleteFile(QString relativePath);

  // Deletes the folder with everything below it; nothing happens when it does
  // not exist. Symbolic links inside are removed, never followed.
  QCoro::Task<> deleteDirectory(QString folder);

  // Shows the single-shot camera screen and stores its shot in folder; none
  // when the user left without one. The temporary shot is removed.
  QCoro::Task<std::optional<QString>> captureAndSave(QObject* screen, QString folder, bool highResolution = false);

  // Shows the multi-shot camera screen and stores its shots in folder, in
  // shot order; a shot whose file vanished is left out. Every temporary shot
  // is removed. A copy that fails ends it with its error and removes the
  // copies made before it.
  QCoro::Task<QStringList> captureMultipleAndSave(QObject* screen, QString folder, bool highResolution = false);

  // "photo_" + local stamp + "_" + six random digits + ".jpg".
  static QString generateFilename();

 private:
  std::shared_ptr<CameraScreenLauncher> launcher_;
};

}  // namespace tw
