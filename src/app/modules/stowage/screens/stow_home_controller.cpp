/*
 * Reads and deletes stowage jobs for a list screen and keeps the result as plain state. load()
 * fills the jobs or the error text, ends the loading state and emits changed(), which tells a
 * listener to read the getters again. retry() first announces the loading state, then goes through
 * the same load().
 */
#include "modules/stowage/screens/stow_home_controller.h"

#include "core/async/error_hooks.h"
#include "core/auth/auth_service.h"
#include "core/database/app_database.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "shared/jobs/jobs_home_controller.h"

#include <QStringList>

namespace tw {

StowHomeController::StowHomeController(List list, AppDatabase& database, JobIdentity& identity,
                                       std::function<bool()> signedIn, QObject* parent)
    : QObject(parent), list_(list), database_(database), identity_(identity), signedIn_(std::move(signedIn)) {}

StowHomeController::StowHomeController(List list, QObject* parent)
    : StowHomeController(
          list, AppDatabase::instance(), JobIdentity::shared(), [] { return AuthService::instance().isSignedIn(); },
          parent) {}

QCoro::Task<> StowHomeController::load() {
  try {
    StowJobRepository repository(database_, identity_);
    if (list_ == List::Active) {
      // The jobs wait in a local until the count has been read too. If the count throws, jobs_ and
      // completedCount_ both keep their earlier values, so the two never come from different
      // reads.
      std::vector<StowJob> jobs = repository.listActiveJobs();
      completedCount_ = repository.countJobsByStatus(StowJobStatus::completed);
      jobs_ = std::move(jobs);
    } else {
      jobs_ = repository.listCompletedJobs();
    }
    error_.clear();
  } catch (...) {
    error_ = describeException(std::current_exception());
  }
  // Reached after success and failure alike, so a failed load also ends the loading state and
  // emits changed() once.
  loading_ = false;
  Q_EMIT changed();
  co_return;
}

QCoro::Task<> StowHomeController::retry() {
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  co_await load();
}

QCoro::Task<> StowHomeController::deleteJob(StowJob job) {
  // Runs before the clean-up: if it throws, the saved files are left alone and the exception
  // reaches whoever awaits this task.
  StowJobRepository(database_, identity_).deleteJob(job.id);
  // The rows are gone; the job's saved documents must not stay behind for good.
  co_await ReportGenerationsRepository(database_).cleanupForJob(job.id);
}

QString StowHomeController::subtitle(const StowJob& job) {
  QStringList parts;
  // Skipping absent and empty parts keeps stray separators out: with no vessel and port "Oslo" the
  // result is "Oslo", and with neither it is empty.
  for (const std::optional<QString>& part : {job.vessel, job.port}) {
    if (part && !part->isEmpty()) parts << *part;
  }
  return parts.join(QStringLiteral(" - "));
}

QString StowHomeController::deleteTitle(const QString& jobName) { return deleteJobQuestion(jobName); }

QString StowHomeController::deletedNotice(const QString& jobName) { return jobDeletedNotice(jobName); }

}  // namespace tw
