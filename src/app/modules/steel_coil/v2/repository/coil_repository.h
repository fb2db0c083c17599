#pragma once
// The only reader and writer of `coils` and `coil_photos`: creates coils with
// their running number, finds duplicate barcodes within a job, lists coils for
// the list screen and the report, writes what the entry screens and the label
// reader produce, renumbers after a reorder, and keeps coil photos and their
// files in step.
//
// Database work is synchronous (one connection on the user-interface thread);
// the operations that also delete files are tasks. Every operation first takes
// the open database and fails with "AppDatabase.initialize() has not been
// called." before it is open. Writes do not check that the row exists.
//
// Texts are normalised on write: trimmed, and a blank text stored as NULL.

#include "modules/steel_coil/v2/models/coil.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tw {
class AppDatabase;
class PhotoStorageService;
}  // namespace tw

namespace tw::coil {

// Everything updateCoilFields writes. Every field is written every time (an
// omitted one as NULL), except the capture status, which is kept when none
// is given.
struct CoilFields {
  std::optional<QString> barcode;
  std::optional<CaptureStatus> captureStatus;
  QList<SelectedIssue> issues;
  std::optional<QString> notes;
  std::optional<ProductType> productType;
  std::optional<QString> productTypeOther;  // kept only with the type `other`
  SilverNitrateResult silverNitrateTest = SilverNitrateResult::notTested;
  std::optional<double> netMassKg;
  std::optional<double> grossMassKg;
  std::optional<QString> manufacturer;
  std::optional<QString> specification;
  std::optional<QString> sizeMm;
  std::optional<QString> coatingCode;
  std::optional<QString> heatNumber;
};

class CoilRepository {
 public:
  CoilRepository(AppDatabase& database, PhotoStorageService& storage);
  explicit CoilRepository(AppDatabase& database);  // the shared photo store
  CoilRepository();                                // AppDatabase::instance()

  // Every coil of the job with its number of photos, highest number first.
  QList<std::pair<Coil, int>> listCoilsForJob(long long jobId);

  // A new coil numbered one above the job's highest number (gaps are never
  // filled), read and inserted in one transaction. Barcode and other-text are
  // normalised; the other-text is kept only with the type `other`.
  Coil createCoil(long long jobId, const std::optional<QString>& barcode = std::nullopt,
                  std::optional<ProductType> productType = std::nullopt,
                  const std::optional<QString>& productTypeOther = std::nullopt);

  // The job's first coil (lowest number) whose stored barcode matches the
  // given one with blanks around either ignored and letter case folded; the
  // excluded coil never matches. A blank barcode runs no query.
  std::optional<Coil> findByBarcodeInJob(const QString& barcode, long long jobId,
                                         std::optional<long long> excludeCoilId = std::nullopt);
  // Every such coil, lowest number first; empty for a blank barcode.
  QList<Coil> findCoilsByBarcode(const QString& barcode, long long excludeCoilId, long long jobId);

  std::optional<Coil> getCoilById(long long id);

  // The job's coils with issues or a positive silver nitrate test, lowest
  // number first.
  QList<Coil> listReportableCoilsForJob(long long jobId);

  // Numbers the given coils 1..n in list order, in one transaction with one
  // time stamp; ids of other jobs are left alone. An empty list does nothing.
  void reorderCoils(long long jobId, const QList<long long>& coilIds);

  // Overwrites the coil's data columns in one statement and logs the capture
  // status it writes.
  void updateCoilFields(long long coilId, const CoilFields& fields);
  void updateCaptureStatus(long long coilId, CaptureStatus status);

  // Oldest first; photos of one instant in insertion order.
  QList<CoilPhoto> listPhotosForCoil(long long coilId);
  // Records a stored file (its path relative to the documents folder).
  CoilPhoto addPhoto(long long coilId, const QString& filepath, CoilPhotoType type);
  // Deletes the row, then the file.
  QCoro::Task<> deletePhoto(CoilPhoto photo);
  // Reads the coil's photo paths, deletes the coil (its photo rows go by
  // cascade), then deletes the files one by one; the coil's folder stays. A
  // file failure reaches the caller after the row is gone.
  QCoro::Task<> deleteCoil(long long coilId);

 private:
  AppDatabase& database_;
  PhotoStorageService& storage_;
};

}  // namespace tw::coil
