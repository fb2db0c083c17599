#pragma once
// The photo bucket screen's state without widgets: one bucket (category) of
// one job's photos, read from the route arguments, with adding, replacing
// and deleting photos.
//
// Arguments (a map): "jobId" (integer) and "category" (text) are required;
// without them the bucket is not found. "title" (text), "maxPhotos"
// (integer), "highRes" and "allowImport" (flags) are optional; one of the
// wrong type is a programming error: it goes to the crash log and the bucket
// is not found either.
//
// Photo safety: once the intake has stored files, an addition or a
// replacement runs to its end even when the screen closes meanwhile (only
// the controller's own state is no longer updated), and no stored file is
// left without its row. A replacement records the new photo before it
// deletes the old ones, so a failing insert keeps the old photo and removes
// the new file.

#include "core/photos/job_photo.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tw {

class AppDatabase;
class PhotoStorageService;

class PhotoBucketController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kNotFoundText = "Photo bucket not found";
  static constexpr const char* kEmptyText = "No photos in this bucket yet.";

  // The full-width button above the photos.
  struct PrimaryButton {
    bool replace = false;  // "Replace Photo" (runs replacePhoto) instead of "Add Photo" (addPhotos)
    bool enabled = true;
    QString label;
    QString iconName;
  };

  // What the photo viewer is opened with for a tap on one photo.
  struct ViewerPages {
    QStringList paths;
    QList<std::optional<QString>> captions;
    int initialIndex = 0;
  };

  PhotoBucketController(const QVariant& arguments, AppDatabase& database, PhotoStorageService& storage,
                        QObject* parent = nullptr);
  // The program's database and photo store.
  explicit PhotoBucketController(const QVariant& arguments, QObject* parent = nullptr);

  // The arguments were usable.
  bool isFound() const { return found_; }
  // Set until the first load has ended (and while a retry runs).
  bool isLoading() const { return loading_; }
  // The error of a first load that failed; the photos are not known then.
  const std::optional<QString>& loadError() const { return loadError_; }
  // An addition, replacement or deletion is running.
  bool isBusy() const { return busy_; }

  // The "title" argument, else the category's label; empty when not found.
  QString title() const;
  long long jobId() const { return jobId_; }
  const QString& category() const { return category_; }
  std::optional<int> maxPhotos() const { return maxPhotos_; }
  bool highRes() const { return highRes_; }
  bool allowImport() const { return allowImport_; }
  // "photos/<jobId>/job/<category>".
  QString folder() const;

  // The bucket's photos, oldest first.
  const QList<JobPhoto>& photos() const { return photos_; }
  // A limit is given and the bucket holds at least that many photos.
  bool atCap() const;
  // At the limit, and the limit is 1: the button replaces.
  bool replaceMode() const;
  // Limit minus the photos held (may be 0 or less); none without a limit.
  std::optional<int> remainingRoom() const;
  PrimaryButton primaryButton() const;
  ViewerPages viewerPages(int position) const;

  // Reads the bucket. A failure goes to the crash log; when the photos were
  // never read it also becomes loadError().
  QCoro::Task<> load();
  // Clears a failed first load and reads again.
  QCoro::Task<> retry();

  // screen: the screen that asks (the file dialog's owner; the intake stops
  // quietly when it is gone before files are stored).
  QCoro::Task<> addPhotos(QObject* screen);
  // Replace mode only.
  QCoro::Task<> replacePhoto(QObject* screen);
  // Deletes the photo (row, then file) and drops it from the list. The
  // screen asks first.
  QCoro::Task<> deletePhoto(qint64 photoId);

 Q_SIGNALS:
  void changed();
  // A write that was not stored ("Couldn't save — …"); the bucket shows what
  // is stored and the detail went to the console and the crash log.
  void notice(const QString& text);

 private:
  void readArguments(const QVariant& arguments);
  void setBusy(bool busy);
  // After a failed change: the list as the database now holds it.
  void resync();

  AppDatabase& database_;
  PhotoStorageService& storage_;
  bool found_ = false;
  bool loading_ = true;
  bool loaded_ = false;
  bool busy_ = false;
  std::optional<QString> loadError_;
  long long jobId_ = 0;
  QString category_;
  std::optional<QString> title_;
  std::optional<int> maxPhotos_;
  bool highRes_ = false;
  bool allowImport_ = false;
  QList<JobPhoto> photos_;
};

}  // namespace tw
