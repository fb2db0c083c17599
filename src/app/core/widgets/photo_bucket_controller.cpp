#include "core/widgets/photo_bucket_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/photos/job_photos_repository.h"
#include "core/photos/photo_acquisition.h"
#include "core/photos/photo_route_arguments.h"
#include "core/storage/photo_storage_service.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <functional>

namespace tw {
namespace {

// Clears the busy flag when the operation ends, however it ends, unless the
// controller is gone by then.
class BusyScope {
 public:
  explicit BusyScope(QPointer<PhotoBucketController> owner, std::function<void(bool)> set)
      : owner_(std::move(owner)), set_(std::move(set)) {
    set_(true);
  }
  ~BusyScope() {
    if (owner_) set_(false);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  QPointer<PhotoBucketController> owner_;
  std::function<void(bool)> set_;
};

struct Recorded {
  QList<JobPhoto> photos;
  std::exception_ptr failure;
};

// Records the stored files in order. When an insert fails, that file and
// every later one are deleted (they would have no row) and the failure is
// handed back with the photos recorded before it.
QCoro::Task<Recorded> recordStored(JobPhotosRepository repository, PhotoStorageService* storage, long long jobId,
                                   QString category, QStringList paths) {
  Recorded result;
  qsizetype next = 0;
  for (; next < paths.size(); ++next) {
    try {
      result.photos << repository.insertPhoto(jobId, category, paths[next]);
    } catch (...) {
      result.failure = std::current_exception();
      break;
    }
  }
  for (qsizetype i = next; i < paths.size(); ++i) {
    try {
      co_await storage->deleteFile(paths[i]);
    } catch (...) {
      ErrorHooks::reportZoneError(std::current_exception(), captureStack());
    }
  }
  co_return result;
}

// A write of the bucket that was not stored: to the console and the crash
// log, and the notice to the screen when it is still there.
void writeFailed(const QPointer<PhotoBucketController>& controller, std::exception_ptr error) {
  logWriteFailure(QStringLiteral("[JobPhotosRepository]"), error);
  ErrorHooks::reportZoneError(error, captureStack());
  if (controller) Q_EMIT controller->notice(userMessageForWriteFailure(error));
}

// A pick that could not be stored (a full disk, one of the program's own
// files): nothing of it was kept; the reason to the console and the screen.
void intakeFailed(const QPointer<PhotoBucketController>& controller, std::exception_ptr error) {
  logWriteFailure(QStringLiteral("[JobPhotosRepository]"), error);
  if (controller) Q_EMIT controller->notice(PhotoAcquisition::failureNotice(error));
}

}  // namespace

PhotoBucketController::PhotoBucketController(const QVariant& arguments, AppDatabase& database,
                                             PhotoStorageService& storage, QObject* parent)
    : QObject(parent), database_(database), storage_(storage) {
  readArguments(arguments);
}

PhotoBucketController::PhotoBucketController(const QVariant& arguments, QObject* parent)
    : PhotoBucketController(arguments, AppDatabase::instance(), PhotoStorageService::instance(), parent) {}

void PhotoBucketController::readArguments(const QVariant& arguments) {
  const int type = arguments.typeId();
  if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash) {
    loading_ = false;
    return;
  }
  const QVariantMap map = arguments.toMap();
  const std::optional<long long> jobId = integerArgument(map, QStringLiteral("jobId"));
  const std::optional<QString> category = textArgument(map, QStringLiteral("category"));
  if (!jobId || !category) {
    loading_ = false;
    return;
  }
  try {
    title_ = optionalTextArgument(map, QStringLiteral("title"));
    if (const std::optional<long long> limit = optionalIntegerArgument(map, QStringLiteral("maxPhotos"))) {
      maxPhotos_ = static_cast<int>(std::clamp<long long>(*limit, INT_MIN, INT_MAX));
    }
    highRes_ = optionalFlagArgument(map, QStringLiteral("highRes")).value_or(false);
    allowImport_ = optionalFlagArgument(map, QStringLiteral("allowImport")).value_or(false);
  } catch (...) {
    // A caller's mistake: recorded like any uncaught error, and the page
    // shows the bucket as not found rather than a half-read one.
    ErrorHooks::reportZoneError(std::current_exception(), captureStack());
    title_.reset();
    maxPhotos_.reset();
    loading_ = false;
    return;
  }
  jobId_ = *jobId;
  category_ = *category;
  found_ = true;
}

QString PhotoBucketController::title() const {
  if (!found_) return QString();
  return title_ ? *title_ : JobPhotoCategory::labelFor(category_);
}

QString PhotoBucketController::folder() const { return JobPhotoCategory::folderFor(jobId_, category_); }

bool PhotoBucketController::atCap() const { return maxPhotos_ && photos_.size() >= *maxPhotos_; }

bool PhotoBucketController::replaceMode() const { return atCap() && *maxPhotos_ == 1; }

std::optional<int> PhotoBucketController::remainingRoom() const {
  if (!maxPhotos_) return std::nullopt;
  return *maxPhotos_ - static_cast<int>(photos_.size());
}

PhotoBucketController::PrimaryButton PhotoBucketController::primaryButton() const {
  if (replaceMode()) {
    return {true, !busy_, QStringLiteral("Replace Photo"), QStringLiteral("cameraswitch")};
  }
  return {false, !atCap() && !busy_, QStringLiteral("Add Photo"), QStringLiteral("add_a_photo_outlined")};
}

PhotoBucketController::ViewerPages PhotoBucketController::viewerPages(int position) const {
  ViewerPages pages;
  for (const JobPhoto& photo : photos_) {
    pages.paths << photo.filepath;
    pages.captions << photo.caption;
  }
  pages.initialIndex = position;
  return pages;
}

void PhotoBucketController::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT changed();
}

QCoro::Task<> PhotoBucketController::load() {
  if (!found_) co_return;
  try {
    JobPhotosRepository repository(database_, storage_);
    photos_ = repository.photosForBucket(jobId_, category_);
    loaded_ = true;
    loadError_.reset();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    ErrorHooks::reportZoneError(error, captureStack());
    if (!loaded_) loadError_ = describeException(error);
  }
  loading_ = false;
  Q_EMIT changed();
}

QCoro::Task<> PhotoBucketController::retry() {
  loading_ = true;
  loadError_.reset();
  Q_EMIT changed();
  co_await load();
}

void PhotoBucketController::resync() {
  try {
    photos_ = JobPhotosRepository(database_, storage_).photosForBucket(jobId_, category_);
  } catch (...) {
    // The failure being handed on is the one to report.
  }
  Q_EMIT changed();
}

QCoro::Task<> PhotoBucketController::addPhotos(QObject* screen) {
  if (!found_ || busy_ || loading_ || atCap()) co_return;
  QPointer<PhotoBucketController> self(this);
  const long long jobId = jobId_;
  const QString category = category_;
  const QString folder = this->folder();
  PhotoStorageService* storage = &storage_;
  JobPhotosRepository repository(database_, storage_);
  BusyScope busy(self, [this](bool on) { setBusy(on); });

  const std::optional<int> room = remainingRoom();
  QStringList stored;
  try {
    stored = co_await PhotoAcquisition::acquireForAdd(screen, allowImport_, highRes_, room, folder);
  } catch (...) {
    intakeFailed(self, std::current_exception());
    co_return;
  }
  if (stored.isEmpty()) co_return;
  // From here on the picks are files in the bucket's folder: they are
  // recorded whether or not the screen is still there.
  Recorded recorded = co_await recordStored(repository, storage, jobId, category, stored);
  if (self) {
    photos_ += recorded.photos;
    if (recorded.failure) resync();
    Q_EMIT changed();
  }
  if (recorded.failure) writeFailed(self, recorded.failure);
}

QCoro::Task<> PhotoBucketController::replacePhoto(QObject* screen) {
  if (!found_ || busy_ || loading_ || !replaceMode()) co_return;
  QPointer<PhotoBucketController> self(this);
  const long long jobId = jobId_;
  const QString category = category_;
  const QString folder = this->folder();
  const QList<JobPhoto> old = photos_;
  PhotoStorageService* storage = &storage_;
  JobPhotosRepository repository(database_, storage_);
  BusyScope busy(self, [this](bool on) { setBusy(on); });

  std::optional<QString> stored;
  try {
    stored = co_await PhotoAcquisition::acquireForReplace(screen, allowImport_, highRes_, folder);
  } catch (...) {
    intakeFailed(self, std::current_exception());
    co_return;
  }
  if (!stored) co_return;

  // The new photo is recorded first: should that fail, the old photo stays
  // and the new file goes, so the bucket never ends up empty.
  JobPhoto fresh;
  std::exception_ptr failure;
  try {
    fresh = repository.insertPhoto(jobId, category, *stored);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    try {
      co_await storage->deleteFile(*stored);
    } catch (...) {
      ErrorHooks::reportZoneError(std::current_exception(), captureStack());
    }
    writeFailed(self, failure);
    co_return;
  }

  try {
    for (const JobPhoto& photo : old) co_await repository.deletePhoto(photo);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    photos_ = {fresh};
    if (failure) resync();
    Q_EMIT changed();
  }
  if (failure) writeFailed(self, failure);
}

QCoro::Task<> PhotoBucketController::deletePhoto(qint64 photoId) {
  auto found = std::find_if(photos_.cbegin(), photos_.cend(), [photoId](const JobPhoto& p) { return p.id == photoId; });
  if (found == photos_.cend()) co_return;
  const JobPhoto photo = *found;
  QPointer<PhotoBucketController> self(this);
  JobPhotosRepository repository(database_, storage_);
  std::exception_ptr failure;
  try {
    co_await repository.deletePhoto(photo);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    photos_.removeIf([photoId](const JobPhoto& p) { return p.id == photoId; });
    if (failure) resync();
    Q_EMIT changed();
  }
  if (failure) writeFailed(self, failure);
}

}  // namespace tw
