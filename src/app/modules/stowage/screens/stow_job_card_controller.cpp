#include "modules/stowage/screens/stow_job_card_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"

#include <QDateTime>

#include <algorithm>

namespace tw {
namespace {

int countWithTonnage(const std::vector<StowEntry>& entries) {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                        [](const StowEntry& entry) { return entry.tonnageMt.has_value(); }));
}

}  // namespace

StowJobCardController::StowJobCardController(AppDatabase& database, CrashLogger& crashLogger, QObject* parent)
    : QObject(parent), database_(database), crashLogger_(crashLogger) {}

StowJobCardController::StowJobCardController(QObject* parent)
    : StowJobCardController(AppDatabase::instance(), CrashLogger::instance(), parent) {}

bool StowJobCardController::takeArgument(const QVariant& argument) {
  if (job_ || argument.metaType() != QMetaType::fromType<StowJob>()) return false;
  job_ = argument.value<StowJob>();
  return true;
}

bool StowJobCardController::isCompleted() const { return job_ && job_->status == StowJobStatus::completed; }

QCoro::Task<> StowJobCardController::load() {
  if (!job_) co_return;
  const long long jobId = job_->id;
  try {
    // Reads and status changes stamp no identity: the shared one only fills the slot.
    std::optional<StowJob> job = StowJobRepository(database_, JobIdentity::shared()).jobById(jobId);
    const auto holds = StowHoldRepository(database_).holdsForJob(jobId);
    const auto grades = StowGradeRepository(database_).gradesForJob(jobId);
    StowEntryRepository entries(database_);
    const int finals = countWithTonnage(entries.entriesForJob(jobId, StowDataset::finalData));
    const int plans = countWithTonnage(entries.entriesForJob(jobId, StowDataset::plan));
    if (job) job_ = std::move(job);
    holds_ = static_cast<int>(holds.size());
    grades_ = static_cast<int>(grades.size());
    finalEntries_ = finals;
    planEntries_ = plans;
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    fail(QStringLiteral("load"), std::current_exception());
    co_return;
  }
  Q_EMIT changed();
}

QCoro::Task<> StowJobCardController::toggleComplete() {
  if (!job_) co_return;
  const bool reopen = isCompleted();
  try {
    StowJobRepository jobs(database_, JobIdentity::shared());
    if (reopen) {
      jobs.reopenJob(job_->id);
    } else {
      jobs.completeJob(job_->id);
    }
  } catch (...) {
    fail(reopen ? QStringLiteral("reopen") : QStringLiteral("complete"), std::current_exception());
    co_return;
  }
  co_await load();
}

void StowJobCardController::fail(const QString& what, std::exception_ptr error) {
  crashLogger_.recordHandledException(error, captureStack(), QStringLiteral("Stowage job card: ") + what + " failed");
  const QString message = describeException(error);
  if (what == QLatin1String("load") && loading_) {
    loadError_ = message;
    Q_EMIT changed();
    return;
  }
  if (what == QLatin1String("load")) {
    Q_EMIT notice(QStringLiteral("Could not load the job: ") + message);
    return;
  }
  logWriteFailure(QStringLiteral("[Stowage]"), error);
  Q_EMIT notice(QStringLiteral("Could not %1 the job: %2").arg(what, writeFailureReason(error)));
}

QString StowJobCardController::vesselText() const {
  const QString vessel = job_ && job_->vessel ? job_->vessel->trimmed() : QString();
  return vessel.isEmpty() ? QStringLiteral("Vessel not set") : *job_->vessel;
}

QString StowJobCardController::placeAndDateText() const {
  if (!job_) return {};
  const QString port = job_->port ? *job_->port : QString();
  const QString date = dateText(job_->date);
  return port.trimmed().isEmpty() ? date : port + QStringLiteral("  -  ") + date;
}

QString StowJobCardController::dateText(TimePoint date) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
  const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
  return QStringLiteral("%1-%2-%3")
      .arg(day.year())
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace tw
