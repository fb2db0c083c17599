/*
 * Builds the stowage home page once and afterwards changes only its variable parts: the past jobs
 * count and the job cards. Data flows one way: an action awaits the controller, the controller
 * emits changed(), and render() draws what the controller then holds. Buttons and gestures start
 * coroutines that may outlast the screen, so those that go on using it after a wait check a
 * QPointer first.
 */
#include "modules/stowage/screens/stow_home_screen.h"

#include "core/async/tasks.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/bundle_import_flow.h"
#include "core/guide/module_guides.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "features/guide/guide_routes.h"
#include "features/settings/settings_tile.h"
#include "modules/stowage/screens/stow_home_controller.h"
#include "modules/stowage/screens/stowage_routes.h"
#include "modules/stowage/widgets/stow_list_tile.h"
#include "shared/jobs/widgets/jobs_home.h"
#include "shared/jobs/widgets/past_jobs.h"
#include "shared/widgets/job_actions_sheet.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/gestures.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tw {
namespace {

// 56 px in all: the kit's rule pads the content by 9 px above and below.
void makeWide(QPushButton* button) {
  // The selector takes the object name as it is now, so the button must be named before this call;
  // with a later name the rule would no longer match.
  button->setStyleSheet(
      QStringLiteral("QPushButton#%1 { min-height: 38px; max-height: 38px; }").arg(button->objectName()));
}

}  // namespace

StowHomeScreen::StowHomeScreen(StowHomeController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new StowHomeController(StowHomeController::List::Active)) {
  // Whether passed in or made above without a parent, the controller becomes the screen's child
  // here and is deleted with it.
  controller_->setParent(this);
  setObjectName(QStringLiteral("stowHomeScreen"));
  // The route it is shown under, as the module homes carry it.
  setProperty("routeName", QString(routes::kStowage));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Stowage Plan"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("stowHome"), {16, 16, 16, 24}, 8);
  QWidget* content = body.column;
  QVBoxLayout* column = body.layout;

  const auto [create, import] = makeCreateImportButtons(content, 0);
  makeWide(create);
  makeWide(import);
  column->addWidget(create);
  column->addWidget(import);
  column->addSpacing(8);
  column->addWidget(makeSectionLabel(QStringLiteral("Active Jobs"), QStringLiteral("activeJobsHeadingLabel")));

  // The job cards get a box and layout of their own, so renderJobs() can empty that layout without
  // touching the headings, buttons and tiles around it.
  jobsBox_ = new QWidget(content);
  jobsBox_->setObjectName(QStringLiteral("activeJobsWidget"));
  jobsLayout_ = new QVBoxLayout(jobsBox_);
  jobsLayout_->setContentsMargins(0, 0, 0, 0);
  jobsLayout_->setSpacing(8);
  column->addWidget(jobsBox_);
  column->addSpacing(8);

  auto* past = new SettingsTile(QStringLiteral("history"), QStringLiteral("Past Jobs"), QString(), false);
  past->setObjectName(QStringLiteral("pastJobsTile"));
  pastCount_ = new QLabel(past);
  pastCount_->setObjectName(QStringLiteral("pastJobsCountLabel"));
  setTextColor(pastCount_, colors().onSurfaceVariant);
  past->layout()->addWidget(pastCount_);
  column->addWidget(makeCardWith(past, QStringLiteral("pastJobsCardFrame"), content));

  auto* guide = new SettingsTile(QStringLiteral("menu_book"), QStringLiteral("User Guide"), QString(), true);
  guide->setObjectName(QStringLiteral("userGuideTile"));
  column->addWidget(makeCardWith(guide, QStringLiteral("userGuideCardFrame"), content));
  column->addStretch(1);

  pages_ = new LoadStatePages(QStringLiteral("loadPagesStackedWidget"));
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  // A click handler cannot await, so the tasks are started through runAndForget() here and in the
  // other handlers.
  connect(create, &QPushButton::clicked, this, [this]() { runAndForget(createJob()); });
  connect(import, &QPushButton::clicked, this, [this]() { runAndForget(importJob()); });
  connect(past, &SettingsTile::clicked, this, [this]() { push(routes::kStowagePastJobs); });
  connect(guide, &SettingsTile::clicked, this,
          [this]() { push(routes::kGuide, QVariant::fromValue(stowagePlanGuide())); });
  reloadWhenShown(this, [this]() { runAndForget(reload()); });
  connect(controller_, &StowHomeController::changed, this, &StowHomeScreen::render);
  // changed() only reports later changes, so the present state is drawn once by hand. A new
  // controller starts with loading true, while one passed in may already hold jobs or an error.
  render();
}

QCoro::Task<> StowHomeScreen::reload() { co_await controller_->load(); }

QCoro::Task<> StowHomeScreen::createJob() {
  QPointer<StowHomeScreen> self(this);
  StowHomeController* controller = controller_;
  QCoro::Task<bool> signingIn = signedInFirst(this, [controller]() { return controller->isSignedIn(); });
  const bool signedIn = co_await std::move(signingIn);
  // The screen may have been destroyed while the sign-in was open, and push() needs it to find the
  // navigator, so self is tested as well as the answer.
  if (signedIn && self) push(routes::kStowageNew);
}

QCoro::Task<> StowHomeScreen::importJob() {
  QPointer<StowHomeScreen> self(this);
  BundleImportFlow& flow = importFlow_ ? *importFlow_ : BundleImportFlow::shared();
  // The flow's result is not looked at: if the screen still exists afterwards, the list is read
  // again whether or not a job came in.
  co_await flow.run(self.data());
  if (!self) co_return;
  co_await controller_->load();
}

QCoro::Task<> StowHomeScreen::exportJob(StowJob job) { co_await exportJobFlow(this, job.id); }

// The job is taken by value because its name is needed after several waits, and by then a load may
// have replaced the controller's list it was copied from.
QCoro::Task<> StowHomeScreen::deleteJob(StowJob job) {
  QPointer<StowHomeScreen> self(this);
  ConfirmRequest request{StowHomeController::deleteTitle(job.name),
                         QStringLiteral("This deletes the job with all its holds, grades and tonnage entries. This "
                                        "cannot be undone."),
                         QStringLiteral("Delete")};
  const bool yes = co_await confirm(this, request);
  if (!yes || !self) co_return;
  // An exception from here skips the lines below, so the notice appears only once the delete and
  // the file clean-up have both finished.
  co_await controller_->deleteJob(job);
  if (!self) co_return;
  hideNotice(this);
  showNotice(this, StowHomeController::deletedNotice(job.name));
  co_await controller_->load();
}

QCoro::Task<> StowHomeScreen::showJobActions(StowJob job) {
  JobSheetHandlers handlers;
  // Each handler keeps its own copy of the job and returns the same coroutine that the tile's
  // button starts, so a delete from the sheet asks for confirmation too.
  handlers.exportJob = [this, job] { return exportJob(job); };
  handlers.deleteJob = [this, job] { return deleteJob(job); };
  co_await runJobActionsSheet(this, job.name, std::move(handlers));
}

// The route receives the whole StowJob wrapped in a QVariant, not just its id, so the receiver has
// to unpack that same type.
void StowHomeScreen::openJob(const StowJob& job) { push(routes::kStowageJob, QVariant::fromValue(job)); }

void StowHomeScreen::push(const QString& route, const QVariant& argument) {
  // Without a navigator around the screen the request is dropped silently.
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(route, argument);
}

void StowHomeScreen::render() {
  // A false result ends the render here, leaving the count and cards as they were last built. An
  // ordinary reload does not set loading back to true, so after the first load only a retry
  // returns to the loading state; its callback is the one passed here.
  if (!showLoadState(pages_, controller_->isLoading(), controller_->error(),
                     [this]() { runAndForget(controller_->retry()); }))
    return;
  pastCount_->setText(QString::number(controller_->completedCount()));
  renderJobs();
  pages_->showContent();
}

void StowHomeScreen::renderJobs() {
  // Every render rebuilds the list from nothing, so the old cards must go first or each reload
  // would add the jobs a second time.
  clearJobList(jobsLayout_);
  if (controller_->jobs().empty()) {
    addNoJobsCard(jobsBox_, jobsLayout_,
                  {QStringLiteral("noActiveJobsCardFrame"), QStringLiteral("noActiveJobsLabel"),
                   QStringLiteral("No active jobs"), false});
    return;
  }
  for (const StowJob& job : controller_->jobs()) {
    auto* tile = new StowListTile(job.name, StowHomeController::subtitle(job));
    // Tiles are new objects after each render, but the key depends only on the job id (job 42
    // gives "stow-job-42"), so the same job can be recognised across rebuilds.
    setFocusKey(tile, QStringLiteral("stow-job-%1").arg(job.id));
    QToolButton* share =
        makeIconButton(QStringLiteral("share"), QStringLiteral("Export job"), QStringLiteral("exportJobToolButton"));
    QToolButton* remove =
        makeIconButton(QStringLiteral("delete"), QStringLiteral("Delete job"), QStringLiteral("deleteJobToolButton"));
    tile->addTrailing(share);
    tile->addTrailing(remove);
    // The handlers capture a copy of the job: the loop variable refers into the controller's
    // vector, which the next successful load replaces while a handler may still be running.
    connect(tile, &StowListTile::clicked, this, [this, job]() { openJob(job); });
    connect(share, &QToolButton::clicked, this, [this, job]() { runAndForget(exportJob(job)); });
    connect(remove, &QToolButton::clicked, this, [this, job]() { runAndForget(deleteJob(job)); });
    LongPress::attach(tile, [this, job](QPoint) { runAndForget(showJobActions(job)); });
    jobsLayout_->addWidget(makeCardWith(tile, QStringLiteral("jobCardFrame"), jobsBox_));
  }
}

}  // namespace tw
