/*
 * Reads and changes completed coil jobs for two views, the list of them and the detail of one. A
 * load replaces the held state and emits changed on success and on failure alike, with a failure
 * logged and kept as error text. The writes instead return a notice, or nothing when there is none
 * to show. Repositories are built anew in each call over the shared database. The detail
 * controller must be given its job through takeArgument first, since without one its load returns
 * at once.
 */
#include "modules/steel_coil/v2/screens/coil_past_jobs_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/steel_coil/v2/screens/coil_home_controller.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

namespace tw::coil {
namespace {

const QString kDateFormat = QStringLiteral("dd MMM yyyy");

// Unset and empty count the same; text made only of spaces still counts as present.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

QString pastJobDisplayName(const Job& job) { return present(job.vessel) ? *job.vessel : job.name; }

QString pastJobDateText(TimePoint time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // fromMSecsSinceEpoch yields local time, so the day can differ from the UTC day: 22:30 UTC on 6
  // March reads as 7 March two hours east.
  return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms).date(), kDateFormat);
}

QString pastJobDateText(QDate date) { return QLocale().toString(date, kDateFormat); }

PastJobsController::PastJobsController(AppDatabase& database, CrashLogger& crashLogger, QObject* parent)
    : QObject(parent), database_(database), crashLogger_(crashLogger) {}

PastJobsController::PastJobsController(QObject* parent)
    : PastJobsController(AppDatabase::instance(), CrashLogger::instance(), parent) {}

QCoro::Task<> PastJobsController::load() {
  try {
    VesselDetailsRepository details(database_);
    JobRepository repository(database_, JobIdentity::shared(), details);
    QList<Job> jobs = repository.listCompletedCoilJobs();
    QList<long long> ids;
    for (const Job& job : jobs) ids << job.id;
    QMap<long long, int> counts = repository.coilCountsForJobs(ids);
    // Stored only after both reads have succeeded, so a failure leaves the earlier jobs and their
    // counts in place as a matching pair.
    jobs_ = std::move(jobs);
    coilCounts_ = std::move(counts);
    error_.clear();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Coil past jobs: load failed"));
    error_ = describeException(failure);
  }
  // Outside the try block, so a failed load ends the loading state too. Nothing sets the flag back
  // to true, so later loads refresh without it.
  loading_ = false;
  Q_EMIT changed();
  // Nothing is awaited in this method; this statement is what makes it a coroutine.
  co_return;
}

QString PastJobsController::subtitle(const Job& job) const {
  QStringList parts;
  parts << coilsText(coilCount(job.id));
  // An absent port is skipped altogether, so no empty part appears between two separators.
  if (present(job.port)) parts << *job.port;
  parts << job.surveyType.labelText();
  parts << QStringLiteral("Completed ") + pastJobDateText(job.completedAt.value_or(job.updatedAt));
  return parts.join(QStringLiteral(" · "));
}

DialogText PastJobsController::deleteQuestion(const Job& job) const {
  return {QStringLiteral("Delete this job?"),
          pastJobDisplayName(job) + QStringLiteral(" will be permanently removed, along with its ") +
              coilsText(coilCount(job.id)) + QStringLiteral(", all photos, and every report. This can't be undone.")};
}

QCoro::Task<std::optional<QString>> PastJobsController::deleteJob(Job job) {
  QPointer<PastJobsController> self(this);
  // Matched by id, as the passed job is a copy. The row disappears before the delete has run.
  jobs_.removeIf([&](const Job& shown) { return shown.id == job.id; });
  Q_EMIT changed();
  // The exception is carried out of the handler because C++ does not allow co_await inside a catch
  // block, and the reload below needs one.
  std::exception_ptr failure;
  try {
    VesselDetailsRepository details(database_);
    JobRepository repository(database_, JobIdentity::shared(), details);
    co_await repository.deleteJob(job.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return std::nullopt;
  // What follows uses members, so it must not run once the controller was destroyed during the
  // delete.
  if (!self) co_return std::nullopt;
  crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Coil past jobs: delete failed"));
  // Reading the list from the database again puts the removed job back on view.
  co_await load();
  logWriteFailure(QStringLiteral("[Coils]"), failure);
  co_return QStringLiteral("Could not delete job: ") + writeFailureReason(failure);
}

PastJobDetailController::PastJobDetailController(AppDatabase& database, CrashLogger& crashLogger,
                                                 ReportGenerationsRepository* reports, QObject* parent)
    : QObject(parent), database_(database), crashLogger_(crashLogger), reports_(reports) {}

PastJobDetailController::PastJobDetailController(QObject* parent)
    : PastJobDetailController(AppDatabase::instance(), CrashLogger::instance(), nullptr, parent) {}

bool PastJobDetailController::takeArgument(const QVariant& argument) {
  // The first job is kept: a later argument is ignored and the caller is told not to load again.
  if (job_) return false;
  // Requires exactly a Job, with no conversion tried; an empty QVariant fails here as well.
  if (argument.metaType() != QMetaType::fromType<Job>()) {
    loading_ = false;
    // Lets the view leave its loading state. The accepting path emits nothing, as the load that
    // follows does so.
    Q_EMIT changed();
    return false;
  }
  job_ = argument.value<Job>();
  return true;
}

QCoro::Task<> PastJobDetailController::load() {
  if (!job_) co_return;
  try {
    VesselDetailsRepository details(database_);
    // Only the count is read; the job itself stays as it was handed over.
    coilCount_ = JobRepository(database_, JobIdentity::shared(), details).countCoilsForJob(job_->id);
    error_.clear();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Coil past job: load failed"));
    error_ = describeException(failure);
  }
  loading_ = false;
  Q_EMIT changed();
}

QString PastJobDetailController::title() const { return job_ ? pastJobDisplayName(*job_) : QStringLiteral("Past Job"); }

QList<SummaryRow> PastJobDetailController::summaryRows() const {
  if (!job_) return {};
  const Job& job = *job_;
  QList<SummaryRow> rows{{QStringLiteral("Vessel"), job.vessel.value_or(QStringLiteral("—"))},
                         {QStringLiteral("Port"), job.port.value_or(QStringLiteral("—"))},
                         {QStringLiteral("Date"), pastJobDateText(job.date)},
                         {QStringLiteral("Survey type"), job.surveyType.labelText()},
                         {QStringLiteral("Holds"), QString::number(job.holdCount)},
                         {QStringLiteral("Coils"), coilsText(coilCount_)}};
  // Added only when a completion time is known, so there are six or seven rows.
  if (job.completedAt) rows.append({QStringLiteral("Completed"), pastJobDateText(*job.completedAt)});
  return rows;
}

QCoro::Task<std::optional<QString>> PastJobDetailController::reactivate() {
  // Stops a second tap while a write is under way. The result is then empty, as on success.
  if (!job_ || reactivating_) co_return std::nullopt;
  reactivating_ = true;
  // Announced before the write, so the view can disable its button first.
  Q_EMIT changed();
  try {
    VesselDetailsRepository details(database_);
    JobRepository(database_, JobIdentity::shared(), details).setStatus(job_->id, JobStatus::active);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Coil past job: reactivate failed"));
    reactivating_ = false;
    Q_EMIT changed();
    logWriteFailure(QStringLiteral("[Coils]"), failure);
    co_return QStringLiteral("Could not reactivate job: ") + writeFailureReason(failure);
  }
  // The flag stays set after success, so further calls return at once; only a failure clears it.
  co_return std::nullopt;
}

}  // namespace tw::coil
