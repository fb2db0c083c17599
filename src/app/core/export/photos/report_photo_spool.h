#pragma once
// A report's photos between loading and packing: each re-encoded photo is
// written to a file of a private folder in the temporary root as soon as it
// is made, so the report holds file names, not images, until its package is
// written. The folder goes with its files when the last handle to the spool
// goes.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class QTemporaryDir;

namespace tw {

class ReportPhotoSpool {
 public:
  // Folders of spools are named this in the temporary root.
  static constexpr const char* kFolderPrefix = "report_photos_";
  // A spool folder older than this is what a crashed export left behind.
  static constexpr int kStaleAfterHours = 24;

  // A new, empty spool folder (mode 0700). Removes spool folders that
  // crashed exports left behind. Throws std::runtime_error when no folder
  // can be made.
  static std::shared_ptr<ReportPhotoSpool> create();

  ~ReportPhotoSpool();
  ReportPhotoSpool(const ReportPhotoSpool&) = delete;
  ReportPhotoSpool& operator=(const ReportPhotoSpool&) = delete;

  QString folder() const;

  // Writes the bytes to a new file of the spool and answers its path. Safe
  // on any thread. Throws std::runtime_error when the file cannot be written
  // whole (a full disk, say); nothing of it stays then.
  QString write(const QByteArray& bytes);

 private:
  explicit ReportPhotoSpool(std::unique_ptr<QTemporaryDir> dir);

  std::unique_ptr<QTemporaryDir> dir_;
  std::atomic<long long> next_{0};
};

}  // namespace tw
