/*
 * Shows the completed jobs as a list of cards and a single job as a detail page, both redrawn by
 * render() whenever their controller emits changed(). The list page rebuilds its cards from
 * scratch on each successful render, and its handlers keep only job ids, looking the job up again
 * when they run. The detail page takes its job from the route, loads once it has it, and builds
 * its content a single time. Sheets, sign-in and cards are awaited in coroutines, where a QPointer
 * guards the use of the list page after a wait.
 */
#include "modules/draft_survey/screens/ds_past_jobs_screen.h"

#include "core/async/tasks.h"
#include "core/jobs/job_identity.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "modules/draft_survey/presentation/ds_job_summary.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_job_card_opener.h"
#include "modules/draft_survey/widgets/ds_job_sheets.h"
#include "modules/draft_survey/widgets/ds_job_summary_card.h"
#include "shared/jobs/widgets/job_list_tile.h"
#include "shared/jobs/widgets/jobs_home.h"
#include "shared/jobs/widgets/past_job_detail.h"
#include "shared/jobs/widgets/past_jobs.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/sync_indicators.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/gestures.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace tw {
namespace {

// One past job: name, subtitle, the sync glyph and a chevron.
class DsPastJobTile : public JobListTileBase {
 public:
  // The texts are fixed here at construction; a changed job is shown by the new tile that render()
  // makes, not by updating this one.
  DsPastJobTile(const DsJob& job, std::function<void()> onSyncTap, SyncState& state, QWidget* parent = nullptr)
      : JobListTileBase(64, QMargins(16, 10, 12, 10), 12, Veil{false, false}, parent) {
    setObjectName(QStringLiteral("pastJobDsPastJobTile"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = makeTileTitle(job.name, this, true);
    auto* subtitle = new QLabel(dsPastJobSubtitle(job), this);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));
    // QLabel would otherwise detect rich text by itself, and a job text containing tags would be
    // drawn as markup.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    setTextColor(subtitle, colors().onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row()->addLayout(texts, 1);
    auto* glyph = new SyncGlyph(
        job.id, job.ownerUserId, std::move(onSyncTap), 18, state, [] { return signedInUserId(); }, this);
    glyph->setObjectName(QStringLiteral("jobSyncGlyph"));
    row()->addWidget(glyph, 0, Qt::AlignVCenter);
    addChevron(false);
  }
};

}  // namespace

// services_ is declared before controller_, so it is copied before the parameter is moved into the
// controller. Swapping the two members in the class would leave the copy with moved-from contents.
DsPastJobsScreen::DsPastJobsScreen(DsPastJobsServices services, QWidget* parent)
    : QWidget(parent), services_(services), controller_(new DsPastJobsController(std::move(services), this)) {
  setObjectName(QStringLiteral("dsPastJobsScreen"));
  ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Past Jobs & Reports"));
  pages_ = new LoadStatePages(QStringLiteral("pastJobsLoadStatePages"));
  const ScrollColumn body = makeScrollColumn(QStringLiteral("pastJobs"), {16, 12, 16, 24}, 8);
  listHost_ = body.column;
  listLayout_ = body.layout;
  pages_->setContent(body.scroll);
  frame->setBody(pages_);
  pull_ = new PullToRefresh(body.scroll, [this] { return controller_->pullToRefresh(); });

  reloadWhenShown(this, [this]() { controller_->load(); });
  connect(controller_, &DsPastJobsController::changed, this, &DsPastJobsScreen::render);
  // The first render shows the loading page, because the controller starts out with isLoading()
  // true and no error.
  render();
}

void DsPastJobsScreen::render() {
  const DsPastJobsController& c = *controller_;
  // The error is tested first: a failed first load leaves isLoading() true, and the opposite order
  // would show the loading page and hide the message. The retry goes through load(), whose
  // changed() brings control back here.
  if (!c.loadError().isEmpty()) return pages_->showError(c.loadError(), [this] { controller_->load(); });
  if (c.isLoading()) return pages_->showLoading();
  clearJobList(listLayout_);
  if (c.jobs().empty()) addNoPastJobsLabel(listHost_, listLayout_);
  // This page's services_ are as the caller passed them, not the filled-in copy inside the
  // controller, so a null sync state needs its fallback here.
  SyncState& state = services_.syncState ? *services_.syncState : SyncState::instance();
  for (const DsJob& job : c.jobs()) {
    // The handlers below capture this copy of the id. A reference to job would dangle after the
    // next load() replaces the vector.
    const long long id = job.id;
    auto* tile = new DsPastJobTile(
        job, [this, id] { runAndForget(showSyncSheet(id)); }, state);
    QFrame* card = makeCardWith(tile, QStringLiteral("pastJobCardFrame"), listHost_);
    card->setProperty("jobId", id);
    setFocusKey(card, QStringLiteral("ds-past-job-%1").arg(id));
    connect(tile, &PressableRow::clicked, this, [this, id] { openJob(id); });
    LongPress::attach(tile, [this, id](QPoint) { runAndForget(showJobActions(id)); });
    listLayout_->addWidget(card);
  }
  listLayout_->addStretch(1);
  pages_->showContent();
}

// Passes the listed job itself as the route argument, as the detail page accepts nothing but a
// DsJob. Without a navigator, or with an id that has left the list, nothing happens.
void DsPastJobsScreen::openJob(long long jobId) {
  Navigator* nav = Navigator::of(this);
  const std::optional<DsJob> job = controller_->jobWithId(jobId);
  if (nav && job) nav->pushNamed(routes::kDraftSurveyPastJob, QVariant::fromValue(*job));
}

QCoro::Task<> DsPastJobsScreen::showSyncSheet(long long jobId) {
  const std::optional<DsJob> job = controller_->jobWithId(jobId);
  if (!job) co_return;
  // The caller's services are used only when both are given; with just one of them the sheet falls
  // back to its own defaults for both.
  if (services_.syncState && services_.syncNow) {
    QCoro::Task<> showing = showDsSyncSheet(this, *job, *services_.syncState, services_.syncNow);
    co_await std::move(showing);
  } else {
    QCoro::Task<> showing = showDsSyncSheet(this, *job);
    co_await std::move(showing);
  }
}

QCoro::Task<> DsPastJobsScreen::showJobActions(long long jobId) {
  const std::optional<DsJob> job = controller_->jobWithId(jobId);
  if (!job) co_return;
  // The page can be closed while a sheet or the sign-in is open, so self is tested after those
  // waits before any member is used.
  QPointer<DsPastJobsScreen> self(this);
  QCoro::Task<std::optional<DsJobAction>> asking = showDsJobActionsSheet(this, *job, false, false);
  const std::optional<DsJobAction> action = co_await std::move(asking);
  // A sheet that returns no action compares unequal to copy, so it ends here just as any other
  // action does.
  if (!self || action != DsJobAction::copy) co_return;
  DsCopyOutcome outcome = controller_->copyJob(jobId);
  if (outcome.signInRequired) {
    // The copy goes on once the surveyor has signed in.
    QCoro::Task<bool> signingIn = signedInFirst(this, {});
    const bool signedIn = co_await std::move(signingIn);
    if (!signedIn || !self) co_return;
    // The first attempt created nothing because it stopped at the sign-in test, so calling again
    // cannot make a second copy. If the token is absent even now, the action ends silently instead
    // of asking in a loop.
    outcome = controller_->copyJob(jobId);
    if (outcome.signInRequired) co_return;
  }
  if (outcome.notice) {
    // The earlier notice is taken down first, so the one about this copy replaces it.
    hideNotice(this);
    showNotice(this, *outcome.notice);
    co_return;
  }
  if (!outcome.copied) co_return;
  hideNotice(this);
  showNotice(this, QStringLiteral("Copied - review dates and figures"));
  // The list reloads when the card closes (RouteAwareness::nextPopped); a
  // card that asks for its job's cloud update is answered as the home does.
  DsPastJobsController* controller = controller_;
  QCoro::Task<> opening = openDsJobCard(QPointer<QWidget>(this), *outcome.copied,
                                        [controller](long long id) { return controller->reopenAfterUpdate(id); });
  co_await std::move(opening);
}

DsPastJobDetailScreen::DsPastJobDetailScreen(DsPastJobsServices services, ReportGenerationsRepository* reports,
                                             QWidget* parent)
    : QWidget(parent), controller_(new DsPastJobDetailController(std::move(services), this)), reports_(reports) {
  setObjectName(QStringLiteral("dsPastJobDetailScreen"));
  frame_ = fillPastJobFrame(this);
  const PastJobDetailBody outer = makePastJobDetailBody();
  auto* stack = new QWidget(outer.widget);
  auto* stackLayout = new QVBoxLayout(stack);
  stackLayout->setContentsMargins(0, 0, 0, 0);
  pages_ = new LoadStatePages(QStringLiteral("pastJobLoadStatePages"), stack);
  const ScrollColumn body = makeScrollColumn(QStringLiteral("pastJob"), {16, 12, 16, 16}, 10);
  // build() fills this scrolling column later; until then the page area shows only its loading or
  // error page.
  content_ = body.column;
  contentLayout_ = body.layout;
  pages_->setContent(body.scroll);
  stackLayout->addWidget(pages_);
  notFound_ = new QLabel(QStringLiteral("Job not found"), stack);
  notFound_->setObjectName(QStringLiteral("notFoundLabel"));
  // The member is declared as a plain QWidget, which has no alignment, hence the cast back to the
  // label created just above.
  static_cast<QLabel*>(notFound_)->setAlignment(Qt::AlignCenter);
  stackLayout->addWidget(notFound_, 1);
  outer.layout->addWidget(stack, 1);
  reactivate_ = addReactivateBar(outer, QMargins(16, 8, 16, 16));
  reactivate_->setMinimumHeight(52);
  frame_->setBody(outer.widget);

  connectPastJobDetail(
      this, reactivate_, [this] { runAndForget(reactivate()); }, [this] { takeArgument(); });
  connect(controller_, &DsPastJobDetailController::changed, this, &DsPastJobDetailScreen::render);
  render();
}

// The controller accepts an argument once and returns false afterwards, so repeated calls neither
// replace the job nor count its surveys again.
void DsPastJobDetailScreen::takeArgument() {
  const Route* route = Route::of(this);
  if (route && controller_->takeArgument(route->arguments())) controller_->load();
}

void DsPastJobDetailScreen::build() {
  // Dereferenced without a test: render() calls this only after it has returned for a missing job.
  const DsJob& job = *controller_->job();
  contentLayout_->addWidget(new DsJobSummaryCard(job, controller_->surveyCount(), content_));
  contentLayout_->addSpacing(8);
  addPastReportsSection(content_, contentLayout_,
                        {job.id, QStringLiteral("draft_survey"), QStringLiteral("No reports for this job."), reports_});
  built_ = true;
}

void DsPastJobDetailScreen::render() {
  const DsPastJobDetailController& c = *controller_;
  frame_->setTitle(c.title());
  // A page still waiting for its argument counts as found, so "Job not found" appears only after
  // loading has ended without a job.
  const bool found = c.job().has_value() || c.isLoading();
  pages_->setVisible(found);
  notFound_->setVisible(!found);
  // The bar depends on the job alone, so it also stays visible while the surveys are being counted
  // and when that count failed.
  reactivate_->setVisible(c.job().has_value());
  showReactivating(reactivate_, c.isReactivating());
  if (!c.loadError().isEmpty()) return pages_->showError(c.loadError(), [this] { controller_->load(); });
  if (c.isLoading() || !c.job()) return pages_->showLoading();
  // The detail shows the job as it was handed over; it is drawn once.
  if (!built_) build();
  pages_->showContent();
}

QCoro::Task<> DsPastJobDetailScreen::reactivate() {
  // Stops a second press while a reactivation is running, and also after one has succeeded, since
  // the controller then keeps its flag set.
  if (!controller_->job() || controller_->isReactivating()) co_return;
  ReactivateSteps steps;
  steps.keptText = QStringLiteral("Surveys, tank figures, particulars, and prior certificates are kept.");
  // The controller's call is synchronous; this lambda only wraps it in the task that the shared
  // steps expect. A returned text is the failure notice, an empty optional means success.
  steps.reactivate = [this]() -> QCoro::Task<std::optional<QString>> { co_return controller_->reactivate(); };
  steps.homeRoute = QString(routes::kDraftSurvey);
  co_await reactivatePastJob(this, std::move(steps));
}

}  // namespace tw
