/*
 * Builds the coil home page once, in the constructor, and from then on refills it from its
 * CoilHomeController. The controller's changed() signal leads to render(), which leaves the page
 * to the loading or error state or fills in the header, the count and new job cards. Loads are
 * started at construction, after a route above is popped, on retry and after an import. Exporting
 * and deleting go through the same coroutines whether they begin with a swipe or in the actions
 * sheet. importJob() and deleteJob() wait for other screens or dialogs and check a QPointer before
 * they touch this screen again.
 */
#include "modules/steel_coil/v2/screens/coil_home_screen.h"
#include "features/auth/sign_in_first.h"

#include "core/async/tasks.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/bundle_import_flow.h"
#include "core/guide/module_guide.h"
#include "core/guide/module_guides.h"
#include "features/debug/debug_routes.h"
#include "features/guide/guide_routes.h"
#include "modules/steel_coil/v2/screens/coil_card_row.h"
#include "modules/steel_coil/v2/screens/coil_home_controller.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "shared/jobs/widgets/jobs_home.h"
#include "shared/jobs/widgets/past_jobs.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/gestures.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tw::coil {

namespace {

const QColor kDeleteRed(0xD3, 0x2F, 0x2F);

}  // namespace

CoilInspectionHomeScreen::CoilInspectionHomeScreen(CoilHomeController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new CoilHomeController), exportJob_(exportJobFlow) {
  // A controller passed in becomes a child too, so Qt deletes it with the screen; it must be
  // heap-allocated and not be deleted again by whoever made it.
  controller_->setParent(this);
  setObjectName(QStringLiteral("coilHomeScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Coil Inspection"));

  pages_ = new LoadStatePages(QStringLiteral("coilHomePagesStackedWidget"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("coilHome"), {16, 12, 16, 24}, 10);
  QWidget* column = body.column;
  const auto [create, import] = makeCreateImportButtons(column, 48);
  body.layout->addWidget(create);
  body.layout->addWidget(import);
  body.layout->addSpacing(8);
  header_ = makeSectionLabel(QString(), QStringLiteral("activeJobsHeadingLabel"));
  body.layout->addWidget(header_);
  jobsHost_ = new QWidget(column);
  jobsHost_->setObjectName(QStringLiteral("activeJobsWidget"));
  jobsLayout_ = new QVBoxLayout(jobsHost_);
  jobsLayout_->setContentsMargins(0, 0, 0, 0);
  jobsLayout_->setSpacing(8);
  body.layout->addWidget(jobsHost_);
  body.layout->addSpacing(8);
  pastJobs_ = new CardRow(QStringLiteral("folder"), QStringLiteral("Past Jobs & Reports"),
                          QStringLiteral("pastJobsTile"), column);
  auto* guide =
      new CardRow(QStringLiteral("menu_book"), QStringLiteral("User Guide"), QStringLiteral("userGuideTile"), column);
  body.layout->addWidget(pastJobs_);
  body.layout->addWidget(guide);
  version_ = new QLabel(controller_->versionText(), column);
  version_->setObjectName(QStringLiteral("versionLabel"));
  version_->setAlignment(Qt::AlignCenter);
  version_->setContentsMargins(16, 12, 16, 12);
  setTextStyle(version_, TextStyle::Small);
  setTextColor(version_, colors().onSurfaceVariant);
  // A QLabel has no clicked signal, so its taps are picked up in eventFilter().
  version_->installEventFilter(this);
  body.layout->addWidget(version_, 0, Qt::AlignHCenter);
  body.layout->addStretch(1);
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  connect(create, &QPushButton::clicked, this, &CoilInspectionHomeScreen::createJob);
  connect(import, &QPushButton::clicked, this, [this]() { runAndForget(importJob()); });
  connect(pastJobs_, &PressableRow::clicked, this, [this]() {
    if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kCoilPastJobs);
  });
  connect(guide, &PressableRow::clicked, this, [this]() {
    if (Navigator* nav = Navigator::of(this))
      nav->pushNamed(routes::kGuide, QVariant::fromValue(coilInspectionGuide()));
  });

  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::nextPopped, this, [this]() { runAndForget(reload()); });
  // Connected before the load starts, so that a changed() emitted during it reaches render(). The
  // direct render() call then shows the controller's present state, which for a new controller is
  // loading.
  connect(controller_, &CoilHomeController::changed, this, &CoilInspectionHomeScreen::render);
  render();
  runAndForget(reload());
  controller_->loadVersion();
}

QCoro::Task<> CoilInspectionHomeScreen::reload() { co_await controller_->load(); }

// Counts releases, not presses: in a quick series Qt delivers every second press as a double-click
// event, while the release still comes each time, so five fast taps give five counts. A left
// release on the version label is consumed here; everything else takes the usual way.
bool CoilInspectionHomeScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == version_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    tapVersion();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CoilInspectionHomeScreen::render() {
  // Set ahead of the load check, so the label is up to date even when the method returns early.
  version_->setText(controller_->versionText());
  if (!showLoadState(pages_, controller_->isLoading(), controller_->error(),
                     [this]() { runAndForget(controller_->retryLoad()); }))
    return;
  header_->setText(controller_->activeHeader());
  pastJobs_->setCount(controller_->completedCount());
  // The cards are built before showContent(), so the page appears already filled.
  renderJobs();
  pages_->showContent();
}

// Rebuilds the whole list instead of updating cards. That is also what brings back a card hidden
// by deleteJob(): if its job is still in the list after the reload, it gets a new, visible card.
void CoilInspectionHomeScreen::renderJobs() {
  clearJobList(jobsLayout_);
  if (controller_->jobs().isEmpty()) {
    addNoJobsCard(jobsHost_, jobsLayout_,
                  {QStringLiteral("noActiveJobsCardFrame"), QStringLiteral("noActiveJobsLabel"),
                   QStringLiteral("No active jobs.\nTap “Create New Job” to start one."), true});
    return;
  }
  for (const Job& job : controller_->jobs()) {
    // The name made from the id, "job-42" for job 42, is the one deleteJob() searches for, so the
    // two places must change together.
    auto* card = new CardRow(QString(), job.name, QStringLiteral("job-") + QString::number(job.id), jobsHost_,
                             controller_->subtitle(job));
    jobsLayout_->addWidget(card);
    // The job is captured by value, here and in the handlers below: the loop variable refers into
    // the controller's list, which a later load may replace while the card still exists.
    connect(card, &PressableRow::clicked, this, [this, job]() { openJob(job); });
    SwipeAction remove{QStringLiteral("Delete job"),
                       QStringLiteral("delete"),
                       true,
                       [this, job]() { runAndForget(deleteJob(job)); },
                       kDeleteRed,
                       QColor(Qt::white)};
    SwipeAction share{QStringLiteral("Export job"), QStringLiteral("share"), false,
                      [this, job]() { runAndForget(exportJob(job)); }};
    // Delete and export are both SwipeActions, so the compiler would not notice if the two
    // arguments were swapped.
    attachJobCardGestures(card, remove, share, [this, job]() { runAndForget(showJobActions(job)); });
  }
}

void CoilInspectionHomeScreen::createJob() {
  CoilHomeController* controller = controller_;
  // The route is chosen when the lambda runs, so the sign-in state is read at that moment. The
  // lambda holds the controller, not the screen.
  runAndForget(openChosenRoute(this, [controller]() {
    return std::optional<ChosenRoute>(ChosenRoute{controller->createJobRoute(), QVariant()});
  }));
}

QCoro::Task<> CoilInspectionHomeScreen::importJob() {
  QPointer<CoilInspectionHomeScreen> self(this);
  co_await BundleImportFlow::shared().run(QPointer<QWidget>(this));
  // The screen may have been closed while the import flow ran. The reload does not depend on how
  // the flow ended.
  if (self) co_await self->reload();
}

void CoilInspectionHomeScreen::openJob(const Job& job) {
  // The argument is a QVariant holding exactly a Job, the type that
  // CoilJobCardController::takeArgument() tests for.
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kCoilJob, QVariant::fromValue(job));
}

// The job is taken by value because a coroutine's reference parameter could dangle once it has
// been suspended. An empty function given to setExportJob() makes the export do nothing.
QCoro::Task<> CoilInspectionHomeScreen::exportJob(Job job) {
  // The card stays where it is: nothing is reloaded after an export.
  if (exportJob_) co_await exportJob_(this, job.id);
}

QCoro::Task<> CoilInspectionHomeScreen::deleteJob(Job job) {
  QPointer<CoilInspectionHomeScreen> self(this);
  const DialogText question = controller_->deleteQuestion(job);
  ConfirmRequest request{question.title, question.text, QStringLiteral("Delete")};
  const bool yes = co_await confirm(this, request);
  // The screen is tested first: if it was closed along with the dialog, no member may be used,
  // whatever the answer was.
  if (!self || !yes) co_return;
  // The card leaves the list at once; the reload after the delete settles it.
  if (QWidget* card = jobsHost_->findChild<QWidget*>(QStringLiteral("job-") + QString::number(job.id))) card->hide();
  const QString notice = co_await controller_->deleteJob(job);
  if (!self) co_return;
  // Takes down a notice still showing, such as that of a delete just before, so that this result
  // replaces it.
  hideNotice(this);
  showNotice(this, notice);
}

QCoro::Task<> CoilInspectionHomeScreen::showJobActions(Job job) {
  JobSheetHandlers handlers;
  // The handlers call the same methods as the swipes, so a delete from the sheet asks for
  // confirmation as well. Each call copies the job into the new coroutine, which therefore does
  // not depend on the handler staying alive.
  handlers.exportJob = [this, job] { return exportJob(job); };
  handlers.deleteJob = [this, job] { return deleteJob(job); };
  co_await runJobActionsSheet(this, job.name, std::move(handlers));
}

void CoilInspectionHomeScreen::tapVersion() {
  if (!controller_->tapVersion()) return;
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kDebugLogs);
}

}  // namespace tw::coil
