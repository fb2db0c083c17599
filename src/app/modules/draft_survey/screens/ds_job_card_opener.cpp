/*
 * Opens a draft survey job card and waits for its route to close. A result asking for a reload
 * runs the caller's reopen function, and its outcome either shows a notice or pushes the card
 * again with the job just read. openDsJobCard and followDsJobCard call each other, so each
 * reopened card is followed in turn.
 */
#include "modules/draft_survey/screens/ds_job_card_opener.h"

#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"

#include <chrono>

namespace tw {

using namespace std::chrono_literals;

bool isDsJobCardReload(const QVariant& result) {
  return result.typeId() == QMetaType::QString && result.toString() == QLatin1String(kDsJobCardReload);
}

QCoro::Task<> openDsJobCard(QPointer<QWidget> page, DsJob job, DsReopenAfterUpdate reopen) {
  Navigator* nav = page ? Navigator::of(page) : nullptr;
  if (!nav) co_return;
  // Read before the job is moved into the route's argument.
  const long long jobId = job.id;
  QCoro::Task<QVariant> pushing = nav->pushNamed(routes::kDraftSurveyJob, QVariant::fromValue(std::move(job)));
  QCoro::Task<> following = followDsJobCard(std::move(page), std::move(pushing), jobId, std::move(reopen));
  co_await std::move(following);
}

QCoro::Task<> followDsJobCard(QPointer<QWidget> page, QCoro::Task<QVariant> card, long long jobId,
                              DsReopenAfterUpdate reopen) {
  const QVariant result = co_await std::move(card);
  // Any other result, such as a plain back, ends the following here.
  if (!page || !isDsJobCardReload(result)) co_return;
  QCoro::Task<DsReopenOutcome> reopening = reopen(jobId);
  const DsReopenOutcome outcome = co_await std::move(reopening);
  if (!page) co_return;
  if (outcome.outcome == DsReopen::stillPending) {
    hideNotice(page);
    showNotice(page, QStringLiteral("Couldn't reload — will try again shortly"), std::nullopt, 4s);
  } else if (outcome.outcome == DsReopen::reopen && outcome.job) {
    QCoro::Task<> opening = openDsJobCard(std::move(page), *outcome.job, std::move(reopen));
    co_await std::move(opening);
  }
}

Route* dsJobCardRoute(const Navigator& nav, long long jobId) {
  // Walked from the top down, so the topmost matching card wins; the argument's type is checked
  // before its id is read.
  const QList<Route*> stack = nav.routes();
  for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
    Route* route = *it;
    if (route->isActive() && route->name() == routes::kDraftSurveyJob &&
        route->arguments().metaType() == QMetaType::fromType<DsJob>() && route->arguments().value<DsJob>().id == jobId)
      return route;
  }
  return nullptr;
}

}  // namespace tw
