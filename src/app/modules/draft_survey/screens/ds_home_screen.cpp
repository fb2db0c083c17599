/*
 * Shows the Draft Survey home from the controller's state and turns taps, swipes and menu choices
 * into coroutines on that controller and on the replaceable flows. Data runs one way: the
 * controller's changed signal leads to render(), which rebuilds the job cards from jobs(). The
 * cards' handlers keep only a job id and look the job up again when they run, because a reload may
 * have replaced the list. Where an action still needs the screen after waiting, it keeps a
 * QPointer to it and tests that first, since the screen can be destroyed while a sheet, dialog or
 * write is pending. Import, copy and delete end with a fresh load.
 */
#include "modules/draft_survey/screens/ds_home_screen.h"

#include "core/async/tasks.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/bundle_import_flow.h"
#include "core/guide/module_guides.h"
#include "core/layout/content_width.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "features/guide/guide_routes.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_home_controller.h"
#include "modules/draft_survey/screens/ds_job_card_opener.h"
#include "modules/draft_survey/widgets/ds_job_sheets.h"
#include "modules/draft_survey/widgets/ds_merged_changes_banner.h"
#include "shared/jobs/widgets/job_list_tile.h"
#include "shared/jobs/widgets/jobs_home.h"
#include "shared/jobs/widgets/past_jobs.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/sync_indicators.h"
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

#include <chrono>

namespace tw {
namespace {

using namespace std::chrono_literals;

// The frame name is repeated as the selector of the style sheet in renderJobs(), so the two must
// change together or the card loses its background colour.
const NoJobsCard kNoJobsCard{QStringLiteral("noJobsCardFrame"), QStringLiteral("noJobsLabel"),
                             QStringLiteral("No active jobs.\nTap \"Create New Job\" to start one."), true};

// The job's actions sheet with its export and delete entries.
QCoro::Task<std::optional<DsHomeJobChoice>> chooseJobAction(QWidget* screen, DsJob job) {
  QCoro::Task<std::optional<DsJobAction>> asking = showDsJobActionsSheet(screen, job, true, true);
  const std::optional<DsJobAction> action = co_await std::move(asking);
  // An empty answer is a sheet closed without a choice. It is passed on as empty, and
  // showJobActions() then does nothing.
  if (!action) co_return std::nullopt;
  switch (*action) {
    case DsJobAction::copy: co_return DsHomeJobChoice::copy;
    case DsJobAction::delete_: co_return DsHomeJobChoice::deleteJob;
    // Export leaves the switch and is answered by the return below it, so the function still
    // returns a value if no case matches.
    case DsJobAction::export_: break;
  }
  co_return DsHomeJobChoice::exportJob;
}

// The job's sync sheet; nothing waits for it.
void openSyncSheet(QWidget* screen, DsJob job) { runAndForget(showDsSyncSheet(screen, job)); }

}  // namespace

// Wraps the real flows in the shape the screen calls. The constructor uses this set to fill
// whatever flows its caller left empty.
DsHomeFlows programDsHomeFlows() {
  DsHomeFlows flows;
  flows.importJob = [](QPointer<QWidget> screen) { return BundleImportFlow::shared().run(screen); };
  flows.exportJob = [](QWidget* screen, long long jobId) { return exportJobFlow(screen, jobId); };
  flows.jobActions = chooseJobAction;
  flows.syncSheet = openSyncSheet;
  return flows;
}

// A null controller is replaced by a new one built on the program's services. The layout is built
// once here; afterwards only the heading, the count, the job cards and the visible page change,
// through render().
DsHomeScreen::DsHomeScreen(DsHomeController* controller, DsHomeFlows flows, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new DsHomeController), flows_(std::move(flows)) {
  // Each flow is filled in separately, so a caller can replace just one, say exportJob, and keep
  // the program's other three.
  const DsHomeFlows program = programDsHomeFlows();
  if (!flows_.importJob) flows_.importJob = program.importJob;
  if (!flows_.exportJob) flows_.exportJob = program.exportJob;
  if (!flows_.jobActions) flows_.jobActions = program.jobActions;
  if (!flows_.syncSheet) flows_.syncSheet = program.syncSheet;
  // The screen takes ownership, also of a controller the caller passed in. That controller is
  // destroyed with the screen, so it must be on the heap and must not be shared with a second
  // screen.
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsHomeScreen"));
  // The same screen whether the hub card or the named route built it.
  setProperty("routeName", QString(routes::kDraftSurvey));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Draft Survey"));
  auto* syncNow = new SyncNowButton([this]() { controller_->syncNow(); }, controller_->syncState());
  syncNow->setObjectName(QStringLiteral("syncNowButton"));
  frame_->addActionWidget(syncNow);

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("dsHomeBodyWidget"));
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(0);
  // The banner sits above the pages and not inside them, so it keeps its place whichever page,
  // progress, error or content, is showing.
  banner_ = new DsMergedChangesBanner(controller_->syncState(), [this]() { controller_->acknowledgeConflicts(); });
  bodyLayout->addWidget(banner_);
  pages_ = new LoadStatePages(QStringLiteral("homePagesStackedWidget"));
  bodyLayout->addWidget(pages_, 1);

  const ScrollColumn list = makeScrollColumn(QStringLiteral("dsHome"), {16, 8, 16, 24}, 10);
  // The list's column stays within the content width, centred in the window.
  list.column->setMaximumWidth(ContentWidth::kMaxWidth);
  // The scroll area places a widget narrower than itself at the left by default, so the width
  // limit on the column needs this alignment to go with it.
  list.scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QWidget* content = list.column;
  auto* statusLine = new SyncStatusLine(
      controller_->syncState(), [this]() { controller_->syncNow(); }, content);
  statusLine->setObjectName(QStringLiteral("syncStatusLine"));
  list.layout->addWidget(statusLine);
  const JobsHomeList jobs = addJobsHomeList(content, list.layout);
  heading_ = jobs.heading;
  jobsHost_ = jobs.jobsHost;
  jobsLayout_ = jobs.jobsLayout;
  completedCount_ = jobs.completedCount;
  pages_->setContent(list.scroll);
  // The body takes the full width because the list's column limits itself. The scroll area then
  // spans the window, and the margins beside the column scroll too.
  frame_->setBody(body, BodyWidth::Full);
  pull_ = new PullToRefresh(list.scroll, [this]() { return pullToRefresh(); });

  connect(jobs.create, &QPushButton::clicked, this, [this]() { runAndForget(createJob()); });
  connect(jobs.import, &QPushButton::clicked, this, [this]() { runAndForget(importJob()); });
  connect(jobs.pastJobs, &PressableRow::clicked, this, &DsHomeScreen::openPastJobs);
  connect(jobs.userGuide, &PressableRow::clicked, this, &DsHomeScreen::openGuide);
  // The constructor calls no load() directly; reading is tied to the screen being shown. The task
  // is not awaited, and its result arrives through the changed signal.
  reloadWhenShown(this, [this]() { runAndForget(controller_->load()); });
  connect(controller_, &DsHomeController::changed, this, &DsHomeScreen::render);
  // Draws the state the controller already has, since no changed signal has reached the screen
  // yet. A new controller starts as loading; one passed in with jobs already read shows them at
  // once.
  render();
}

// Runs on every change of the controller. While the load is running or has failed it stops early
// and leaves the heading, count and cards as they were.
void DsHomeScreen::render() {
  const DsHomeController& c = *controller_;
  // The error is optional in the controller but a plain string here, so an empty string stands for
  // no error.
  if (!showLoadState(pages_, c.isLoading(), c.error().value_or(QString()), [this]() { controller_->retryLoad(); }))
    return;
  heading_->setText(c.activeHeading());
  completedCount_->setText(QString::number(c.completedCount()));
  // The cards are rebuilt before the content page is brought forward, so the page does not appear
  // with the previous list.
  renderJobs();
  pages_->showContent();
}

// Throws away all cards and builds them again from jobs(). No pointer to a card or tile may be
// kept across a call; the job id is what lasts.
void DsHomeScreen::renderJobs() {
  clearJobList(jobsLayout_);
  const DsHomeController& c = *controller_;
  if (c.jobs().empty()) {
    QFrame* card = addNoJobsCard(jobsHost_, jobsLayout_, kNoJobsCard);
    card->setStyleSheet(
        QStringLiteral("#noJobsCardFrame { background: %1; }").arg(colors().surfaceContainerLow.name()));
    return;
  }
  for (const DsJob& job : c.jobs()) {
    auto* tile = new JobListTile(QString(), job.name);
    tile->setObjectName(QStringLiteral("jobTile"));
    tile->setSubtitle(DsHomeController::jobSubtitle(job));
    // The id is copied because job refers into the controller's vector, which a later load
    // replaces while the handlers below still exist.
    const long long id = job.id;
    auto* glyph = new SyncGlyph(
        id, job.ownerUserId, [this, id]() { showSyncSheet(id); }, 18, c.syncState(), c.userIdReader());
    glyph->setObjectName(QStringLiteral("jobSyncGlyph"));
    tile->addTrailing(glyph);
    QFrame* card = makeCardWith(tile, QStringLiteral("jobCardFrame"), jobsHost_);
    // The frame is keyed by the job, so the swiped card is the one removed.
    setFocusKey(card, QStringLiteral("ds-job-%1").arg(id));
    tile->setProperty("jobId", id);
    connect(tile, &PressableRow::clicked, this, [this, id]() {
      // The job may have left the list since the card was drawn. The lookup then comes back empty
      // and the tap does nothing.
      if (const std::optional<DsJob> j = controller_->job(id)) runAndForget(openJob(*j));
    });
    // Only a swipe from the end towards the start deletes.
    attachJobCardGestures(
        tile,
        {QStringLiteral("Delete"), QStringLiteral("delete"), true, [this, id]() { runAndForget(swipeDelete(id)); }},
        std::nullopt, [this, id]() { runAndForget(showJobActions(id)); });
    jobsLayout_->addWidget(card);
  }
}

QCoro::Task<> DsHomeScreen::createJob() {
  QPointer<DsHomeScreen> self(this);
  DsHomeController* controller = controller_;
  QCoro::Task<bool> signingIn = signedInFirst(this, [controller]() { return controller->isSignedIn(); });
  const bool signedIn = co_await std::move(signingIn);
  // A destroyed screen gives a null navigator here, so the one test below covers both a screen
  // that is gone and a screen outside a navigator.
  Navigator* nav = self ? Navigator::of(this) : nullptr;
  if (!signedIn || !nav) co_return;
  // The form's pending result is handed over without waiting for it here; followCreatedJob() does
  // the waiting.
  QCoro::Task<> following = followCreatedJob(nav->pushNamed(routes::kDraftSurveyNew));
  co_await std::move(following);
}

// Gives a newly created job's card the same treatment as a card opened from the list. It does not
// open the card, which is already on the navigator, but follows that route's result.
QCoro::Task<> DsHomeScreen::followCreatedJob(QCoro::Task<QVariant> form) {
  QPointer<DsHomeScreen> self(this);
  // The form answers with the job it created once its card has replaced it.
  const QVariant created = co_await std::move(form);
  // Only a result holding exactly a DsJob counts. A form closed without creating a job gives
  // something else, such as an empty QVariant, and there is no card to follow.
  if (!self || created.metaType() != QMetaType::fromType<DsJob>()) co_return;
  const long long jobId = created.value<DsJob>().id;
  Navigator* nav = Navigator::of(this);
  Route* card = nav ? dsJobCardRoute(*nav, jobId) : nullptr;
  if (!card) co_return;
  QCoro::Task<> following = followDsJobCard(QPointer<QWidget>(this), card->result(), jobId,
                                            [this](long long id) { return reopenAfterUpdate(id); });
  co_await std::move(following);
}

QCoro::Task<> DsHomeScreen::importJob() {
  QPointer<DsHomeScreen> self(this);
  QCoro::Task<> importing = flows_.importJob(QPointer<QWidget>(this));
  co_await std::move(importing);
  // The flow returns nothing about its outcome, so the list is read again whether or not a job
  // came in.
  if (self) co_await controller_->load();
}

// Not a coroutine itself: it passes on the opener's task, and the callback lets the opener ask for
// a waiting cloud update to be applied.
QCoro::Task<> DsHomeScreen::openJob(DsJob job) {
  return openDsJobCard(QPointer<QWidget>(this), std::move(job), [this](long long id) { return reopenAfterUpdate(id); });
}

QCoro::Task<DsReopenOutcome> DsHomeScreen::reopenAfterUpdate(long long jobId) {
  return controller_->reopenAfterUpdate(jobId);
}

QCoro::Task<> DsHomeScreen::showJobActions(long long jobId) {
  // This is a copy held for the whole action, so the delete question and the notice name the job
  // the sheet was opened for, even if the list is reloaded meanwhile.
  const std::optional<DsJob> job = controller_->job(jobId);
  if (!job) co_return;
  QPointer<DsHomeScreen> self(this);
  QCoro::Task<std::optional<DsHomeJobChoice>> choosing = flows_.jobActions(this, *job);
  const std::optional<DsHomeJobChoice> choice = co_await std::move(choosing);
  if (!self || !choice) co_return;
  switch (*choice) {
    case DsHomeJobChoice::deleteJob: {
      QCoro::Task<bool> asking = confirmDeleteJob(*job);
      const bool yes = co_await std::move(asking);
      // Dismissing the question and losing the screen end the same way, with nothing deleted.
      if (!yes || !self) break;
      QCoro::Task<> deleting = performDeleteJob(*job);
      co_await std::move(deleting);
      break;
    }
    case DsHomeJobChoice::copy: co_await copyJob(jobId); break;
    case DsHomeJobChoice::exportJob: {
      QCoro::Task<> exporting = flows_.exportJob(this, jobId);
      co_await std::move(exporting);
      break;
    }
  }
}

// Copying needs a signed-in user, so the sign-in step comes first, as in createJob(). The
// controller does the copy and reports either a new job or a failure text.
QCoro::Task<> DsHomeScreen::copyJob(long long jobId) {
  QPointer<DsHomeScreen> self(this);
  DsHomeController* controller = controller_;
  QCoro::Task<bool> signingIn = signedInFirst(this, [controller]() { return controller->isSignedIn(); });
  const bool signedIn = co_await std::move(signingIn);
  if (!signedIn || !self) co_return;
  const DsHomeController::CopyOutcome outcome = co_await controller->copyJob(jobId);
  if (!self) co_return;
  if (outcome.failure) {
    hideNotice(this);
    showNotice(this, *outcome.failure);
    co_return;
  }
  // Neither a failure nor a job came back, so there is nothing to announce or open.
  if (!outcome.job) co_return;
  hideNotice(this);
  showNotice(this, QStringLiteral("Copied - review dates and figures"));
  // The copy's card is followed like any other: its reload reopens the copy.
  QCoro::Task<> opening = openJob(*outcome.job);
  co_await std::move(opening);
  // Runs after the opening task has finished, so the list includes the copy together with the
  // changes made up to then.
  if (self) co_await controller_->load();
}

// The one delete question, shared by the actions sheet and the swipe, so both ask in the same
// words.
QCoro::Task<bool> DsHomeScreen::confirmDeleteJob(DsJob job) {
  ConfirmRequest request{DsHomeController::deleteQuestion(job), DsHomeController::deleteMessage(),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asking = confirm(this, std::move(request));
  co_return co_await std::move(asking);
}

// The swipe skips the actions sheet but not the question. From the answer on it takes the same
// path as the sheet's delete entry.
QCoro::Task<> DsHomeScreen::swipeDelete(long long jobId) {
  const std::optional<DsJob> job = controller_->job(jobId);
  if (!job) co_return;
  QPointer<DsHomeScreen> self(this);
  QCoro::Task<bool> asking = confirmDeleteJob(*job);
  const bool yes = co_await std::move(asking);
  if (!yes || !self) co_return;
  QCoro::Task<> deleting = performDeleteJob(*job);
  co_await std::move(deleting);
}

QCoro::Task<> DsHomeScreen::performDeleteJob(DsJob job) {
  QPointer<DsHomeScreen> self(this);
  DsHomeController* controller = controller_;
  const bool deleted = co_await controller->deleteJob(job.id);
  // A failed delete shows no notice here. The controller records it and reads the list again
  // itself, so the load below is needed only after a success.
  if (!self || !deleted) co_return;
  hideNotice(this);
  showNotice(this, DsHomeController::deletedNotice(job.name));
  co_await controller_->load();
}

// Does nothing for a job that has left the list since its glyph was drawn.
void DsHomeScreen::showSyncSheet(long long jobId) {
  if (const std::optional<DsJob> job = controller_->job(jobId)) flows_.syncSheet(this, *job);
}

void DsHomeScreen::openPastJobs() {
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kDraftSurveyPastJobs);
}

void DsHomeScreen::openGuide() {
  // The guide route is shared between modules, so the guide to show travels along as the route's
  // argument.
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kGuide, QVariant::fromValue(draftSurveyGuide()));
}

QCoro::Task<> DsHomeScreen::pullToRefresh() { return controller_->pullToRefresh(); }

}  // namespace tw
