/*
 * Draws the active jobs as cards and runs what can be done with them, keeping no job data of its
 * own: the list, counts and texts come from the controller. The controller's changed() signal
 * leads to render(), which fills the page or leaves it to the loading and error states, and
 * rebuilds the cards. Taps and swipes start coroutines that wait for dialogs, sheets or flows. The
 * cards carry job ids, and an action that needs the job itself looks it up in the controller's
 * current list. Methods that go on using the screen after a wait check a QPointer first, as the
 * screen may be gone by then.
 */
#include "modules/hold_condition/screens/hc_home_screen.h"

#include "core/async/tasks.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/bundle_import_flow.h"
#include "core/guide/module_guides.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "features/guide/guide_routes.h"
#include "modules/hold_condition/screens/hc_home_controller.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "shared/jobs/widgets/jobs_home.h"
#include "shared/jobs/widgets/past_jobs.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw {

// Wraps the flow in a lambda so that the constructor can store it in the same std::function type
// as an exporter passed in.
HcJobExporter programJobExporter() {
  return [](QWidget* screen, long long jobId) { return exportJobFlow(screen, jobId); };
}

HcHomeScreen::HcHomeScreen(HcHomeController* controller, HcJobExporter exporter, HcJobImporter importer,
                           QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : new HcHomeController),
      exporter_(exporter ? std::move(exporter) : programJobExporter()),
      importer_(importer ? std::move(importer) : HcJobImporter([](QPointer<QWidget> screen) {
        return BundleImportFlow::shared().run(screen);
      })) {
  // The screen becomes the owner of the controller, including one passed in, so a caller must not
  // delete it or share it with a second screen.
  controller_->setParent(this);
  setObjectName(QStringLiteral("hcHomeScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Hold Condition"));

  pages_ = new LoadStatePages(QStringLiteral("homePagesStackedWidget"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("hcHome"), {16, 12, 16, 24}, 10);
  QWidget* content = body.column;
  // The shared helper builds the page's widgets. The ones that change with the data are kept as
  // members, the buttons and tiles are only connected below.
  const JobsHomeList jobs = addJobsHomeList(content, body.layout);
  heading_ = jobs.heading;
  jobsHost_ = jobs.jobsHost;
  jobsLayout_ = jobs.jobsLayout;
  completedCount_ = jobs.completedCount;
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  // The actions are coroutines and a slot cannot wait for them, so they are started through
  // runAndForget().
  connect(jobs.create, &QPushButton::clicked, this, [this]() { runAndForget(createJob()); });
  connect(jobs.import, &QPushButton::clicked, this, [this]() { runAndForget(importJob()); });
  connect(jobs.pastJobs, &PressableRow::clicked, this, &HcHomeScreen::openPastJobs);
  connect(jobs.userGuide, &PressableRow::clicked, this, &HcHomeScreen::openGuide);
  reloadWhenShown(this, [this]() { controller_->load(); });
  connect(controller_, &HcHomeController::changed, this, &HcHomeScreen::render);
  // Draws the state the controller starts with. A new controller reports isLoading(), so the
  // content is not filled until a load has ended.
  render();
}

void HcHomeScreen::render() {
  const HcHomeController& c = *controller_;
  // False means the loading or error state is on show and the content must not be filled. The
  // error page's button goes to retry(), which clears the failure before it loads.
  if (!showLoadState(pages_, c.isLoading(), c.error(), [this]() { controller_->retry(); })) return;
  heading_->setText(c.activeHeading());
  completedCount_->setText(QString::number(c.completedCount()));
  renderJobs();
  pages_->showContent();
}

// Removes all the cards and builds them again from the current list, so no pointer to a card or
// tile may be kept between two renders.
void HcHomeScreen::renderJobs() {
  clearJobList(jobsLayout_);
  const HcHomeController& c = *controller_;
  if (c.jobs().empty()) {
    addNoJobsCard(jobsHost_, jobsLayout_,
                  {QStringLiteral("noJobsCardFrame"), QStringLiteral("noJobsLabel"),
                   QStringLiteral("No active jobs.\nTap \"Create New Job\" to start one."), true});
    return;
  }
  for (const HcJob& job : c.jobs()) {
    auto* tile = new JobListTile(QString(), job.name);
    tile->setObjectName(QStringLiteral("jobTile"));
    tile->setSubtitle(c.jobSubtitle(job));
    QFrame* card = makeCardWith(tile, QStringLiteral("jobCardFrame"), jobsHost_);
    // The key is made from the job's id, for instance "hc-job-7", and not from its position, so it
    // still names the same job after the cards are rebuilt in another order or number.
    setFocusKey(card, QStringLiteral("hc-job-%1").arg(job.id));
    // The handlers capture the id by value. The job reference points into the controller's vector,
    // whose elements are replaced by a reload while the tile can still be clicked.
    const long long id = job.id;
    connect(tile, &PressableRow::clicked, this, [this, id]() { openJob(id); });
    attachJobCardGestures(
        tile, {QStringLiteral("Delete"), QStringLiteral("delete"), true, [this, id]() { runAndForget(deleteJob(id)); }},
        SwipeAction{QStringLiteral("Export job"), QStringLiteral("share"), false,
                    [this, id]() { runAndForget(exportJob(id)); }},
        [this, id]() { runAndForget(showJobActions(id)); });
    jobsLayout_->addWidget(card);
  }
}

// The sign-in question comes first and the new job page opens only after a yes. The check captures
// the controller rather than the screen.
QCoro::Task<> HcHomeScreen::createJob() {
  QPointer<HcHomeScreen> self(this);
  HcHomeController* controller = controller_;
  QCoro::Task<bool> signingIn = signedInFirst(this, [controller]() { return controller->isSignedIn(); });
  const bool signedIn = co_await std::move(signingIn);
  // The screen may have been closed during sign-in. In that case nav stays null and the code below
  // touches nothing of it.
  Navigator* nav = self ? Navigator::of(this) : nullptr;
  if (signedIn && nav) nav->pushNamed(routes::kHoldConditionNew);
}

// The import reports no result, so the list is read again after each run, also one that brought in
// nothing.
QCoro::Task<> HcHomeScreen::importJob() {
  QPointer<HcHomeScreen> self(this);
  QCoro::Task<> importing = importer_(QPointer<QWidget>(this));
  co_await std::move(importing);
  if (self) controller_->load();
}

void HcHomeScreen::openJob(long long jobId) {
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  // The whole job travels as the route argument, since the job card accepts an HcJob and not an
  // id. An id that is no longer in the list opens nothing.
  for (const HcJob& job : controller_->jobs())
    if (job.id == jobId) nav->pushNamed(routes::kHoldConditionJob, QVariant::fromValue(job));
}

QCoro::Task<> HcHomeScreen::showJobActions(long long jobId) {
  QString name;
  for (const HcJob& job : controller_->jobs())
    if (job.id == jobId) name = job.name;
  // The name stays empty when the job has left the list since the card was drawn, and then no
  // sheet opens.
  if (name.isEmpty()) co_return;
  JobSheetHandlers handlers;
  // Both handlers hand their task back to the sheet and hold the id alone, so deleteJob() looks
  // the job up afresh when it is chosen.
  handlers.exportJob = [this, jobId] { return exportJob(jobId); };
  handlers.deleteJob = [this, jobId] { return deleteJob(jobId); };
  co_await runJobActionsSheet(this, name, std::move(handlers));
}

QCoro::Task<> HcHomeScreen::exportJob(long long jobId) {
  // The card stays where it is: the export never removes a job.
  QCoro::Task<> exporting = exporter_(this, jobId);
  co_await std::move(exporting);
}

// The job is taken by value, so the coroutine has its own copy and does not depend on a list that
// may be reloaded while the question is open.
QCoro::Task<bool> confirmHcJobDelete(QWidget* screen, HcJob job, int areaCount) {
  ConfirmRequest request{HcHomeController::deleteQuestion(job), hcDeleteJobMessage(areaCount),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(screen, std::move(request));
  co_return co_await std::move(asked);
}

QCoro::Task<> HcHomeScreen::deleteJob(long long jobId) {
  // A copy, not a pointer into the list. An id that is not found ends the method before a question
  // is asked.
  std::optional<HcJob> job;
  for (const HcJob& j : controller_->jobs())
    if (j.id == jobId) job = j;
  if (!job) co_return;
  QPointer<HcHomeScreen> self(this);
  QCoro::Task<bool> asked = confirmHcJobDelete(this, *job, controller_->areaCount(jobId));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  HcHomeController* controller = controller_;
  // The controller takes the job off the list at once and reloads by itself, also after a failure,
  // so there is no load() here. It is a child of the screen, which is why the screen was checked
  // before this call.
  const HcHomeController::DeleteOutcome outcome = co_await controller->deleteJob(jobId);
  // The screen is checked again because the delete was a second wait. An outcome without a text
  // leaves the notice area as it is.
  if (!self || outcome.notice.isEmpty()) co_return;
  // Takes away a notice still on show, so that the new one replaces it.
  hideNotice(this);
  if (outcome.deleted) {
    showNotice(this, outcome.notice);
  } else {
    showNotice(this, outcome.notice);
  }
}

void HcHomeScreen::openPastJobs() {
  // The home reloads when the past jobs screen closes (the route above it).
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kHoldConditionPastJobs);
}

void HcHomeScreen::openGuide() {
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kGuide, QVariant::fromValue(holdConditionGuide()));
}

}  // namespace tw
