/*
 * Shows one steel coil job as a page of rows and buttons and runs the actions started from it. The
 * constructor builds the loading, not-found and content pages once; takeJob hands the route's
 * argument to the controller, reload has it load, and its changed signal brings render to copy the
 * state into the widgets. The screen keeps no job data of its own and asks controller_ each time.
 * Actions that wait are coroutines, and the screen may be destroyed while one is suspended, so
 * those that go on using it afterwards test a QPointer first.
 */
#include "modules/steel_coil/v2/screens/coil_job_card_screen.h"
#include "features/auth/sign_in_first.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/export/widgets/share_or_save_report.h"
#include "core/photos/photo_acquisition.h"
#include "core/storage/photo_storage_service.h"
#include "core/widgets/vessel_particulars_card.h"
#include "modules/steel_coil/v2/screens/coil_card_row.h"
#include "modules/steel_coil/v2/screens/coil_dialogs.h"
#include "modules/steel_coil/v2/screens/coil_job_card_controller.h"
#include "modules/steel_coil/v2/screens/coil_report_dialogs.h"
#include "modules/steel_coil/v2/screens/coil_report_export_controller.h"
#include "modules/steel_coil/v2/screens/edit_job_dialog.h"
#include "modules/steel_coil/v2/screens/import_source_sheet.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"
#include "shared/jobs/widgets/job_card.h"
#include "shared/jobs/widgets/report_export.h"
#include "shared/models/batch_progress.h"
#include "shared/widgets/batch_progress_dialog.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/icons.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tw::coil {

using namespace std::chrono_literals;

namespace {

// The values are indexes into pages_, so their order must match the order of the addWidget calls
// in the constructor.
enum Page { LoadingPage, NotFoundPage, ContentPage };

const QList<FileFilter> kImageFilters{{QStringLiteral("Images"),
                                       {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("heic"), QStringLiteral("webp")}}};

}  // namespace

// Both controllers become children of the screen, also when the caller passed them in, so the
// caller gives up ownership.
JobCardScreen::JobCardScreen(CoilJobCardController* controller, CoilReportExportController* exporter, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : new CoilJobCardController),
      exporter_(exporter ? exporter : new CoilReportExportController) {
  controller_->setParent(this);
  exporter_->setParent(this);
  setObjectName(QStringLiteral("coilJobCardScreen"));
  frame_ = ScreenFrame::fill(this, QString());
  // A job name is free text. As plain text, a name such as "<b>1</b>" shows as typed and is not
  // taken for markup.
  frame_->titleLabel()->setTextFormat(Qt::PlainText);
  edit_ = frame_->addAction(QStringLiteral("edit"), QStringLiteral("Edit Job"), QStringLiteral("editJobButton"));
  edit_->setText(QStringLiteral("Edit Job"));
  edit_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Stays hidden until render finds a job that is not completed.
  edit_->hide();

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("jobCardPagesStackedWidget"));
  // First of three pages: this one gets index 0, the not-found label 1 and the content 2, as in
  // Page.
  pages_->addWidget(makeLoadingPage());
  auto* notFound = new QLabel(QStringLiteral("Job not found"));
  notFound->setObjectName(QStringLiteral("jobNotFoundLabel"));
  notFound->setAlignment(Qt::AlignCenter);
  pages_->addWidget(notFound);

  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(0);
  const ScrollColumn body = makeScrollColumn(QStringLiteral("jobCard"), {16, 12, 16, 24}, 10);
  QWidget* column = body.column;
  completedBadge_ = new QLabel(QStringLiteral("Completed"), column);
  completedBadge_->setObjectName(QStringLiteral("completedBadgeLabel"));
  completedBadge_->setStyleSheet(
      QStringLiteral("QLabel { background: #00796B; color: white; border-radius: 12px; "
                     "padding: 0px 14px; font-weight: bold; }"));
  completedBadge_->setFixedHeight(26);
  completedBadge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  body.layout->addWidget(completedBadge_, 0, Qt::AlignLeft);
  coilsRow_ =
      new CardRow(QStringLiteral("inventory_2_outlined"), QStringLiteral("Coils"), QStringLiteral("coilsRow"), column);
  auto* importRow = new CardRow(QStringLiteral("document_scanner"), QStringLiteral("Import Labels"),
                                QStringLiteral("importLabelsRow"), column);
  photosRow_ = new CardRow(QStringLiteral("photo_library"), QStringLiteral("General Photos"),
                           QStringLiteral("generalPhotosRow"), column);
  auto* exportRow = new CardRow(QStringLiteral("description"), QStringLiteral("Export Report"),
                                QStringLiteral("exportReportRow"), column);
  auto* pastRow =
      new CardRow(QStringLiteral("history"), QStringLiteral("Past Reports"), QStringLiteral("pastReportsRow"), column);
  for (CardRow* row : {coilsRow_, importRow, photosRow_, exportRow, pastRow}) body.layout->addWidget(row);
  // A fixed place in the column for the particulars. renderParticulars swaps only what is inside,
  // so the card or prompt keeps its position between the rows and the toggle button.
  particularsHost_ = new QWidget(column);
  particularsHost_->setObjectName(QStringLiteral("particularsSectionWidget"));
  particularsLayout_ = new QVBoxLayout(particularsHost_);
  particularsLayout_->setContentsMargins(0, 6, 0, 6);
  body.layout->addWidget(particularsHost_);
  toggle_ = new QPushButton(column);
  toggle_->setObjectName(QStringLiteral("toggleCompleteButton"));
  toggle_->setFixedHeight(48);
  body.layout->addWidget(toggle_);
  // Takes up the spare height, so the rows stay together at the top when the page is taller than
  // they are.
  body.layout->addStretch(1);
  // Only the scroll area has a stretch factor. The bar added below it lies outside the scrolling
  // part and stays in view however long the column gets.
  contentLayout->addWidget(body.scroll, 1);

  auto* bar = new QWidget(content);
  bar->setObjectName(QStringLiteral("bottomBarWidget"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(16, 8, 16, 12);
  barLayout->setSpacing(12);
  auto* addCoilButton =
      new QPushButton(Icons::icon(QStringLiteral("add"), colors().onPrimary), QStringLiteral("Coil"), bar);
  addCoilButton->setObjectName(QStringLiteral("addCoilButton"));
  setButtonStyle(addCoilButton, ButtonStyle::Filled);
  auto* addPhotoButton = new QPushButton(Icons::icon(QStringLiteral("add"), colors().onSecondaryContainer),
                                         QStringLiteral("General Photo"), bar);
  addPhotoButton->setObjectName(QStringLiteral("addGeneralPhotoButton"));
  setButtonStyle(addPhotoButton, ButtonStyle::Tonal);
  for (QPushButton* button : {addCoilButton, addPhotoButton}) {
    button->setFixedHeight(52);
    button->setStyleSheet(QStringLiteral("QPushButton { min-height: 34px; max-height: 34px; }"));
    barLayout->addWidget(button, 1);
  }
  contentLayout->addWidget(bar);
  pages_->addWidget(content);
  frame_->setBody(pages_);

  // A signal does not wait for a task, so the coroutine actions are started through runAndForget.
  // Those that return void are connected directly.
  connect(edit_, &QToolButton::clicked, this, [this]() { runAndForget(editJob()); });
  connect(coilsRow_, &PressableRow::clicked, this, &JobCardScreen::openCoils);
  connect(importRow, &PressableRow::clicked, this, [this]() { runAndForget(openImportLabels()); });
  connect(photosRow_, &PressableRow::clicked, this, &JobCardScreen::openPhotos);
  connect(exportRow, &PressableRow::clicked, this, [this]() { runAndForget(handleExportReport()); });
  connect(pastRow, &PressableRow::clicked, this, [this]() { runAndForget(showManageExportsSheet()); });
  connect(toggle_, &QPushButton::clicked, this, [this]() { runAndForget(toggleComplete()); });
  connect(addCoilButton, &QPushButton::clicked, this, &JobCardScreen::addCoil);
  connect(addPhotoButton, &QPushButton::clicked, this, [this]() { runAndForget(addGeneralPhoto()); });

  // The job is taken when the route is pushed, not here, because the route's arguments are looked
  // up from the widget's place in the navigator. When a route above is popped, the job is loaded
  // again, since that page may have changed it.
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &JobCardScreen::takeJob);
  connect(aware, &RouteAwareness::nextPopped, this, [this]() { runAndForget(reload()); });
  connect(controller_, &CoilJobCardController::changed, this, &JobCardScreen::render);
  // Must come last: render writes to the frame, the pages and the rows, which all have to exist by
  // now.
  render();
}

// Without a route an invalid QVariant is passed on, so the controller still hears that there is no
// job. Loading starts only when it reports that it took the argument.
void JobCardScreen::takeJob() {
  const Route* route = Route::of(this);
  if (controller_->takeArgument(route ? route->arguments() : QVariant())) runAndForget(reload());
}

QCoro::Task<> JobCardScreen::reload() { co_await controller_->load(); }

// Brings the whole page in line with the controller. It runs on every changed signal, so it sets
// each state both ways (shown and hidden, filled and outlined) and does not rely on what the last
// run left.
void JobCardScreen::render() {
  const auto& job = controller_->job();
  // Loading wins over a missing job: while it lasts, an absent job shows the loading page, and
  // only afterwards "Job not found". The header is emptied in both cases so that no earlier name
  // stays above them.
  if (controller_->isLoading() || !job) {
    frame_->setTitle(QString());
    frame_->setSubtitle(QString());
    edit_->hide();
    pages_->setCurrentIndex(controller_->isLoading() ? LoadingPage : NotFoundPage);
    return;
  }
  // The name on one line, the vessel and port beneath it, each cut with an
  // ellipsis where the bar ends: a long vessel name never widens the page.
  frame_->setTitle(job->name);
  frame_->setSubtitle(controller_->subtitle());
  // The tooltip carries the full name for when the title is cut.
  frame_->titleLabel()->setToolTip(job->name);
  const bool completed = controller_->isCompleted();
  // A completed job offers no editing; it has to be reactivated first.
  edit_->setVisible(!completed);
  completedBadge_->setVisible(completed);
  coilsRow_->setCount(controller_->coilCount());
  photosRow_->setCount(controller_->photoCount());
  renderParticulars();
  toggle_->setText(completed ? QStringLiteral("Reactivate Job") : QStringLiteral("Complete Job"));
  setButtonStyle(toggle_, completed ? ButtonStyle::Outlined : ButtonStyle::Filled);
  pages_->setCurrentIndex(ContentPage);
}

// Empties the host and fills it again with either the details card or the prompt, so exactly one
// entry is there after each run.
void JobCardScreen::renderParticulars() {
  // takeAt hands over the layout item but not its widget, so both are disposed of separately.
  while (QLayoutItem* item = particularsLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Hidden at once, because deleteLater leaves the widget alive until control returns to the
      // event loop and it would show beside its successor. Deleting it directly could destroy a
      // row that is still delivering its click.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  if (controller_->hasParticulars()) {
    auto* card = new VesselDetailsCard(*controller_->particulars(), particularsHost_);
    card->setObjectName(QStringLiteral("vesselDetailsCard"));
    card->setCursor(Qt::PointingHandCursor);
    // The card is wrapped in a pressable row, which supplies the click and the focus for the whole
    // area.
    auto* open = new PressableRow(particularsHost_);
    open->setObjectName(QStringLiteral("particularsCardRow"));
    auto* wrap = new QVBoxLayout(open);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(card);
    particularsLayout_->addWidget(open);
    // The card or the prompt: the same entry, whichever the particulars show.
    setFocusKey(open, QStringLiteral("coil-particulars"));
    connect(open, &PressableRow::clicked, this, [this]() { runAndForget(openParticulars()); });
    return;
  }
  auto* prompt = new CardRow(QStringLiteral("directions_boat"), QStringLiteral("Ship's Particulars"),
                             QStringLiteral("particularsPromptRow"), particularsHost_,
                             QStringLiteral("Add photo and extract or enter manually"));
  setFocusKey(prompt, QStringLiteral("coil-particulars"));
  particularsLayout_->addWidget(prompt);
  connect(prompt, &PressableRow::clicked, this, [this]() { runAndForget(openParticulars()); });
}

// Does nothing when the screen is not inside a navigator.
void JobCardScreen::push(const QString& route, const QVariant& argument) {
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(route, argument);
}

void JobCardScreen::openCoils() {
  if (const auto target = controller_->coilListTarget()) push(target->route, target->argument);
}

// The target is passed as a function, so addCoilTarget is called by openChosenRouteOf and not here
// at the click. It captures the controller, not the screen.
void JobCardScreen::addCoil() {
  CoilJobCardController* controller = controller_;
  runAndForget(openChosenRouteOf(this, [controller]() { return controller->addCoilTarget(); }));
}

void JobCardScreen::openPhotos() {
  if (const auto target = controller_->photosTarget()) push(target->route, target->argument);
}

// Waits until the pushed route's task ends and then reloads, so that particulars entered there
// replace the prompt with the card.
QCoro::Task<> JobCardScreen::openParticulars() {
  const auto target = controller_->particularsTarget();
  Navigator* nav = Navigator::of(this);
  if (!target || !nav) co_return;
  QPointer<JobCardScreen> self(this);
  co_await nav->pushNamed(target->route, target->argument);
  if (self) co_await self->reload();
}

QCoro::Task<> JobCardScreen::editJob() {
  const auto& job = controller_->job();
  if (!job) co_return;
  QPointer<JobCardScreen> self(this);
  const bool saved = co_await showEditJobDialog(this, *job);
  // A dialog closed without saving changed nothing, so it costs no reload.
  if (self && saved) co_await self->reload();
}

// The two directions differ: reactivating runs at once and reports with a notice, while completing
// first puts a question.
QCoro::Task<> JobCardScreen::toggleComplete() {
  if (!controller_->job()) co_return;
  QPointer<JobCardScreen> self(this);
  if (controller_->isCompleted()) {
    const QString notice = co_await controller_->reactivate();
    if (!self) co_return;
    // Clears a notice still on show, so the result of this click is seen straight away.
    hideNotice(this);
    showNotice(this, notice);
    co_return;
  }
  const DialogText question = controller_->completeQuestion();
  CoilJobCardController* c = controller_;
  // complete() goes in as a callback for the dialog to run on confirmation. Nothing of the screen
  // is used after the wait, so no check follows.
  co_await confirmCompleteJob(this, question.title, question.text, [c]() { return c->complete(); });
}

// Asks for the category first, then takes the photos into that category's folder, and only then
// tells the controller about the stored files. A failure while capturing therefore records
// nothing.
QCoro::Task<> JobCardScreen::addGeneralPhoto() {
  if (!controller_->job()) co_return;
  QPointer<JobCardScreen> self(this);
  const QList<CaptureBucket> buckets = controller_->captureBuckets();
  const std::optional<QString> category = co_await showCaptureTargetSheet(this, buckets);
  // An absent value means the sheet was closed without a choice. An empty string is still a value
  // and would go on as a category.
  if (!self || !category) co_return;
  const QString folder = controller_->captureFolder(*category);
  // Declared outside the try block because the paths are needed after it.
  QStringList stored;
  try {
    stored = co_await controller_->storage().captureMultipleAndSave(this, folder);
  } catch (...) {
    // None of the shots was kept (a full disk).
    if (self) showNotice(this, PhotoAcquisition::failureNotice(std::current_exception()));
    co_return;
  }
  if (!self) co_return;
  co_await controller_->addCapturedPhotos(*category, stored);
}

// Both sources use the same file dialog, opened in the pictures folder; gallery changes only the
// title. After the wait only locals are used, so the check that the screen still exists is left to
// the caller.
QCoro::Task<QStringList> JobCardScreen::pickImages(bool gallery) {
  FileDialogs& dialogs = platform<FileDialogs>();
  const QString title = gallery ? QStringLiteral("Pick from Gallery") : QStringLiteral("Pick from Files");
  const QStringList picked = co_await dialogs.openFiles(title, kImageFilters, FileDialogFolder::Pictures);
  QStringList paths;
  for (const QString& path : picked)
    if (!path.isEmpty()) paths << path;
  co_return paths;
}

// Goes through sign-in, choice of source, picking and the check of the number picked, and ends
// quietly when one of them is cancelled. Only then does runBulkImport start.
QCoro::Task<> JobCardScreen::openImportLabels() {
  if (!controller_->job()) co_return;
  QPointer<JobCardScreen> self(this);
  if (controller_->signInRequired()) {
    // The import goes on once the surveyor has signed in.
    QCoro::Task<bool> signingIn = signedInFirst(this, {});
    const bool signedIn = co_await std::move(signingIn);
    // Everything is checked again after the wait: the screen may be gone, the account may still
    // not do, or the job may no longer be held.
    if (!signedIn || !self || controller_->signInRequired() || !controller_->job()) co_return;
  }
  const std::optional<ImportSource> source = co_await showImportSourceSheet(this);
  if (!self || !source) co_return;
  const QStringList paths = co_await pickImages(*source == ImportSource::gallery);
  if (!self) co_return;
  const int n = static_cast<int>(paths.size());
  // Only askFirst, once confirmed, and go leave the switch and reach the import; nothing and
  // tooMany end here.
  switch (CoilJobCardController::importAllowance(n)) {
    case ImportAllowance::nothing: co_return;
    case ImportAllowance::tooMany: co_await showOkDialog(this, CoilJobCardController::tooManyPhotos(n)); co_return;
    case ImportAllowance::askFirst: {
      const DialogText question = CoilJobCardController::askBeforeImport(n);
      ConfirmRequest request{question.title, question.text, QStringLiteral("Continue")};
      request.style = ConfirmStyle::Filled;
      const bool go = co_await confirm(this, request);
      if (!self || !go) co_return;
      break;
    }
    case ImportAllowance::go: break;
  }
  co_await runBulkImport(paths);
}

// Runs the import and its progress dialog side by side, then reloads and shows the summary.
QCoro::Task<> JobCardScreen::runBulkImport(QStringList paths) {
  QPointer<JobCardScreen> self(this);
  // Lives in this coroutine, while the dialog and its cancel handler hold only a plain pointer to
  // it. The total is read here because paths is moved away further down: 12 picked photos start a
  // progress of 12.
  auto progress = std::make_shared<BatchProgressNotifier>(BatchProgress::start(static_cast<int>(paths.size())));
  QPointer<BatchProgressDialog> dialog;
  BatchProgressNotifier* notifier = progress.get();
  // Writes the dialog it creates into the local QPointer, which is how the code below finds it.
  // The pointer turns null by itself if the dialog is destroyed earlier.
  DialogBuilder builder = [&dialog, notifier](const RouteContext&) {
    auto* shown = new BatchProgressDialog(
        QStringLiteral("Importing labels"), QStringLiteral("Photo"), notifier,
        [notifier]() { notifier->setValue(notifier->value().copyWith({.cancelRequested = true})); });
    // The user cannot close it during the import. Cancelling only sets cancelRequested in the
    // shared progress value; the dialog goes when importLabels has returned.
    shown->setDismissible(false);
    dialog = shown;
    return shown;
  };
  // Not awaited: the task ends only with the dialog, and the import has to run while it is open.
  runAndForget(showDialog(this, std::move(builder)));
  const BulkImportResult result = co_await controller_->importLabels(*progress, std::move(paths));
  // The dialog this import opened, whatever is on top now.
  if (dialog) dialog->dismiss();
  if (!self) co_return;
  // Loads before the summary, so the counts behind that dialog already include the new coils.
  co_await reload();
  if (!self) co_return;
  co_await showOkDialog(this, CoilJobCardController::importSummary(result));
}

// Brackets runExport with begin and end. runExport returns early in several places, and the single
// end() here serves all of those returns.
QCoro::Task<> JobCardScreen::handleExportReport() {
  const auto& job = controller_->job();
  // From the first click to the end: a second click cannot start another export and pass the cap.
  if (!job || !exporter_->begin()) co_return;
  // Guards the exporter itself, since that is what is used after the wait; as a child of the
  // screen it is destroyed along with it.
  QPointer<CoilReportExportController> exporter(exporter_);
  co_await runExport(*job);
  if (exporter) exporter->end();
}

// Takes the job by value: the controller may load another state during the long waits, and the
// report is to describe the job as it was at the click.
QCoro::Task<> JobCardScreen::runExport(Job job) {
  QPointer<JobCardScreen> self(this);
  // The refusals come before the questions, so nobody chooses a scope for an export that cannot
  // start.
  if (const auto refusal = CoilReportExportController::vesselRefusal(job)) {
    showNotice(this, *refusal, std::nullopt, 4s);
    co_return;
  }
  if (exporter_->capReached(job.id)) {
    co_await showCapReachedDialog();
    co_return;
  }
  const std::optional<CoilReportScope> scope = co_await chooseReportScope(this);
  if (!self || !scope) co_return;
  CoilReportExportController* exporter = exporter_;
  const CoilReportScope chosen = *scope;
  // Captures copies and the exporter's pointer, no references to locals, so it does not depend on
  // when the progress helper calls it.
  auto build = [exporter, job, chosen](ReportStatus status) {
    return reportOrFailure(exporter->generate(job, chosen, std::move(status)), &describeReportFailure);
  };
  QCoro::Task<std::optional<BuiltReport>> building =
      buildReportWithProgress(this, exporter->company(), std::move(build));
  const std::optional<BuiltReport> built = co_await std::move(building);
  // No result at all ends quietly. A result without a saved path is a failure and brings its own
  // text for the notice.
  if (!self || !built) co_return;
  if (!built->savedPath) {
    hideNotice(this);
    showNotice(this, built->failure);
    co_return;
  }
  QCoro::Task<std::optional<ShareOrSaveOutcome>> offering =
      offerSavedReport(this, *built->savedPath, QStringLiteral("Inspection Report"), QStringLiteral("Report exported"),
                       built->photosLeftOut);
  const std::optional<ShareOrSaveOutcome> outcome = co_await std::move(offering);
  if (!self || !outcome) co_return;
  co_await reload();
}

// The number 50 is fixed in the text here, while the test is made by capReached, so the two have
// to be kept in step.
QCoro::Task<> JobCardScreen::showCapReachedDialog() {
  QPointer<JobCardScreen> self(this);
  const bool manage = co_await askToManageReports(
      this, {QStringLiteral("Export limit reached"),
             QStringLiteral("You have 50 saved reports for this job. Delete one or more to make room for a new "
                            "export.")});
  if (self && manage) co_await showManageExportsSheet();
}

QCoro::Task<> JobCardScreen::showManageExportsSheet() {
  const auto& job = controller_->job();
  if (!job) co_return;
  // Works on the exporter's own report store, the one its exports are counted in.
  co_await showPastReportsSheet(this, job->id, exporter_->reports());
}

}  // namespace tw::coil
