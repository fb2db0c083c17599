/*
 * Draws the list of completed hold condition jobs and the page of one such job. Each screen owns
 * its controller, shows a stack of pages, and lets render() choose the page from the controller's
 * state whenever the controller emits changed. Tapping a row pushes the detail route with the
 * whole HcJob as argument, and the detail screen offers that argument to its own controller before
 * it loads. Delete, export and reactivate are coroutines started through runAndForget, so they can
 * wait for a dialog while the screen stays usable.
 */
#include "modules/hold_condition/screens/hc_past_jobs_screen.h"

#include "core/async/tasks.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/screens/hc_home_controller.h"
#include "modules/hold_condition/screens/hc_home_screen.h"
#include "modules/hold_condition/screens/hc_past_jobs_controller.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "shared/jobs/widgets/jobs_home.h"
#include "shared/jobs/widgets/past_job_detail.h"
#include "shared/jobs/widgets/past_jobs.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/gestures.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {
namespace {

// These are indexes into the stacked widgets below, so both constructors must add their pages in
// this order. The list screen adds just the first three and never selects kNotFoundPage; the
// detail screen adds all four.
enum Page { kLoadingPage, kErrorPage, kContentPage, kNotFoundPage };

}  // namespace

// Takes ownership of the controller, passed in or made here, by becoming its parent, so a caller
// must not delete it afterwards. An empty exporter is replaced by the program's own, which leaves
// exporter_ callable for exportJob.
HcPastJobsScreen::HcPastJobsScreen(HcPastJobsController* controller, HcJobExporter exporter, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : new HcPastJobsController),
      exporter_(exporter ? std::move(exporter) : programJobExporter()) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("hcPastJobsScreen"));
  ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Past Jobs"));
  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("pastJobsPagesStackedWidget"));
  pages_->addWidget(makeLoadingPage());
  errorPage_ = makeLoadErrorPage();
  pages_->addWidget(errorPage_);
  const ScrollColumn body = makeScrollColumn(QStringLiteral("pastJobs"), {16, 12, 16, 24}, 8);
  listHost_ = body.column;
  listLayout_ = body.layout;
  pages_->addWidget(body.scroll);
  frame->setBody(pages_);

  // The load hangs on the screen being shown rather than running once here, so a job reactivated
  // or deleted elsewhere can leave the list when the user comes back.
  reloadWhenShown(this, [this]() { controller_->load(); });
  connect(controller_, &HcPastJobsController::changed, this, &HcPastJobsScreen::render);
  // Nothing has been emitted yet, so this first call picks the page that matches the controller's
  // starting state.
  render();
}

// An error wins over loading, and loading wins over the list. The rows are touched in the last
// case alone, so a reload leaves them as they were until it has finished.
void HcPastJobsScreen::render() {
  const HcPastJobsController& c = *controller_;
  if (!c.loadError().isEmpty()) {
    // Further changed signals with the same message leave the error page alone, so its retry
    // button is not swapped while in use. shownError_ is emptied as soon as a render finds no
    // error, so the same message after a retry counts as new.
    if (shownError_ != c.loadError()) {
      shownError_ = c.loadError();
      replaceLoadError(errorPage_, shownError_, [this]() { controller_->load(); });
    }
    pages_->setCurrentIndex(kErrorPage);
    return;
  }
  shownError_.clear();
  if (c.isLoading()) {
    pages_->setCurrentIndex(kLoadingPage);
    return;
  }
  // The rows are rebuilt from scratch. Without this step each render would add its cards below the
  // previous ones and their closing stretch.
  clearJobList(listLayout_);
  if (c.jobs().empty()) addNoPastJobsLabel(listHost_, listLayout_);
  for (const HcJob& job : c.jobs()) {
    auto* tile = new JobListTile(QString(), job.name);
    tile->setObjectName(QStringLiteral("pastJobTile"));
    tile->setSubtitle(HcPastJobsController::jobSubtitle(job));
    QFrame* card = makeCardWith(tile, QStringLiteral("pastJobCardFrame"), listHost_);
    setFocusKey(card, QStringLiteral("hc-past-job-%1").arg(job.id));
    // The handlers keep the id and not the job, because job refers into the controller's list,
    // which a reload may replace while the tile still exists.
    const long long id = job.id;
    connect(tile, &PressableRow::clicked, this, [this, id]() { openJob(id); });
    attachJobCardGestures(
        tile, {QStringLiteral("Delete"), QStringLiteral("delete"), true, [this, id]() { runAndForget(deleteJob(id)); }},
        SwipeAction{QStringLiteral("Export job"), QStringLiteral("share"), false,
                    [this, id]() { runAndForget(exportJob(id)); }},
        [this, id]() { runAndForget(showJobActions(id)); });
    listLayout_->addWidget(card);
  }
  listLayout_->addStretch(1);
  pages_->setCurrentIndex(kContentPage);
}

// Pushes a copy of the job, so the detail page does not depend on this list staying loaded. An id
// that is no longer listed opens nothing, and neither does a screen outside a navigator.
void HcPastJobsScreen::openJob(long long jobId) {
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  for (const HcJob& job : controller_->jobs())
    if (job.id == jobId) nav->pushNamed(routes::kHoldConditionPastJob, QVariant::fromValue(job));
}

// The empty name doubles as the sign for "not found", so a job that left the list between the
// gesture and this call gets no sheet.
QCoro::Task<> HcPastJobsScreen::showJobActions(long long jobId) {
  QString name;
  for (const HcJob& job : controller_->jobs())
    if (job.id == jobId) name = job.name;
  if (name.isEmpty()) co_return;
  JobSheetHandlers handlers;
  handlers.exportJob = [this, jobId] { return exportJob(jobId); };
  co_await runJobActionsSheet(this, name, std::move(handlers));
}

QCoro::Task<> HcPastJobsScreen::exportJob(long long jobId) {
  QCoro::Task<> exporting = exporter_(this, jobId);
  co_await std::move(exporting);
}

// Looks the job up, asks, then deletes through the controller. The job is copied first because the
// list can be reloaded while the question is open, which would end the life of a reference into
// it.
QCoro::Task<> HcPastJobsScreen::deleteJob(long long jobId) {
  std::optional<HcJob> job;
  for (const HcJob& j : controller_->jobs())
    if (j.id == jobId) job = j;
  if (!job) co_return;
  // The coroutine can outlast the screen, so members may be used after a wait only once self has
  // been tested. That is why it is tested after the question and again after the delete.
  QPointer<HcPastJobsScreen> self(this);
  QCoro::Task<bool> asked = confirmHcJobDelete(this, *job, controller_->areaCount(jobId));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  HcPastJobsController* controller = controller_;
  const std::optional<QString> failure = co_await controller->deleteJob(jobId);
  if (self && failure) {
    // An earlier notice is taken down first so that the failure shows at once.
    hideNotice(this);
    showNotice(this, *failure);
  }
}

// Builds the four pages and the reactivate bar, then connects the signals. The job is not known
// yet: it comes with the route, through the takeArgument callback given to connectPastJobDetail.
HcPastJobDetailScreen::HcPastJobDetailScreen(HcPastJobDetailController* controller,
                                             ReportGenerationsRepository* reports, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new HcPastJobDetailController), reports_(reports) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("hcPastJobDetailScreen"));
  frame_ = fillPastJobFrame(this);
  const PastJobDetailBody outer = makePastJobDetailBody();
  pages_ = new QStackedWidget(outer.widget);
  pages_->setObjectName(QStringLiteral("pastJobPagesStackedWidget"));
  pages_->addWidget(makeLoadingPage());
  errorPage_ = makeLoadErrorPage();
  pages_->addWidget(errorPage_);
  const ScrollColumn body = makeScrollColumn(QStringLiteral("pastJob"), {16, 12, 16, 16}, 10);
  content_ = body.column;
  contentLayout_ = body.layout;
  pages_->addWidget(body.scroll);
  auto* notFound = new QWidget;
  auto* notFoundLayout = new QVBoxLayout(notFound);
  auto* notFoundLabel = new QLabel(QStringLiteral("Job not found"), notFound);
  notFoundLabel->setObjectName(QStringLiteral("notFoundLabel"));
  notFoundLayout->addWidget(notFoundLabel, 0, Qt::AlignCenter);
  pages_->addWidget(notFound);
  outer.layout->addWidget(pages_, 1);
  reactivate_ = addReactivateBar(outer, QMargins(16, 8, 16, 16));
  reactivate_->setMinimumHeight(52);
  frame_->setBody(outer.widget);

  connectPastJobDetail(
      this, reactivate_, [this] { runAndForget(reactivate()); }, [this] { takeArgument(); });
  connect(controller_, &HcPastJobDetailController::changed, this, &HcPastJobDetailScreen::render);
  render();
}

// Loads only when the controller accepts the argument, so a refused argument starts no second
// load.
void HcPastJobDetailScreen::takeArgument() {
  const Route* route = Route::of(this);
  if (route && controller_->takeArgument(route->arguments())) controller_->load();
}

// Fills the content page from the controller's job. It must not run without one, since the
// optional is dereferenced unchecked; render() calls it after its own test for a job.
void HcPastJobDetailScreen::build() {
  const HcJob& job = *controller_->job();
  QFrame* summary = makeCard(QStringLiteral("summaryCardFrame"), content_);
  auto* layout = new QVBoxLayout(summary);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(0);
  layout->addWidget(makeJobNameHeading(job.name, summary));
  layout->addSpacing(6);
  for (const auto& [label, value] : controller_->summaryRows()) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 4);
    QLabel* key = makeSummaryKey(label, summary);
    auto* text = new QLabel(value, summary);
    // The object name comes from the label: a row labelled "Status" would give "statusValueLabel".
    // Changing a label therefore changes the name by which the widget is found.
    text->setObjectName(label.toLower() + QStringLiteral("ValueLabel"));
    // QLabel guesses the format by default, so a value containing something like "<b>" would be
    // drawn as markup instead of as typed.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    row->addWidget(key, 0, Qt::AlignTop);
    row->addWidget(text, 1, Qt::AlignTop);
    layout->addLayout(row);
  }
  contentLayout_->addWidget(summary);
  addPastReportsSection(
      content_, contentLayout_,
      {job.id, QString::fromLatin1(hc::kReportModuleType), QStringLiteral("No reports for this job."), reports_});
  built_ = true;
}

// The title, the button's visibility and its busy state are set before the early returns, so they
// follow the controller on the error, loading and not-found pages too.
void HcPastJobDetailScreen::render() {
  const HcPastJobDetailController& c = *controller_;
  frame_->setTitle(c.title());
  reactivate_->setVisible(c.job().has_value());
  showReactivating(reactivate_, c.isReactivating());
  if (!c.loadError().isEmpty()) {
    replaceLoadError(errorPage_, c.loadError(), [this]() { controller_->load(); });
    pages_->setCurrentIndex(kErrorPage);
    return;
  }
  if (c.isLoading()) {
    pages_->setCurrentIndex(kLoadingPage);
    return;
  }
  // Reached with no error and no load running, so a missing job here means there is none to show,
  // not that it is still on its way.
  if (!c.job()) {
    pages_->setCurrentIndex(kNotFoundPage);
    return;
  }
  // The detail shows the job as it was handed over; it is drawn once.
  if (!built_) build();
  pages_->setCurrentIndex(kContentPage);
}

// The guard turns a second press during a running reactivation into a no-op.
QCoro::Task<> HcPastJobDetailScreen::reactivate() {
  if (!controller_->job() || controller_->isReactivating()) co_return;
  ReactivateSteps steps;
  steps.keptText = QStringLiteral("Areas, findings, photos, and prior reports are kept.");
  // This lambda is itself a coroutine, and its captured pointer lives in the lambda object, not in
  // the coroutine frame. The object must therefore stay alive until the task it returned has
  // finished.
  steps.reactivate = [this]() -> QCoro::Task<std::optional<QString>> { co_return controller_->reactivate(); };
  steps.homeRoute = QString(routes::kHoldCondition);
  co_await reactivatePastJob(this, std::move(steps));
}

}  // namespace tw
