/*
 * Holds the active jobs, their area counts and the completed count for the home screen, and
 * deletes jobs. load() reads everything before it replaces any of the lists, then emits changed on
 * success and failure alike. deleteJob() takes the job off the list at once, waits for the
 * repository and loads again, so a job that could not be deleted returns if the read succeeds. The
 * repositories are built for each call over the shared database.
 */
#include "modules/hold_condition/screens/hc_home_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/repository/hc_job_repository.h"
#include "shared/jobs/jobs_home_controller.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace tw {

// Only a count of exactly 1 takes the singular, so 0 reads "0 inspection areas".
QString hcDeleteJobMessage(int areaCount) {
  return QStringLiteral("This deletes the job and all %1 %2 with their findings and photos. This cannot be undone.")
      .arg(areaCount)
      .arg(areaCount == 1 ? QStringLiteral("inspection area") : QStringLiteral("inspection areas"));
}

QString hcPurposeLabel(const HcJob& job) { return job.purpose.labelText(); }

HcHomeController::HcHomeController(AppDatabase& database, JobIdentity& identity, CrashLogger& crashLogger,
                                   SignedInCheck signedIn, QObject* parent)
    : QObject(parent),
      database_(database),
      identity_(identity),
      crashLogger_(crashLogger),
      signedIn_(std::move(signedIn)) {}

HcHomeController::HcHomeController(QObject* parent)
    : HcHomeController(AppDatabase::instance(), JobIdentity::shared(), CrashLogger::instance(), programSignedInCheck(),
                       parent) {}

void HcHomeController::load() {
  try {
    VesselDetailsRepository vesselDetails(database_);
    HcJobRepository repository(database_, identity_, vesselDetails);
    std::vector<HcJob> jobs = repository.listActiveJobs();
    std::vector<long long> ids;
    for (const HcJob& job : jobs) ids.push_back(job.id);
    QMap<long long, int> counts = repository.areaCountsForJobs(ids);
    const int completed = repository.countJobsByStatus();
    // Members change only after all three reads have succeeded. If one throws, the previous jobs
    // and counts stay together and only error_ is set.
    jobs_ = std::move(jobs);
    areaCounts_ = std::move(counts);
    completed_ = completed;
    error_.clear();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Hold condition home: load failed"));
    error_ = describeException(failure);
  }
  loading_ = false;
  Q_EMIT changed();
}

// Emits once before loading so that listeners see the loading state without the old error; load()
// then emits again with the result.
void HcHomeController::retry() {
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  load();
}

QString HcHomeController::activeHeading() const { return activeJobsHeading(jobs_.size()); }

// Joins the parts that exist. A missing and an empty vessel or port are treated alike: no vessel,
// two areas and port "Hull" give "2 areas", the purpose and "Hull", separated by " - ".
QString HcHomeController::jobSubtitle(const HcJob& job) const {
  QStringList parts;
  if (const QString vessel = job.vessel.value_or(QString()); !vessel.isEmpty()) parts << vessel;
  const int areas = areaCount(job.id);
  parts << QString::number(areas) + (areas == 1 ? QStringLiteral(" area") : QStringLiteral(" areas"));
  parts << hcPurposeLabel(job);
  if (const QString port = job.port.value_or(QString()); !port.isEmpty()) parts << port;
  return parts.join(QStringLiteral(" - "));
}

QString HcHomeController::deleteQuestion(const HcJob& job) { return deleteJobQuestion(job.name); }

// The returned outcome carries the notice to show. If the controller is destroyed during the wait,
// the outcome is a default one and no member is touched.
QCoro::Task<HcHomeController::DeleteOutcome> HcHomeController::deleteJob(long long jobId) {
  QPointer<HcHomeController> self(this);
  // The name is looked up before the job leaves the list, because the notice at the end needs it.
  QString name;
  for (const HcJob& job : jobs_)
    if (job.id == jobId) name = job.name;
  jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [jobId](const HcJob& job) { return job.id == jobId; }),
              jobs_.end());
  Q_EMIT changed();
  VesselDetailsRepository vesselDetails(database_);
  HcJobRepository repository(database_, identity_, vesselDetails);
  // The exception is carried out of the handler so that self can be tested before the crash log, a
  // member, is used.
  std::exception_ptr failure;
  try {
    co_await repository.deleteJob(jobId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return DeleteOutcome{};
  DeleteOutcome outcome;
  if (failure) {
    crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Hold condition home: delete failed"));
    logWriteFailure(QStringLiteral("[HoldCondition]"), failure);
    outcome.notice = QStringLiteral("Could not delete job: ") + writeFailureReason(failure);
  } else {
    outcome.deleted = true;
    outcome.notice = jobDeletedNotice(name);
  }
  // Reloads after a failure too, to bring the list back in line with the database.
  load();
  co_return outcome;
}

}  // namespace tw
