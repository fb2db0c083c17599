/*
 * Keeps one job's recommendations in memory and passes changes to the database through a
 * repository made afresh for each call. The job has to arrive through takeArgument before load,
 * generate or add do anything. Successful writes end in load(), which reads the list anew and
 * emits changed, so the screen shows what was stored and not what was typed. Exceptions stop here:
 * they are recorded and, for writes, turned into a message for the caller to show.
 */
#include "modules/hold_condition/screens/hc_recommendations_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/logging/crash_logger.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/repository/hc_recommendation_repository.h"

#include <algorithm>

namespace tw {

HcRecommendationsController::HcRecommendationsController(AppDatabase& database, CrashLogger& crashLogger,
                                                         SignedInCheck signedIn, QObject* parent)
    : QObject(parent), database_(database), crashLogger_(crashLogger), signedIn_(std::move(signedIn)) {}

HcRecommendationsController::HcRecommendationsController(QObject* parent)
    : HcRecommendationsController(AppDatabase::instance(), CrashLogger::instance(), programSignedInCheck(), parent) {}

// The type must be exactly HcJob; an empty or different QVariant is refused. Once a job is held,
// later arguments are refused as well, so the controller never switches jobs.
bool HcRecommendationsController::takeArgument(const QVariant& argument) {
  if (job_ || argument.metaType() != QMetaType::fromType<HcJob>()) return false;
  job_ = argument.value<HcJob>();
  return true;
}

void HcRecommendationsController::load() {
  if (!job_) return;
  try {
    // The assignment happens only after listForJob has returned, so an exception leaves the
    // previous list whole.
    recommendations_ = HcRecommendationRepository(database_).listForJob(job_->id);
    loading_ = false;
  } catch (...) {
    record(QStringLiteral("load"), std::current_exception());
  }
  Q_EMIT changed();
}

QString HcRecommendationsController::dueText(const HcRecommendation& recommendation) {
  return recommendation.dueBy ? QStringLiteral("Due ") + hc::dateText(*recommendation.dueBy) : QString();
}

// 0 gives the "Nothing new" text, 1 gives "1 recommendation added from findings" and 3 gives "3
// recommendations added from findings".
QString HcRecommendationsController::generatedNotice(int added) {
  if (added == 0) return QStringLiteral("Nothing new - all significant and critical findings are already covered");
  return QStringLiteral("%1 %2 added from findings")
      .arg(added)
      .arg(added == 1 ? QStringLiteral("recommendation") : QStringLiteral("recommendations"));
}

std::optional<QString> HcRecommendationsController::generate() {
  if (!job_ || generating_) return std::nullopt;
  generating_ = true;
  std::optional<QString> notice;
  bool stored = true;
  try {
    notice = generatedNotice(HcRecommendationRepository(database_).generateFromFindings(job_->id));
  } catch (...) {
    notice = recordWrite(QStringLiteral("generation"), std::current_exception());
    stored = false;
  }
  // Cleared before load(), because load() emits changed and listeners should then see the
  // generation as over. It lies after the catch, so a failure clears it too.
  generating_ = false;
  if (stored) load();
  return notice;
}

std::optional<QString> HcRecommendationsController::add(const HcRecommendationDraft& draft) {
  if (!job_) return std::nullopt;
  try {
    HcRecommendationRepository(database_).create(job_->id, draft.priority, draft.text, draft.dueBy);
  } catch (...) {
    return recordWrite(QStringLiteral("add"), std::current_exception());
  }
  load();
  return std::nullopt;
}

std::optional<QString> HcRecommendationsController::update(long long recommendationId,
                                                           const HcRecommendationDraft& draft) {
  try {
    HcRecommendationRepository(database_).update(recommendationId, draft.priority, draft.text, draft.dueBy);
  } catch (...) {
    return recordWrite(QStringLiteral("update"), std::current_exception());
  }
  load();
  return std::nullopt;
}

// The card goes before the database is asked, so the list reacts at once. The load at the end runs
// on success and failure alike, and on failure it is what brings the row back. An id that is not
// in the list removes no card, but the delete is still tried.
std::optional<QString> HcRecommendationsController::remove(long long recommendationId) {
  recommendations_.erase(
      std::remove_if(recommendations_.begin(), recommendations_.end(),
                     [recommendationId](const HcRecommendation& r) { return r.id == recommendationId; }),
      recommendations_.end());
  Q_EMIT changed();
  std::optional<QString> failure;
  try {
    HcRecommendationRepository(database_).deleteRecommendation(recommendationId);
  } catch (...) {
    failure = recordWrite(QStringLiteral("delete"), std::current_exception());
  }
  load();
  return failure;
}

void HcRecommendationsController::record(const QString& what, std::exception_ptr error) {
  crashLogger_.recordHandledException(
      error, captureStack(), QStringLiteral("Hold condition recommendations: ") + what + QStringLiteral(" failed"));
}

// Records the failure, logs it under the module's tag, and derives the user's message from the
// same exception.
QString HcRecommendationsController::recordWrite(const QString& what, std::exception_ptr error) {
  record(what, error);
  logWriteFailure(QStringLiteral("[HoldCondition]"), error);
  return userMessageForWriteFailure(error);
}

}  // namespace tw
