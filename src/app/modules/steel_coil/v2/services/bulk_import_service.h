#pragma once
// Turns picked label photos into new coils of a job, one coil per image:
// each image is copied into the coil's photo folder, recorded as its label
// photo (a general photo in a barcode job), and the coil is left `pending`
// for a later label reading. Every image ends as a coil or as a counted
// failure; a failed image leaves neither a coil nor a copied file behind.
// Files that are no readable image are found first (checked off the
// interface thread, a few at a time) and refused: they make no coil, count as
// failed at once and are named in the result, so the coils of the others
// still take their numbers in the order picked.
//
// At most kMaxInFlight images are worked on at once, taken in the order
// picked. Progress is published as a whole new record on the caller's
// notifier after every image; a cancel request set on it stops new images
// from starting while those in flight finish.

#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tw {
class AppDatabase;
class BatchProgressNotifier;
class PhotoStorageService;
}  // namespace tw

namespace tw::coil {

struct BulkImportResult {
  int total = 0;  // the batch's total as the caller set it
  int succeeded = 0;
  int failed = 0;          // refused images included
  bool cancelled = false;  // cancellation had been requested when the import ended
  // The images refused as no readable image (a text file, a damaged JPEG),
  // in the order picked; each is also counted in failed.
  QStringList refused;

  friend bool operator==(const BulkImportResult&, const BulkImportResult&) = default;
};

class BulkImportService {
 public:
  static constexpr int kMaxInFlight = 3;

  // Copies a picked image into a folder of the documents folder: the stored
  // relative path, or none when no file is at the source path.
  using CopyStep = std::function<QCoro::Task<std::optional<QString>>(QString sourcePath, QString folder)>;

  // copy: by default the photo store's copyFile.
  BulkImportService(AppDatabase& database, PhotoStorageService& storage, CopyStep copy = {});
  BulkImportService();  // the application database and the shared photo store

  static BulkImportService& instance();

  // Imports the images (absolute paths, in the order picked) into the job.
  // progress starts as BatchProgress::start(imagePaths.size()) and, like the
  // service, must outlive the call. Never throws for a failing image.
  QCoro::Task<BulkImportResult> importImages(Job job, BatchProgressNotifier& progress, QStringList imagePaths);

 private:
  struct Run;
  QCoro::Task<> worker(Run& run);
  // True when the image became a pending coil with its photo.
  QCoro::Task<bool> importOne(const Job& job, QString imagePath);

  AppDatabase& database_;
  CoilRepository coils_;
  PhotoStorageService& storage_;
  CopyStep copy_;
};

}  // namespace tw::coil
