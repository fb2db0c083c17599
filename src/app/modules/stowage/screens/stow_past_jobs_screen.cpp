#include "modules/stowage/screens/stow_past_jobs_screen.h"

#include "core/async/tasks.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "modules/stowage/screens/stow_home_controller.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "modules/stowage/widgets/stow_list_tile.h"
#include "shared/jobs/widgets/jobs_home.h"
#include "shared/jobs/widgets/past_jobs.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/focus_return.h"
#include "shell/gestures.h"
#include "shell/navigator.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {

StowPastJobsScreen::StowPastJobsScreen(StowHomeController* controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : new StowHomeController(StowHomeController::List::Completed)) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("stowPastJobsScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Past Jobs"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("stowPastJobs"), {16, 16, 16, 24}, 8);
  list_ = body.column;
  listLayout_ = body.layout;
  pages_ = new LoadStatePages(QStringLiteral("loadPagesStackedWidget"));
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  connect(controller_, &StowHomeController::changed, this, &StowPastJobsScreen::render);
  render();
  // Loads once on creation; a job card closing reads the list again.
  runAndForget(reload());
}

QCoro::Task<> StowPastJobsScreen::reload() { co_await controller_->load(); }

QCoro::Task<> StowPastJobsScreen::openJob(StowJob job) {
  QPointer<StowPastJobsScreen> self(this);
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  co_await nav->pushNamed(routes::kStowageJob, QVariant::fromValue(job));
  if (!self) co_return;
  co_await controller_->load();
}

QCoro::Task<> StowPastJobsScreen::showJobActions(StowJob job) {
  JobSheetHandlers handlers;
  handlers.exportJob = [this, job] { return exportJobFlow(this, job.id); };
  co_await runJobActionsSheet(this, job.name, std::move(handlers));
}

void StowPastJobsScreen::render() {
  if (!showLoadState(pages_, controller_->isLoading(), controller_->error(),
                     [this]() { runAndForget(controller_->retry()); }))
    return;
  clearJobList(listLayout_);
  if (controller_->jobs().empty()) {
    auto* empty = new QLabel(QStringLiteral("No completed jobs yet"), list_);
    empty->setObjectName(QStringLiteral("noCompletedJobsLabel"));
    empty->setAlignment(Qt::AlignCenter);
    setTextColor(empty, colors().onSurfaceVariant);
    listLayout_->addStretch(1);
    listLayout_->addWidget(empty);
    listLayout_->addStretch(2);
  } else {
    for (const StowJob& job : controller_->jobs()) {
      auto* tile = new StowListTile(job.name, StowHomeController::subtitle(job));
      setFocusKey(tile, QStringLiteral("stow-past-job-%1").arg(job.id));
      tile->addChevron();
      connect(tile, &StowListTile::clicked, this, [this, job]() { runAndForget(openJob(job)); });
      LongPress::attach(tile, [this, job](QPoint) { runAndForget(showJobActions(job)); });
      listLayout_->addWidget(makeCardWith(tile, QStringLiteral("jobCardFrame"), list_));
    }
    listLayout_->addStretch(1);
  }
  pages_->showContent();
}

}  // namespace tw
