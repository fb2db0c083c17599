#pragma once
// The hold condition job card's state without widgets: the job as last read,
// its areas, particulars, recommendation count and vessel photo count; the
// texts of its summary and cards, the arguments of the screens it opens, and
// adding, deleting, completing and reactivating.

#include "core/auth/sign_in_gate.h"
#include "core/utils/clock.h"
#include "core/vessel_particulars/vessel_details.h"
#include "modules/hold_condition/models/hc_area.h"
#include "modules/hold_condition/models/hc_job.h"
#include "modules/hold_condition/report/hc_report_assembly.h"
#include "modules/hold_condition/widgets/hc_edit_job_controller.h"
#include "shared/jobs/report_export_controller.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
class JobIdentity;
class PhotoStorageService;

// What the report export goes through; null members mean the program's own.
struct HcReportTools : ReportExportTools {
  HcReportServices assembly;
};

class HcJobCardController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kHoldNumberCeiling = 20;

  HcJobCardController(AppDatabase& database, PhotoStorageService& storage, JobIdentity& identity,
                      CrashLogger& crashLogger, SignedInCheck signedIn, std::shared_ptr<Clock> clock = nullptr,
                      QObject* parent = nullptr);
  // The program's services.
  explicit HcJobCardController(QObject* parent = nullptr);

  // Takes the route argument once: an HcJob while none is held. True when
  // taken (the screen then loads).
  bool takeArgument(const QVariant& argument);

  // Reads the job (a missing row keeps the one held), its areas,
  // recommendation count, photo counts and particulars, then shows them at
  // once. A failure is recorded in the crash log; before the first load
  // completed it also becomes loadError().
  void load();

  const std::optional<HcJob>& job() const { return job_; }
  const std::vector<HcArea>& areas() const { return areas_; }
  const std::optional<VesselDetails>& particulars() const { return particulars_; }
  int recommendationCount() const { return recommendations_; }
  int vesselPhotoCount() const { return vesselPhotos_; }
  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }

  // The job's name, or "Job" without one.
  QString title() const;
  // The vessel when it is not empty.
  QString vesselLine() const;
  bool isCompleted() const;
  // "Edit Job" shows: a job that is not completed.
  bool canEdit() const { return job_ && !isCompleted(); }
  QString portText() const;
  QString dateText() const;
  // "Off-Hire survey - 5 holds".
  QString purposeLine() const;
  // "0 photos", "1 photo".
  QString vesselPhotosText() const;
  // The particulars card shows instead of the tile: a row with at least one
  // particular set.
  bool showsParticularsCard() const;
  QString areasHeading() const;  // "Inspection Areas (n)"
  static QString areaSubtitle(const HcArea& area);
  static QString deleteAreaQuestion(const HcArea& area);

  // The hold number dialog: where it starts and how far plus goes.
  int firstFreeHoldNumber() const;
  int holdNumberCeiling() const;
  int holdNumberStart() const;

  bool isSignedIn() const { return signedIn_(); }
  QVariantMap vesselPhotosArguments() const;
  QVariantMap particularsArguments() const;
  HcEditJobController* makeEditController() const;

  // Each returns the notice to show on failure (recorded in the crash log),
  // none on success; every change reloads.
  std::optional<QString> addArea(HcAreaType type, std::optional<long long> holdNumber);
  // Drops the card at once; a failure reloads, so the area comes back.
  QCoro::Task<std::optional<QString>> deleteArea(long long areaId);
  std::optional<QString> complete();
  std::optional<QString> reactivate();

  void setReportTools(HcReportTools tools) { reportTools_ = tools; }
  const HcReportTools& reportTools() const { return reportTools_; }
  // "Add a vessel name to the job before exporting." for a job without one.
  std::optional<QString> exportRefusal() const;
  // True when the job holds as many saved hold condition reports as it may keep.
  bool reportCapReached();
  // Assembles and saves the report, reporting each step; the saved file's
  // path and the photos it left out. Failures reach the caller.
  QCoro::Task<ReportResult> buildReport(std::function<void(const QString&)> onStatus);
  // Set from the first click on "Export Report" until that export ends.
  bool isExporting() const { return exporting_; }
  void setExporting(bool exporting) { exporting_ = exporting; }

 Q_SIGNALS:
  void changed();

 private:
  QString record(const QString& what, std::exception_ptr error);
  // record for a write; gives the reason in the surveyor's words.
  QString recordWrite(const QString& what, std::exception_ptr error);
  std::optional<QString> setStatus(HcJobStatus status, const QString& what);

  AppDatabase& database_;
  PhotoStorageService& storage_;
  JobIdentity& identity_;
  CrashLogger& crashLogger_;
  SignedInCheck signedIn_;
  std::shared_ptr<Clock> clock_;
  std::optional<HcJob> job_;
  std::vector<HcArea> areas_;
  std::optional<VesselDetails> particulars_;
  int recommendations_ = 0;
  int vesselPhotos_ = 0;
  bool loading_ = true;
  QString loadError_;
  HcReportTools reportTools_;
  bool exporting_ = false;
};

}  // namespace tw
