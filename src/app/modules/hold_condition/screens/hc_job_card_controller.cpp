/*
 * Holds one job with its areas, particulars and counts in memory and turns them into texts and
 * route arguments for the card. takeArgument() has to supply the job first; without one, load()
 * and the methods that change data do nothing. Changes go through repositories built for the call,
 * and after adding or deleting an area or reactivating the job, load() reads the whole state again
 * and emits changed(). complete() writes the status without reloading. Failures of loads and
 * changes are caught here, recorded and given back as text, while those of the report methods pass
 * to the caller.
 */
#include "modules/hold_condition/screens/hc_job_card_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/export/engine/report_engine.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/photos/job_photos_repository.h"
#include "core/storage/photo_storage_service.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "modules/hold_condition/repository/hc_recommendation_repository.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tw {

HcJobCardController::HcJobCardController(AppDatabase& database, PhotoStorageService& storage, JobIdentity& identity,
                                         CrashLogger& crashLogger, SignedInCheck signedIn, std::shared_ptr<Clock> clock,
                                         QObject* parent)
    : QObject(parent),
      database_(database),
      storage_(storage),
      identity_(identity),
      crashLogger_(crashLogger),
      signedIn_(std::move(signedIn)),
      clock_(std::move(clock)) {}

HcJobCardController::HcJobCardController(QObject* parent)
    : HcJobCardController(AppDatabase::instance(), PhotoStorageService::instance(), JobIdentity::shared(),
                          CrashLogger::instance(), programSignedInCheck(), nullptr, parent) {}

bool HcJobCardController::takeArgument(const QVariant& argument) {
  // The type must be exactly HcJob, with no conversion tried. A job already held is never replaced
  // this way, so a second push cannot switch the card to another job.
  if (job_ || argument.metaType() != QMetaType::fromType<HcJob>()) return false;
  job_ = argument.value<HcJob>();
  // Lets the screen show the job's name in its title while the rest is still being read.
  Q_EMIT changed();
  return true;
}

void HcJobCardController::load() {
  if (!job_) return;
  const long long jobId = job_->id;
  // All reads go into locals before a member is touched. If the third read throws, areas_ and the
  // counts still belong together from the load before, instead of being half new and half old.
  try {
    VesselDetailsRepository vesselDetails(database_);
    HcJobRepository jobs(database_, identity_, vesselDetails);
    std::optional<HcJob> job = jobs.jobById(jobId);
    std::vector<HcArea> areas = HcAreaRepository(database_, storage_).listAreasForJob(jobId);
    const int recommendations = HcRecommendationRepository(database_).countForJob(jobId);
    const auto photoCounts = JobPhotosRepository(database_, storage_).photoCountsByCategory(jobId);
    std::optional<VesselDetails> particulars = jobs.vesselDetailsForJob(jobId);
    // A row that is gone leaves the last known job in place, so job_ never becomes empty again
    // once it was set.
    if (job) job_ = std::move(job);
    areas_ = std::move(areas);
    recommendations_ = recommendations;
    // No entry for the category means no photos, hence the default of 0.
    vesselPhotos_ = photoCounts.value(QString::fromLatin1(hc::kVesselPhotoCategory), 0);
    particulars_ = std::move(particulars);
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    const QString message = record(QStringLiteral("load"), std::current_exception());
    // loading_ turns false only after a load that succeeded, so this holds for the first load and
    // its retries. A later failure is recorded, but the card keeps showing what it last read.
    if (loading_) loadError_ = message;
  }
  Q_EMIT changed();
}

QString HcJobCardController::title() const { return job_ ? job_->name : QStringLiteral("Job"); }

// A job without a vessel gives an empty text, which the screen takes as the sign to hide the row.
// portText() works the same way.
QString HcJobCardController::vesselLine() const { return job_ ? job_->vessel.value_or(QString()) : QString(); }

bool HcJobCardController::isCompleted() const { return job_ && job_->status == HcJobStatus::completed; }

QString HcJobCardController::portText() const { return job_ ? job_->port.value_or(QString()) : QString(); }

QString HcJobCardController::dateText() const { return job_ ? hc::dateText(job_->date) : QString(); }

// Only a count of exactly 1 takes the singular: 1 gives "1 hold", while 0 gives "0 holds".
QString HcJobCardController::purposeLine() const {
  if (!job_) return {};
  return QStringLiteral("%1 survey - %2 %3")
      .arg(job_->purpose.labelText())
      .arg(job_->holdCount)
      .arg(job_->holdCount == 1 ? QStringLiteral("hold") : QStringLiteral("holds"));
}

QString HcJobCardController::vesselPhotosText() const {
  return QString::number(vesselPhotos_) + (vesselPhotos_ == 1 ? QStringLiteral(" photo") : QStringLiteral(" photos"));
}

bool HcJobCardController::showsParticularsCard() const { return particulars_ && !particulars_->isEmpty(); }

QString HcJobCardController::areasHeading() const { return QStringLiteral("Inspection Areas (%1)").arg(areas_.size()); }

// Leaves out what is missing, separator included: grade and notes give "Grade: X - notes", notes
// alone give just the notes, and an area with neither gives an empty text.
QString HcJobCardController::areaSubtitle(const HcArea& area) {
  QStringList parts;
  if (area.overallGrade) parts << QStringLiteral("Grade: ") + area.overallGrade->labelText();
  if (const QString notes = area.notes.value_or(QString()); !notes.isEmpty()) parts << notes;
  return parts.join(QStringLiteral(" - "));
}

QString HcJobCardController::deleteAreaQuestion(const HcArea& area) {
  return QStringLiteral("Delete ") + area.displayLabel() + QStringLiteral("?");
}

// Finds the lowest number from 1 up that no hold area uses. Holds 1, 2 and 4 give 3, and no holds
// give 1. Other area types and holds without a number do not count.
int HcJobCardController::firstFreeHoldNumber() const {
  QSet<long long> used;
  for (const HcArea& area : areas_)
    if (area.areaType == HcAreaType::hold && area.areaNumber) used.insert(*area.areaNumber);
  int number = 1;
  while (used.contains(number)) ++number;
  return number;
}

// The limit is 20 unless the job has more holds: 5 holds give 20, 25 holds give 25.
int HcJobCardController::holdNumberCeiling() const {
  return job_ && job_->holdCount > kHoldNumberCeiling ? job_->holdCount : kHoldNumberCeiling;
}

// Keeps the start within the dialog's range. With holds 1 to 20 taken and a limit of 20, the first
// free number is 21 and the dialog starts at 20, a number already in use.
int HcJobCardController::holdNumberStart() const { return std::min(firstFreeHoldNumber(), holdNumberCeiling()); }

// Names the same category that load() counts, so the number on the tile matches the photos of the
// screen it opens.
QVariantMap HcJobCardController::vesselPhotosArguments() const {
  if (!job_) return {};
  return {{QStringLiteral("jobId"), job_->id},
          {QStringLiteral("category"), QString::fromLatin1(hc::kVesselPhotoCategory)},
          {QStringLiteral("title"), QStringLiteral("Vessel Photos")}};
}

QVariantMap HcJobCardController::particularsArguments() const {
  if (!job_) return {};
  return {{QStringLiteral("jobId"), job_->id},
          {QStringLiteral("category"), QString::fromLatin1(hc::kParticularsPhotoCategory)}};
}

// Needs a held job, as job_ is dereferenced unchecked. The save function captures the database and
// identity rather than this controller, and builds its repositories anew for each save. No parent
// is given to the new object here.
HcEditJobController* HcJobCardController::makeEditController() const {
  AppDatabase* database = &database_;
  JobIdentity* identity = &identity_;
  return new HcEditJobController(
      *job_,
      [database, identity](long long jobId, const HcJobValues& values) {
        VesselDetailsRepository vesselDetails(*database);
        HcJobRepository(*database, *identity, vesselDetails).updateJob(jobId, values);
      },
      clock_, crashLogger_);
}

std::optional<QString> HcJobCardController::addArea(HcAreaType type, std::optional<long long> holdNumber) {
  if (!job_) return std::nullopt;
  try {
    // A number is stored for holds alone; one passed along with another type is dropped.
    HcAreaRepository(database_, storage_)
        .createArea(job_->id, type, type == HcAreaType::hold ? holdNumber : std::nullopt);
  } catch (...) {
    return QStringLiteral("Could not add area: ") + recordWrite(QStringLiteral("add area"), std::current_exception());
  }
  load();
  return std::nullopt;
}

QCoro::Task<std::optional<QString>> HcJobCardController::deleteArea(long long areaId) {
  if (!job_) co_return std::nullopt;
  QPointer<HcJobCardController> self(this);
  const long long jobId = job_->id;
  // The area leaves the list before the delete starts, so its card disappears at once. The load()
  // at the end puts it back if the delete failed.
  areas_.erase(std::remove_if(areas_.begin(), areas_.end(), [areaId](const HcArea& area) { return area.id == areaId; }),
               areas_.end());
  Q_EMIT changed();
  HcAreaRepository areas(database_, storage_);
  std::exception_ptr error;
  try {
    co_await areas.deleteArea(areaId, jobId);
  } catch (...) {
    // The error is only kept here. Recording it uses members, and those may be used only after the
    // check below that the controller still exists.
    error = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  std::optional<QString> failure;
  if (error) failure = QStringLiteral("Could not delete area: ") + recordWrite(QStringLiteral("delete area"), error);
  load();
  co_return failure;
}

// Shared by complete() and reactivate(). The word in what goes into both the notice and the crash
// log: "complete" gives "Could not complete job: " followed by the reason.
std::optional<QString> HcJobCardController::setStatus(HcJobStatus status, const QString& what) {
  if (!job_) return std::nullopt;
  try {
    VesselDetailsRepository vesselDetails(database_);
    HcJobRepository(database_, identity_, vesselDetails).setStatus(job_->id, status);
  } catch (...) {
    return QStringLiteral("Could not %1 job: ").arg(what) + recordWrite(what, std::current_exception());
  }
  return std::nullopt;
}

std::optional<QString> HcJobCardController::complete() {
  return setStatus(HcJobStatus::completed, QStringLiteral("complete"));
}

std::optional<QString> HcJobCardController::reactivate() {
  auto failure = setStatus(HcJobStatus::active, QStringLiteral("reactivate"));
  if (!failure) load();
  return failure;
}

std::optional<QString> HcJobCardController::exportRefusal() const {
  // A name made of spaces counts as missing. Without a held job the same refusal is returned.
  if (job_ && !job_->vessel.value_or(QString()).trimmed().isEmpty()) return std::nullopt;
  return QStringLiteral("Add a vessel name to the job before exporting.");
}

bool HcJobCardController::reportCapReached() {
  return job_ && reportTools_.capReached(job_->id, QString::fromLatin1(hc::kReportModuleType));
}

// Needs a held job. The job and the tools are copied before the first wait, so a load() that
// replaces job_ meanwhile does not change the report being built. Both steps, assembling and
// generating, report through onStatus.
QCoro::Task<ReportResult> HcJobCardController::buildReport(std::function<void(const QString&)> onStatus) {
  const HcJob job = *job_;
  const HcReportTools tools = reportTools_;
  ReportEngine& engine = tools.engineInUse();
  ReportRequest request = co_await buildHoldConditionReportRequest(job, onStatus, tools.assembly);
  co_return co_await engine.generate(std::move(request), onStatus);
}

QString HcJobCardController::record(const QString& what, std::exception_ptr error) {
  crashLogger_.recordHandledException(error, captureStack(),
                                      QStringLiteral("Hold condition job card: ") + what + QStringLiteral(" failed"));
  return describeException(error);
}

// Records the error like a failed read and logs it as a write failure too. The text record()
// returns is dropped in favour of the write failure's own reason.
QString HcJobCardController::recordWrite(const QString& what, std::exception_ptr error) {
  record(what, error);
  logWriteFailure(QStringLiteral("[HoldCondition]"), error);
  return writeFailureReason(error);
}

}  // namespace tw
