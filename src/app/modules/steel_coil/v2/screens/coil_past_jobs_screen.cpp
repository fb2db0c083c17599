/*
 * Two screens that share one pattern: the constructor builds a QStackedWidget of pages, and
 * render() picks the page from the controller's state, once at the end of construction and again
 * on every changed signal. User actions go the other way, through coroutines started with
 * runAndForget that call the controller. The list screen makes its rows anew whenever it shows the
 * list, while the detail screen fills its content once and afterwards refreshes just the title,
 * the button and the page. Each screen becomes the parent of its controller.
 */
#include "modules/steel_coil/v2/screens/coil_past_jobs_screen.h"

#include "core/async/tasks.h"
#include "modules/steel_coil/v2/screens/coil_card_row.h"
#include "modules/steel_coil/v2/screens/coil_past_jobs_controller.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "shared/jobs/widgets/jobs_home.h"
#include "shared/jobs/widgets/past_job_detail.h"
#include "shared/jobs/widgets/past_jobs.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw::coil {
namespace {

// The values are page indexes, so their order has to match the addWidget calls in the
// PastJobsScreen constructor: EmptyPage is 2 because the empty state is added third. A page
// inserted in one place but not the other makes render() show the wrong one.
enum ListPage { LoadingPage, ErrorPage, EmptyPage, ListPageIndex };
// Same rule for the PastJobDetailScreen constructor. Both enums are unscoped in one namespace,
// hence the prefixed names.
enum DetailPage { DetailLoadingPage, DetailNotFoundPage, DetailContentPage };

}  // namespace

// A null controller is replaced by a new one. Either way the screen becomes its QObject parent and
// deletes it in the end, so a controller passed in must be on the heap and must not serve a second
// screen.
PastJobsScreen::PastJobsScreen(PastJobsController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new PastJobsController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("coilPastJobsScreen"));
  ScreenFrame* frame = ScreenFrame::fill(this, QStringLiteral("Past Jobs & Reports"));
  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("pastJobsPagesStackedWidget"));
  pages_->addWidget(makeLoadingPage());
  errorPage_ = makeLoadErrorPage();
  pages_->addWidget(errorPage_);

  auto* empty = new QWidget;
  empty->setObjectName(QStringLiteral("emptyStateWidget"));
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->setContentsMargins(32, 32, 32, 32);
  emptyLayout->setSpacing(8);
  emptyLayout->addStretch(1);
  auto* icon = new QLabel(empty);
  icon->setPixmap(Icons::pixmap(QStringLiteral("folder_open"), 56, colors().onSurfaceVariant));
  auto* title = new QLabel(QStringLiteral("No completed jobs yet"), empty);
  title->setObjectName(QStringLiteral("emptyTitleLabel"));
  setTextStyle(title, TextStyle::Title);
  auto* text =
      new QLabel(QStringLiteral("Jobs appear here when you tap 'Complete Job' on an active inspection."), empty);
  text->setObjectName(QStringLiteral("emptyTextLabel"));
  text->setWordWrap(true);
  setTextColor(text, colors().onSurfaceVariant);
  for (QLabel* label : {icon, title, text}) {
    label->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(label);
  }
  // With one part of stretch above and two below, the block sits higher than the middle: 300 spare
  // pixels split into 100 above and 200 below.
  emptyLayout->addStretch(2);
  pages_->addWidget(empty);

  const ScrollColumn body = makeScrollColumn(QStringLiteral("pastJobs"), {16, 12, 16, 24}, 8);
  listHost_ = body.column;
  // The rows get a layout of their own inside the scroll column. Clearing it leaves the stretch
  // after it in place, which keeps a short list at the top.
  listLayout_ = new QVBoxLayout;
  listLayout_->setSpacing(8);
  body.layout->addLayout(listLayout_);
  body.layout->addStretch(1);
  pages_->addWidget(body.scroll);
  frame->setBody(pages_);

  reloadWhenShown(this, [this]() { runAndForget(reload()); });
  connect(controller_, &PastJobsController::changed, this, &PastJobsScreen::render);
  // Gives the stack its page for the controller's present state, since changed may not come until
  // later.
  render();
}

QCoro::Task<> PastJobsScreen::reload() { co_await controller_->load(); }

// The order of the tests matters: loading wins over an error, and an error wins over the jobs.
// Both return before the list is cleared, so the old rows stay in their hidden page until there is
// a result to show.
void PastJobsScreen::render() {
  if (controller_->isLoading()) {
    pages_->setCurrentIndex(LoadingPage);
    return;
  }
  if (!controller_->error().isEmpty()) {
    // The panel is replaced only for the first error or a different text. A retry that fails with
    // the same words keeps the panel already there.
    if (!errorPanel_ || shownError_ != controller_->error()) {
      shownError_ = controller_->error();
      errorPanel_ = replaceLoadError(errorPage_, shownError_, [this]() { runAndForget(reload()); });
    }
    pages_->setCurrentIndex(ErrorPage);
    return;
  }
  // Clears before the empty test too, so that rows of deleted jobs do not linger behind the empty
  // page. Without it every render would append the whole list again.
  clearJobList(listLayout_);
  if (controller_->jobs().isEmpty()) {
    pages_->setCurrentIndex(EmptyPage);
    return;
  }
  const ColorScheme& c = colors();
  for (const Job& job : controller_->jobs()) {
    auto* card = new CardRow(QString(), pastJobDisplayName(job), QStringLiteral("past-job-") + QString::number(job.id),
                             listHost_, controller_->subtitle(job));
    listLayout_->addWidget(card);
    // The job is captured by value, because the click comes long after the loop and a reload may
    // have replaced the controller's list by then. Without a navigator the click does nothing.
    connect(card, &PressableRow::clicked, this, [this, job]() {
      if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kCoilPastJobDetail, QVariant::fromValue(job));
    });
    SwipeAction remove{
        QStringLiteral("Delete"), QStringLiteral("delete"), true, [this, job]() { runAndForget(deleteJob(job)); },
        c.errorContainer,         c.onErrorContainer};
    // Only one direction gets an action; the empty second one leaves the opposite swipe without
    // any.
    SwipeToAct::attachDirectional(card, remove, std::nullopt);
  }
  pages_->setCurrentIndex(ListPageIndex);
}

// The job is taken by value so that the coroutine frame owns it across both waits; a reference
// could outlive the row it came from. On success nothing more happens here, and a failure is shown
// as a notice.
QCoro::Task<> PastJobsScreen::deleteJob(Job job) {
  // The screen can be destroyed while the dialog is open or the deletion runs. The guard then
  // turns null, and it has to be tested after each co_await before any member is used.
  QPointer<PastJobsScreen> self(this);
  const DialogText question = controller_->deleteQuestion(job);
  ConfirmRequest request{question.title, question.text, QStringLiteral("Delete")};
  request.style = ConfirmStyle::DestructiveTonal;
  const bool yes = co_await confirm(this, request);
  if (!self || !yes) co_return;
  const std::optional<QString> failure = co_await controller_->deleteJob(job);
  if (!self || !failure) co_return;
  // Takes down a notice still showing, so that the new failure does not have to share the area
  // with it.
  hideNotice(this);
  showNotice(this, *failure);
}

// Ownership of the controller is as in PastJobsScreen. The job itself is not read here: takeJob()
// is handed on as a callback and fetches it from the route.
PastJobDetailScreen::PastJobDetailScreen(PastJobDetailController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new PastJobDetailController) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("coilPastJobDetailScreen"));
  frame_ = fillPastJobFrame(this);
  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("pastJobPagesStackedWidget"));
  pages_->addWidget(makeLoadingPage());
  auto* notFound = new QLabel(QStringLiteral("Job not found"));
  notFound->setObjectName(QStringLiteral("jobNotFoundLabel"));
  notFound->setAlignment(Qt::AlignCenter);
  pages_->addWidget(notFound);

  const PastJobDetailBody page = makePastJobDetailBody();
  const ScrollColumn body = makeScrollColumn(QStringLiteral("pastJob"), {16, 12, 16, 24}, 10);
  content_ = body.column;
  contentLayout_ = body.layout;
  // The scroll area takes the spare height. The button belongs to the page and not to the scrolled
  // column, so it stays in view however long the content is.
  page.layout->addWidget(body.scroll, 1);
  reactivate_ = addReactivateBar(page, QMargins(16, 8, 16, 12));
  reactivate_->setFixedHeight(52);
  reactivate_->setStyleSheet(QStringLiteral("QPushButton { min-height: 34px; }"));
  pages_->addWidget(page.widget);
  frame_->setBody(pages_);

  connectPastJobDetail(
      this, reactivate_, [this] { runAndForget(reactivate()); }, [this] { takeJob(); });
  connect(controller_, &PastJobDetailController::changed, this, &PastJobDetailScreen::render);
  render();
}

// Without a route an invalid QVariant is passed, and the controller decides what to make of it.
// Loading starts only when it accepts the argument.
void PastJobDetailScreen::takeJob() {
  const Route* route = Route::of(this);
  if (controller_->takeArgument(route ? route->arguments() : QVariant())) runAndForget(controller_->load());
}

// The title is set before any return, so it follows the controller in every state. Loading is
// tested before the job, which keeps "Job not found" from showing while the job is still on its
// way.
void PastJobDetailScreen::render() {
  frame_->setTitle(controller_->title());
  if (controller_->isLoading()) {
    pages_->setCurrentIndex(DetailLoadingPage);
    return;
  }
  if (!controller_->job()) {
    pages_->setCurrentIndex(DetailNotFoundPage);
    return;
  }
  showReactivating(reactivate_, controller_->isReactivating());
  // An empty layout is the mark that the content has not been built. Anything put into
  // contentLayout_ earlier, even a stretch, would keep build() from ever running. Later renders
  // leave the cards as they are.
  if (contentLayout_->count() == 0) build();
  pages_->setCurrentIndex(DetailContentPage);
}

// Needs a job in the controller, as it dereferences it unchecked; render() has returned before
// this call if there is none.
void PastJobDetailScreen::build() {
  const Job& job = *controller_->job();
  QFrame* summary = makeCard(QStringLiteral("jobSummaryCardFrame"), content_);
  auto* summaryLayout = new QVBoxLayout(summary);
  summaryLayout->setContentsMargins(16, 16, 16, 12);
  summaryLayout->setSpacing(4);
  summaryLayout->addWidget(makeJobNameHeading(job.name, summary));
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 4, 0, 0);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->setColumnMinimumWidth(0, 110);
  grid->setColumnStretch(1, 1);
  int row = 0;
  for (const SummaryRow& line : controller_->summaryRows()) {
    QLabel* label = makeSummaryKey(line.label, summary);
    auto* value = new QLabel(line.value, summary);
    // The name is the label in lower case without spaces plus a suffix: "Net Mass" would give
    // "netmassValueLabel". Labels that differ only in case or spaces would end up with the same
    // name.
    value->setObjectName(line.label.toLower().remove(QLatin1Char(' ')) + QStringLiteral("ValueLabel"));
    // QLabel otherwise detects rich text by itself, and a stored value that looks like markup
    // would be rendered instead of shown as typed.
    value->setTextFormat(Qt::PlainText);
    value->setWordWrap(true);
    grid->addWidget(label, row, 0, Qt::AlignTop);
    grid->addWidget(value, row, 1, Qt::AlignTop);
    ++row;
  }
  summaryLayout->addLayout(grid);
  contentLayout_->addWidget(summary);
  addPastReportsSection(
      content_, contentLayout_,
      {job.id, QStringLiteral("steel_coil"),
       QStringLiteral("No reports yet.\nTap 'Export Report' to generate your first one."), controller_->reports()});
}

QCoro::Task<> PastJobDetailScreen::reactivate() {
  // A press without a job, or while a reactivation is under way, is dropped without a message.
  if (!controller_->job() || controller_->isReactivating()) co_return;
  ReactivateSteps steps;
  steps.keptText = QStringLiteral("Coils, photos, and prior export history are kept.");
  steps.reactivate = [this] { return controller_->reactivate(); };
  // Back to the coil home, or to the first route when it is not below.
  steps.homeRoute = QString(routes::kCoil);
  co_await reactivatePastJob(this, std::move(steps));
}

}  // namespace tw::coil
