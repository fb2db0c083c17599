/*
 * Keeps the state behind the list of active coil jobs and turns it into the texts, routes and
 * answers its screen needs. load() reads jobs, coil counts and the completed total from the
 * database and then signals the change; retryLoad() runs through it, and deleteJob() does so while
 * the controller still exists, so a deletion appears through a fresh read. Failures are caught and
 * become text, an error for loading and a notice for deleting.
 */
#include "modules/steel_coil/v2/screens/coil_home_controller.h"

#include "core/async/error_hooks.h"
#include "core/auth/auth_service.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "features/auth/auth_routes.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "platform/device_info.h"
#include "platform/platform_registry.h"
#include "shared/jobs/jobs_home_controller.h"

#include <QPointer>

namespace tw::coil {
namespace {

// An empty string counts as absent, so subtitle() gets no blank part between its separators.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// Only exactly 1 takes the singular: "1 coil", but "0 coils".
QString counted(long long n, const QString& one, const QString& many) {
  return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

}  // namespace

QString coilsText(int count) { return counted(count, QStringLiteral("coil"), QStringLiteral("coils")); }

CoilHomeController::CoilHomeController(AppDatabase& database, CrashLogger& crashLogger, SignedIn signedIn,
                                       QObject* parent)
    : QObject(parent), database_(database), crashLogger_(crashLogger), signedIn_(std::move(signedIn)) {}

// The sign-in state is passed as a function, so it is asked anew at each use and not frozen at
// construction.
CoilHomeController::CoilHomeController(QObject* parent)
    : CoilHomeController(
          AppDatabase::instance(), CrashLogger::instance(), [] { return AuthService::instance().isSignedIn(); },
          parent) {}

QCoro::Task<> CoilHomeController::load() {
  try {
    VesselDetailsRepository details(database_);
    JobRepository jobs(database_, JobIdentity::shared(), details);
    QList<Job> active = jobs.listActiveCoilJobs();
    QList<long long> ids;
    for (const Job& job : active) ids << job.id;
    QMap<long long, int> counts = jobs.coilCountsForJobs(ids);
    const int completed = jobs.countCoilJobsByStatus();
    // The members are replaced only after every query has succeeded, so a failure halfway leaves
    // the earlier list and counts together.
    jobs_ = std::move(active);
    coilCounts_ = std::move(counts);
    completed_ = completed;
    loading_ = false;
    error_.clear();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Coil home: load failed"));
    error_ = describeException(failure);
    loading_ = false;
  }
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> CoilHomeController::retryLoad() {
  // Signals the loading state before the read starts, with the old error already cleared.
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  co_await load();
}

void CoilHomeController::loadVersion() {
  try {
    const PackageInfo& info = platform<PackageInfo>();
    // Version 2.1.0 with build 45 ends the line in "2.1.0+45". The member is assigned last, so a
    // failure leaves it as it was.
    version_ = QStringLiteral("Tidewick ") + info.version() + QLatin1Char('+') + info.buildNumber();
    Q_EMIT changed();
  } catch (...) {
    // Without the package information the line keeps its plain name.
  }
}

QString CoilHomeController::activeHeader() const { return activeJobsHeading(std::size_t(jobs_.size())); }

QString CoilHomeController::subtitle(const Job& job) const {
  QStringList parts;
  if (present(job.vessel)) parts << *job.vessel;
  parts << coilsText(coilCount(job.id));
  parts << (job.mode == JobMode::barcode ? QStringLiteral("Barcode mode") : QStringLiteral("Data mode"));
  parts << QStringLiteral("Started ") + relativeTime(job.createdAt, Clock::current()->now());
  if (present(job.port)) parts << *job.port;
  return parts.join(QStringLiteral(" · "));
}

// Units are cut off, not rounded: 59 minutes 59 seconds gives "59 minutes ago". "yesterday" means
// 24 up to 48 hours, whatever the calendar says, and a creation time in the future gives "just
// now".
QString CoilHomeController::relativeTime(TimePoint createdAt, TimePoint now) {
  const long long e = std::chrono::duration_cast<std::chrono::microseconds>(now - createdAt).count();
  const long long minutes = e / 60'000'000LL;
  if (minutes < 1) return QStringLiteral("just now");
  if (minutes < 60)
    return counted(minutes, QStringLiteral("minute"), QStringLiteral("minutes")) + QStringLiteral(" ago");
  const long long hours = e / 3'600'000'000LL;
  if (hours < 24) return counted(hours, QStringLiteral("hour"), QStringLiteral("hours")) + QStringLiteral(" ago");
  const long long days = e / 86'400'000'000LL;
  if (days == 1) return QStringLiteral("yesterday");
  return QString::number(days) + QStringLiteral(" days ago");
}

// An empty signedIn_ function counts as signed out and leads to the login route.
QString CoilHomeController::createJobRoute() const {
  return signedIn_ && signedIn_() ? QString(routes::kCoilNew) : QString(routes::kLogin);
}

// The window runs from the previous tap, not from the first, so a long series counts as long as no
// single gap exceeds it. Reaching the target resets the count, and the next opening needs a full
// series again.
bool CoilHomeController::tapVersion() {
  const TimePoint now = Clock::current()->now();
  if (!lastTap_ || now - *lastTap_ > kTapWindow)
    taps_ = 1;
  else
    ++taps_;
  lastTap_ = now;
  if (taps_ < kTapsToOpenLogs) return false;
  taps_ = 0;
  lastTap_.reset();
  return true;
}

DialogText CoilHomeController::deleteQuestion(const Job& job) const {
  return {deleteJobQuestion(job.name), QStringLiteral("This deletes the job and all ") + coilsText(coilCount(job.id)) +
                                           QStringLiteral(" with their photos and damages. This cannot be undone.")};
}

// Returns the text to show in either case, success or failure. The controller may be destroyed
// during the deletion; its crash logger and the reload are then skipped, but the notice is still
// returned.
QCoro::Task<QString> CoilHomeController::deleteJob(Job job) {
  QPointer<CoilHomeController> self(this);
  QString notice = jobDeletedNotice(job.name);
  try {
    VesselDetailsRepository details(database_);
    JobRepository jobs(database_, JobIdentity::shared(), details);
    co_await jobs.deleteJob(job.id);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (self) crashLogger_.recordHandledException(failure, captureStack(), QStringLiteral("Coil home: delete failed"));
    logWriteFailure(QStringLiteral("[Coils]"), failure);
    notice = QStringLiteral("Could not delete job: ") + writeFailureReason(failure);
  }
  // Reloads after a failed deletion too, so the list shows what the database really holds.
  if (self) co_await self->load();
  co_return notice;
}

}  // namespace tw::coil
