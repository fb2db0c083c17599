#pragma once
// The state of a steel coil job's card without its widgets: the job as last
// stored, its coil and photo counts and its particulars; where the card's
// actions lead; the capture buckets; the limits and summary of a bulk label
// import; completing and reactivating.
//
// Database failures are not caught here: they leave the state as it was and
// reach the caller, whose guarded task takes them to the crash log.

#include "core/vessel_particulars/vessel_details.h"
#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/screens/coil_list_controller.h"
#include "modules/steel_coil/v2/services/bulk_import_service.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace tw {
class AppDatabase;
class BatchProgressNotifier;
class PhotoStorageService;
}  // namespace tw

namespace tw::coil {

// One bucket the capture sheet offers: "hold_2" / "Hold 2" / its photos.
struct CaptureBucket {
  QString category;
  QString label;
  int photoCount = 0;
};

// What a picked number of label photos allows.
enum class ImportAllowance { nothing, tooMany, askFirst, go };

// A dialog's title and text.
struct DialogText {
  QString title;
  QString text;
};

class CoilJobCardController : public QObject {
  Q_OBJECT
 public:
  using SignedIn = std::function<bool()>;
  static constexpr int kQuestionAbove = 500;
  static constexpr int kImportLimit = 1000;

  CoilJobCardController(AppDatabase& database, PhotoStorageService& storage, BulkImportService& importer,
                        SignedIn signedIn, QObject* parent = nullptr);
  // The program's database, photo store, import service and sign-in.
  explicit CoilJobCardController(QObject* parent = nullptr);

  AppDatabase& database() const { return database_; }
  PhotoStorageService& storage() const { return storage_; }

  // Takes the route argument once: a Job while none is held is kept (true);
  // anything else ends the loading state with no job ("Job not found").
  bool takeArgument(const QVariant& argument);

  // Reads the job, then its coil count, photo counts and particulars, and
  // shows them all at once. A job no longer stored keeps the one held.
  QCoro::Task<> load();

  const std::optional<Job>& job() const { return job_; }
  bool isLoading() const { return loading_; }
  bool isCompleted() const { return job_ && job_->status == JobStatus::completed; }
  int coilCount() const { return coilCount_; }
  // Every bucket's photos but the particulars bucket's.
  int photoCount() const { return photoCount_; }
  const std::optional<VesselDetails>& particulars() const { return particulars_; }
  // True when a particulars record holds at least one particular.
  bool hasParticulars() const;
  // Vessel and port, each when not blank, joined by " - ".
  QString subtitle() const;

  // "/login" while signed out, else the job's coil list or entry routes.
  std::optional<CoilRoutePush> signInRequired() const;
  std::optional<CoilRoutePush> addCoilTarget() const;
  std::optional<CoilRoutePush> coilListTarget() const;
  std::optional<CoilRoutePush> photosTarget() const;
  std::optional<CoilRoutePush> particularsTarget() const;

  // Holds 1..hold count, then "general", with their photo counts read now.
  QList<CaptureBucket> captureBuckets() const;
  // "1 photo", "0 photos".
  static QString photoCountText(int count);
  // Where the camera stores the shots of a bucket: "photos/<job>/job/<category>".
  QString captureFolder(const QString& category) const;
  // Records the stored shots in the bucket and loads again when there were any.
  QCoro::Task<> addCapturedPhotos(QString category, QStringList paths);

  static ImportAllowance importAllowance(int pickedCount);
  static DialogText tooManyPhotos(int pickedCount);
  static DialogText askBeforeImport(int pickedCount);
  // Imports the picked images as new coils of the job.
  QCoro::Task<BulkImportResult> importLabels(BatchProgressNotifier& progress, QStringList paths);
  static DialogText importSummary(const BulkImportResult& result);

  // The completion question for the held job.
  DialogText completeQuestion() const;
  // Marks the job completed (the card then closes); none when stored, else
  // the notice ("Couldn't save — …"), the detail logged.
  std::optional<QString> complete();
  // Marks the job active again and loads; gives the notice: "Job
  // reactivated", or why it could not be stored.
  QCoro::Task<QString> reactivate();

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  PhotoStorageService& storage_;
  BulkImportService& importer_;
  SignedIn signedIn_;
  std::optional<Job> job_;
  int coilCount_ = 0;
  int photoCount_ = 0;
  std::optional<VesselDetails> particulars_;
  bool loading_ = true;
};

}  // namespace tw::coil
