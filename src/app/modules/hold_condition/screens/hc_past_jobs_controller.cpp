/*
 * Lists completed hold condition jobs and shows one of them in detail, keeping plain state that a
 * view reads back after each changed() signal. The list side reads jobs and area counts together,
 * and a delete drops the row first, awaits the database and then reloads. The detail side needs
 * takeArgument() before load(), since the count and the reactivation both work on the job taken
 * there. Repositories are built on the spot for each operation over the shared database. Failures
 * are caught here, logged, and turned into an error text or a notice for the caller.
 */
#include "modules/hold_condition/screens/hc_past_jobs_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace tw {
namespace {

// "07 Mar 2026" in the program's locale.
QString detailDate(const QDate& date) {
  // The fixed locale keeps the month abbreviation English whatever the system language is.
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd MMM yyyy"));
}

}  // namespace

// The three services are kept as references, so they must outlive the controller.
HcPastJobsController::HcPastJobsController(AppDatabase& database, JobIdentity& identity, CrashLogger& crashLogger,
                                           QObject* parent)
    : QObject(parent), database_(database), identity_(identity), crashLogger_(crashLogger) {}

HcPastJobsController::HcPastJobsController(QObject* parent)
    : HcPastJobsController(AppDatabase::instance(), JobIdentity::shared(), CrashLogger::instance(), parent) {}

void HcPastJobsController::load() {
  try {
    VesselDetailsRepository vesselDetails(database_);
    HcJobRepository repository(database_, identity_, vesselDetails);
    std::vector<HcJob> jobs = repository.listCompletedJobs();
    std::vector<long long> ids;
    for (const HcJob& job : jobs) ids.push_back(job.id);
    // Both reads finish before either member is assigned. If the count query throws, the old jobs_
    // and the old counts stay together as a matching pair.
    areaCounts_ = repository.areaCountsForJobs(ids);
    jobs_ = std::move(jobs);
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    crashLogger_.recordHandledException(failure, captureStack(),
                                        QStringLiteral("Hold condition past jobs: load failed"));
    // loading_ is left alone here, so after a failed first load isLoading() is still true and
    // loadError() is what tells the two states apart.
    loadError_ = describeException(failure);
  }
  Q_EMIT changed();
}

QString HcPastJobsController::jobSubtitle(const HcJob& job) {
  QStringList parts;
  // A missing or empty vessel adds no part, so no stray separator appears: a job with neither
  // vessel nor completion stamp gives just the purpose label.
  if (job.vessel && !job.vessel->isEmpty()) parts << *job.vessel;
  parts << job.purpose.labelText();
  // The same local day as the detail shows.
  if (job.completedAt) parts << QStringLiteral("Completed ") + hc::dateText(hc::localDate(*job.completedAt));
  return parts.join(QStringLiteral(" - "));
}

QCoro::Task<std::optional<QString>> HcPastJobsController::deleteJob(long long jobId) {
  // The controller can be destroyed while the delete is awaited; this pointer then turns null.
  QPointer<HcPastJobsController> self(this);
  // Runs before the first suspension, so the row is gone from jobs() as soon as the call is made.
  jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [jobId](const HcJob& job) { return job.id == jobId; }),
              jobs_.end());
  Q_EMIT changed();
  VesselDetailsRepository vesselDetails(database_);
  HcJobRepository repository(database_, identity_, vesselDetails);
  // Holds the error until self has been checked, because logging it goes through a member.
  std::exception_ptr failure;
  try {
    co_await repository.deleteJob(jobId);
  } catch (...) {
    failure = std::current_exception();
  }
  // From here on members are used, so a destroyed controller has to stop. The caller gets the same
  // empty result as on success.
  if (!self) co_return std::nullopt;
  std::optional<QString> notice;
  if (failure) {
    crashLogger_.recordHandledException(failure, captureStack(),
                                        QStringLiteral("Hold condition past jobs: delete failed"));
    logWriteFailure(QStringLiteral("[HoldCondition]"), failure);
    notice = QStringLiteral("Could not delete job: ") + writeFailureReason(failure);
  }
  // Reloads after success and failure alike. After a failed delete this is what brings the row
  // back, and if this read fails too, the list stays without it.
  load();
  co_return notice;
}

HcPastJobDetailController::HcPastJobDetailController(AppDatabase& database, JobIdentity& identity,
                                                     CrashLogger& crashLogger, QObject* parent)
    : QObject(parent), database_(database), identity_(identity), crashLogger_(crashLogger) {}

HcPastJobDetailController::HcPastJobDetailController(QObject* parent)
    : HcPastJobDetailController(AppDatabase::instance(), JobIdentity::shared(), CrashLogger::instance(), parent) {}

bool HcPastJobDetailController::takeArgument(const QVariant& argument) {
  if (taken_) return false;
  // Set before the type check, so a wrong argument uses up the single attempt as well. A later
  // call returns false even when a job is already held, so false alone does not mean there is no
  // job.
  taken_ = true;
  // Compares the exact type without conversion, so an empty QVariant is turned down too.
  if (argument.metaType() != QMetaType::fromType<HcJob>()) {
    loading_ = false;
    Q_EMIT changed();
    return false;
  }
  job_ = argument.value<HcJob>();
  return true;
}

void HcPastJobDetailController::load() {
  // Without a job nothing is read and no signal is sent; takeArgument() has already ended the
  // loading.
  if (!job_) return;
  try {
    areaCount_ = static_cast<int>(HcAreaRepository(database_).listAreasForJob(job_->id).size());
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    crashLogger_.recordHandledException(failure, captureStack(),
                                        QStringLiteral("Hold condition past job: load failed"));
    loadError_ = describeException(failure);
  }
  Q_EMIT changed();
}

QString HcPastJobDetailController::title() const {
  if (!job_) return QStringLiteral("Past Job");
  const QString vessel = job_->vessel.value_or(QString());
  // A missing vessel was turned into an empty string above, so both cases fall back to the job's
  // name.
  return vessel.isEmpty() ? job_->name : vessel;
}

// Gives no rows without a job, six for a job without a completion stamp and seven with one. The
// area text follows the count: 0 gives "0 areas", 1 gives "1 area". Until load() has succeeded the
// count is 0.
QList<QPair<QString, QString>> HcPastJobDetailController::summaryRows() const {
  QList<QPair<QString, QString>> rows;
  if (!job_) return rows;
  const QString dash = QStringLiteral("\u2014");
  rows << qMakePair(QStringLiteral("Vessel"), job_->vessel.value_or(dash))
       << qMakePair(QStringLiteral("Port"), job_->port.value_or(dash))
       << qMakePair(QStringLiteral("Date"), detailDate(job_->date))
       << qMakePair(QStringLiteral("Purpose"), job_->purpose.labelText())
       << qMakePair(QStringLiteral("Holds"), QString::number(job_->holdCount))
       << qMakePair(
              QStringLiteral("Areas"),
              QString::number(areaCount_) + (areaCount_ == 1 ? QStringLiteral(" area") : QStringLiteral(" areas")));
  if (job_->completedAt) rows << qMakePair(QStringLiteral("Completed"), detailDate(hc::localDate(*job_->completedAt)));
  return rows;
}

std::optional<QString> HcPastJobDetailController::reactivate() {
  // An empty result also covers the calls that do nothing, with no job or with a reactivation
  // already begun.
  if (!job_ || reactivating_) return std::nullopt;
  reactivating_ = true;
  Q_EMIT changed();
  try {
    VesselDetailsRepository vesselDetails(database_);
    HcJobRepository(database_, identity_, vesselDetails).setStatus(job_->id, HcJobStatus::active);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    crashLogger_.recordHandledException(failure, captureStack(),
                                        QStringLiteral("Hold condition past job: reactivation failed"));
    // Cleared before the signal so that views reading isReactivating() in their handler see the
    // job as ready for another try.
    reactivating_ = false;
    Q_EMIT changed();
    logWriteFailure(QStringLiteral("[HoldCondition]"), failure);
    return QStringLiteral("Could not reactivate job: ") + writeFailureReason(failure);
  }
  // On success reactivating_ stays true and no further signal is sent, so a repeated call writes
  // nothing. job_ still holds the copy taken at the start, with its old status.
  return std::nullopt;
}

}  // namespace tw
