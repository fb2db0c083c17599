/*
 * Builds the job card's widgets once and fills them from the controller whenever it emits
 * changed(); only the particulars entry and the area cards are made anew each time. The job
 * arrives with the route: when the page is pushed, its argument goes to the controller and the
 * first load starts, and the closing of a route above loads again. The actions are coroutines that
 * wait for sign-in, sheets or dialogs, call the controller and show the text it returns on
 * failure. As the page can close during a wait, they hold a QPointer to it where they need it
 * afterwards.
 */
#include "modules/hold_condition/screens/hc_job_card_screen.h"

#include "core/async/tasks.h"
#include "core/database/write_failure.h"
#include "core/export/widgets/share_or_save_report.h"
#include "core/widgets/photo_routes.h"
#include "core/widgets/vessel_particulars_card.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/screens/hc_job_card_controller.h"
#include "modules/hold_condition/screens/hold_condition_routes.h"
#include "modules/hold_condition/widgets/hc_edit_job_dialog.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "shared/jobs/jobs_home_controller.h"
#include "shared/jobs/widgets/job_card.h"
#include "shared/jobs/widgets/report_export.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/elided_text_label.h"
#include "shell/first_focus.h"
#include "shell/focus_return.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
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
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {
namespace {

// A summary row: an icon and a text.
QWidget* iconRow(const QString& iconName, QLabel* text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* icon = new QLabel(row);
  icon->setPixmap(Icons::pixmap(iconName, 20, colors().onSurfaceVariant));
  icon->setFixedSize(20, 20);
  // The row adopts the label. Callers create it without a parent or with another one and keep
  // their pointer to change the text later.
  text->setParent(row);
  // The text can be what a user typed, so something like "<b>" has to appear as written instead of
  // being read as markup.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  // Keeps the icon beside the first line when the text wraps onto more.
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addWidget(text, 1);
  return row;
}

// The hold number dialog: minus, the value, plus; "Add" gives the value.
KitDialog* buildHoldNumberDialog(int start, int ceiling) {
  // Expects start to lie between 1 and ceiling, as the value is shown without being corrected. The
  // dialog has no parent here; the caller hands it to showDialog().
  auto* dialog = new KitDialog;
  dialog->setObjectName(QStringLiteral("holdNumberDialog"));
  dialog->setMinimumWidth(300);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Hold number"), dialog);
  title->setObjectName(QStringLiteral("titleLabel"));
  setTextStyle(title, TextStyle::Title);
  layout->addWidget(title);
  auto* row = new QHBoxLayout;
  auto* minus =
      makeIconButton(QStringLiteral("remove"), QStringLiteral("Lower"), QStringLiteral("minusToolButton"), dialog);
  auto* plus =
      makeIconButton(QStringLiteral("add"), QStringLiteral("Higher"), QStringLiteral("plusToolButton"), dialog);
  auto* value = new QLabel(QString::number(start), dialog);
  value->setObjectName(QStringLiteral("valueLabel"));
  value->setAlignment(Qt::AlignCenter);
  value->setMinimumWidth(72);
  setTextStyle(value, TextStyle::Headline);
  // The dialog opens with the keyboard on the number, not on a stepper
  // button: Enter answers with it ("Add", the default button), as in a
  // question with a field.
  value->setFocusPolicy(Qt::StrongFocus);
  focusWhenFirstShown(dialog, value);
  row->addStretch(1);
  row->addWidget(minus);
  row->addWidget(value);
  row->addWidget(plus);
  row->addStretch(1);
  layout->addLayout(row);
  const DialogButtonRow buttons =
      makeDialogButtonRow(dialog, QStringLiteral("Add"), QStringLiteral("addButton"), ButtonStyle::Filled, true);
  QPushButton* cancel = buttons.cancel;
  QPushButton* add = buttons.action;
  layout->addLayout(buttons.layout);
  // The count outlives this function, and the handlers share it. They capture by copy, so a plain
  // int would give each of them a separate value.
  auto current = std::make_shared<int>(start);
  // Run after each step and once at the start, so a button is disabled at its end of the range.
  // From 1 with a ceiling of 20 only plus works, at 20 only minus.
  const auto update = [=]() {
    value->setText(QString::number(*current));
    minus->setEnabled(*current > 1);
    plus->setEnabled(*current < ceiling);
  };
  update();
  QObject::connect(minus, &QToolButton::clicked, dialog, [=]() {
    // The limit is tested here as well as through the button's enabled state, so the value stays
    // in range whichever way the click arrives.
    if (*current > 1) --*current;
    update();
  });
  QObject::connect(plus, &QToolButton::clicked, dialog, [=]() {
    if (*current < ceiling) ++*current;
    update();
  });
  // Closing this way passes no number, which pickHoldNumber() tells from an answer by the invalid
  // QVariant.
  QObject::connect(cancel, &QPushButton::clicked, dialog, &KitDialog::dismiss);
  QObject::connect(add, &QPushButton::clicked, dialog, [=]() { dialog->finishWith(*current); });
  return dialog;
}

}  // namespace

HcJobCardScreen::HcJobCardScreen(HcJobCardController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new HcJobCardController) {
  // The screen owns the controller from here on, including one passed in.
  controller_->setParent(this);
  setObjectName(QStringLiteral("hcJobCardScreen"));
  // No job is held before the page is pushed, unless the controller came with one, so the title
  // usually starts as "Job".
  frame_ = ScreenFrame::fill(this, controller_->title());
  // The title becomes the job's name, which must not be read as markup.
  frame_->titleLabel()->setTextFormat(Qt::PlainText);
  editAction_ =
      frame_->addAction(QStringLiteral("edit"), QStringLiteral("Edit Job"), QStringLiteral("editJobToolButton"));

  pages_ = new LoadStatePages(QStringLiteral("jobCardPagesStackedWidget"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("hcJobCard"), {16, 8, 16, 24}, 10);
  QWidget* content = body.column;
  QVBoxLayout* column = body.layout;

  // The job's texts, of any length, wrap or end in "…" in their rows.
  vesselLine_ = new ElidedTextLabel(QString(), 1, content);
  vesselLine_->setObjectName(QStringLiteral("vesselLineLabel"));
  vesselLine_->setTextFormat(Qt::PlainText);
  setTextStyle(vesselLine_, TextStyle::Small);
  setTextColor(vesselLine_, colors().onSurfaceVariant);
  column->addWidget(vesselLine_);

  QFrame* summary = makeCard(QStringLiteral("summaryCardFrame"), content);
  auto* summaryLayout = new QVBoxLayout(summary);
  summaryLayout->setContentsMargins(16, 14, 16, 14);
  summaryLayout->setSpacing(8);
  completedBadge_ =
      makeTintedChip(QStringLiteral("Completed"), colors().primary, QStringLiteral("completedChipLabel"), summary);
  summaryLayout->addWidget(completedBadge_, 0, Qt::AlignLeft);
  // Created without a parent because iconRow() puts it into its row.
  vessel_ = new ElidedTextLabel(QString(), 2);
  vessel_->setObjectName(QStringLiteral("vesselLabel"));
  // The row is kept besides the label, so that the icon is hidden along with the text when the job
  // has no vessel.
  vesselRow_ = iconRow(QStringLiteral("directions_boat"), vessel_, summary);
  port_ = new ElidedTextLabel(QString(), 2);
  port_->setObjectName(QStringLiteral("portLabel"));
  portRow_ = iconRow(QStringLiteral("anchor"), port_, summary);
  date_ = new QLabel;
  date_->setObjectName(QStringLiteral("dateLabel"));
  purpose_ = new QLabel;
  purpose_->setObjectName(QStringLiteral("purposeLabel"));
  summaryLayout->addWidget(vesselRow_);
  summaryLayout->addWidget(portRow_);
  // The date and purpose rows are always shown, so only their labels are kept.
  summaryLayout->addWidget(iconRow(QStringLiteral("calendar_today"), date_, summary));
  summaryLayout->addWidget(iconRow(QStringLiteral("description"), purpose_, summary));
  column->addWidget(summary);

  vesselPhotos_ = new JobListTile(QStringLiteral("directions_boat"), QStringLiteral("Vessel Photos"));
  vesselPhotos_->setObjectName(QStringLiteral("vesselPhotosTile"));
  column->addWidget(makeCardWith(vesselPhotos_, QStringLiteral("vesselPhotosCardFrame"), content));

  // A fixed place in the column for an entry that is replaced on each render. Without it the new
  // entry would have to be inserted at the right position again. areasHost_ does the same for the
  // area cards.
  particularsHost_ = new QWidget(content);
  particularsHost_->setObjectName(QStringLiteral("particularsWidget"));
  auto* particularsLayout = new QVBoxLayout(particularsHost_);
  particularsLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(particularsHost_);

  auto* headingRow = new QHBoxLayout;
  headingRow->setContentsMargins(0, 8, 0, 0);
  areasHeading_ = new QLabel(content);
  areasHeading_->setObjectName(QStringLiteral("areasHeadingLabel"));
  setTextStyle(areasHeading_, TextStyle::Title);
  addArea_ = new QPushButton(Icons::icon(QStringLiteral("add"), colors().primary), QStringLiteral("Add Area"), content);
  addArea_->setObjectName(QStringLiteral("addAreaButton"));
  setButtonStyle(addArea_, ButtonStyle::Text);
  headingRow->addWidget(areasHeading_, 1);
  headingRow->addWidget(addArea_);
  column->addLayout(headingRow);
  areasHost_ = new QWidget(content);
  areasHost_->setObjectName(QStringLiteral("areasWidget"));
  areasLayout_ = new QVBoxLayout(areasHost_);
  areasLayout_->setContentsMargins(0, 0, 0, 0);
  areasLayout_->setSpacing(8);
  column->addWidget(areasHost_);
  column->addSpacing(8);

  auto* recommendations = new JobListTile(QStringLiteral("check_circle_outline"), QStringLiteral("Recommendations"));
  recommendations->setObjectName(QStringLiteral("recommendationsTile"));
  // The tile itself never changes, so the count label is the only part of it that render() needs.
  recommendationCount_ = new QLabel;
  recommendationCount_->setObjectName(QStringLiteral("recommendationCountLabel"));
  setTextColor(recommendationCount_, colors().onSurfaceVariant);
  recommendations->addTrailing(recommendationCount_);
  column->addWidget(makeCardWith(recommendations, QStringLiteral("recommendationsCardFrame"), content));
  auto* exportTile = new JobListTile(QStringLiteral("description"), QStringLiteral("Export Report"));
  exportTile->setObjectName(QStringLiteral("exportReportTile"));
  column->addWidget(makeCardWith(exportTile, QStringLiteral("exportReportCardFrame"), content));
  auto* pastTile = new JobListTile(QStringLiteral("history"), QStringLiteral("Past Reports"));
  pastTile->setObjectName(QStringLiteral("pastReportsTile"));
  column->addWidget(makeCardWith(pastTile, QStringLiteral("pastReportsCardFrame"), content));
  column->addSpacing(12);

  // Has no text or style yet; both depend on the job's status and are set in render().
  toggle_ = new QPushButton(content);
  toggle_->setObjectName(QStringLiteral("toggleCompleteButton"));
  toggle_->setFixedHeight(52);
  column->addWidget(toggle_);
  // Takes up the spare height, so a short card stays at the top instead of spreading out.
  column->addStretch(1);
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  connect(editAction_, &QToolButton::clicked, this, [this]() { runAndForget(editJob()); });
  connect(vesselPhotos_, &PressableRow::clicked, this, &HcJobCardScreen::openVesselPhotos);
  connect(addArea_, &QPushButton::clicked, this, [this]() { runAndForget(addArea()); });
  connect(recommendations, &PressableRow::clicked, this, &HcJobCardScreen::openRecommendations);
  connect(exportTile, &PressableRow::clicked, this, [this]() { runAndForget(exportReport()); });
  connect(pastTile, &PressableRow::clicked, this, [this]() { runAndForget(showPastReports()); });
  connect(toggle_, &QPushButton::clicked, this, [this]() { runAndForget(toggleComplete()); });
  // The route is not there yet while the constructor runs, so the argument is fetched on pushed.
  // nextPopped loads again because the page that closed may have changed the areas, photos or
  // particulars.
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &HcJobCardScreen::takeArgument);
  connect(aware, &RouteAwareness::nextPopped, controller_, &HcJobCardController::load);
  connect(controller_, &HcJobCardController::changed, this, &HcJobCardScreen::render);
  // Brings up the loading page for a controller that has no job yet or has not finished a load.
  render();
}

void HcJobCardScreen::takeArgument() {
  const Route* route = Route::of(this);
  // Loads only when the argument was taken. Without a route, or with an argument of another type,
  // the page stays on loading.
  if (route && controller_->takeArgument(route->arguments())) controller_->load();
}

void HcJobCardScreen::render() {
  const HcJobCardController& c = *controller_;
  // The title and the edit action lie outside the pages, so they are updated even when the loading
  // or error page is shown below.
  frame_->setTitle(c.title());
  editAction_->setVisible(c.canEdit());
  // Must come before the loading test: after a failed first load isLoading() is still true, and
  // the error would stay hidden behind the loading page.
  if (!c.loadError().isEmpty()) {
    // Only a load that succeeds clears the error, so the error page remains while a retry fails.
    pages_->showError(c.loadError(), [this]() { controller_->load(); });
    return;
  }
  if (!c.job() || c.isLoading()) {
    pages_->showLoading();
    return;
  }
  // From here on a job is held and a load has completed. The vessel appears both above the summary
  // and in it, and both places vanish when it is empty.
  vesselLine_->setFullText(c.vesselLine());
  vesselLine_->setVisible(!c.vesselLine().isEmpty());
  completedBadge_->setVisible(c.isCompleted());
  vessel_->setFullText(c.vesselLine());
  vesselRow_->setVisible(!c.vesselLine().isEmpty());
  port_->setFullText(c.portText());
  portRow_->setVisible(!c.portText().isEmpty());
  date_->setText(c.dateText());
  purpose_->setText(c.purposeLine());
  vesselPhotos_->setSubtitle(c.vesselPhotosText());
  renderParticulars();
  areasHeading_->setText(c.areasHeading());
  renderAreas();
  recommendationCount_->setText(QString::number(c.recommendationCount()));
  // One button serves both directions, and toggleComplete() reads the job's status again when it
  // is clicked.
  const bool completed = c.isCompleted();
  toggle_->setText(completed ? QStringLiteral("Reactivate Job") : QStringLiteral("Complete Job"));
  setButtonStyle(toggle_, completed ? ButtonStyle::Outlined : ButtonStyle::Filled);
  pages_->showContent();
}

void HcJobCardScreen::renderParticulars() {
  // findChildren() returns a list of its own, so taking widgets out of the host inside the loop
  // does not disturb it.
  for (QWidget* old : particularsHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    // Leaves the host at once, so that it holds just the new entry. The deletion itself waits for
    // the event loop, since the old widget may still be handling the event that led to this
    // render.
    old->setParent(nullptr);
    old->deleteLater();
  }
  PressableRow* entry = nullptr;
  if (controller_->showsParticularsCard()) {
    auto* card = new VesselDetailsCard(*controller_->particulars());
    card->setObjectName(QStringLiteral("vesselDetailsCard"));
    // Makes the plain card clickable. Both branches end with a PressableRow, so the focus key and
    // the click are set up once below.
    entry = new PressableHost(card);
    entry->setObjectName(QStringLiteral("particularsCardRow"));
    particularsHost_->layout()->addWidget(entry);
  } else {
    auto* tile = new JobListTile(QStringLiteral("badge"), QStringLiteral("Ship's Particulars"));
    tile->setObjectName(QStringLiteral("particularsTile"));
    tile->setSubtitle(QStringLiteral("Add photo and extract or enter manually"));
    entry = tile;
    particularsHost_->layout()->addWidget(makeCardWith(tile, QStringLiteral("particularsCardFrame")));
  }
  // The card or the tile: the same entry, whichever the particulars show.
  setFocusKey(entry, QStringLiteral("hc-particulars"));
  // Connected again for each new entry; the former connection ends with the deleted widget.
  connect(entry, &PressableRow::clicked, this, &HcJobCardScreen::openParticulars);
}

void HcJobCardScreen::renderAreas() {
  // The area cards are cleared in the same way as the particulars: out of the host now, deleted
  // later.
  for (QWidget* old : areasHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
  const HcJobCardController& c = *controller_;
  if (c.areas().empty()) {
    QFrame* card = makeCard(QStringLiteral("noAreasCardFrame"), areasHost_);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 20, 16, 20);
    auto* text = new QLabel(QStringLiteral("No areas yet.\nTap \"Add Area\" to start the inspection."), card);
    text->setObjectName(QStringLiteral("noAreasLabel"));
    text->setAlignment(Qt::AlignCenter);
    setTextColor(text, colors().onSurfaceVariant);
    layout->addWidget(text);
    areasLayout_->addWidget(card);
    return;
  }
  for (const HcArea& area : c.areas()) {
    auto* tile = new JobListTile(QString(), area.displayLabel());
    tile->setObjectName(QStringLiteral("areaTile"));
    tile->setSubtitle(HcJobCardController::areaSubtitle(area));
    QFrame* card = makeCardWith(tile, QStringLiteral("areaCardFrame"), areasHost_);
    // Made from the area's id, so the key still names the same area when others are added or
    // deleted.
    setFocusKey(card, QStringLiteral("hc-area-%1").arg(area.id));
    // Captured by value, because the area reference ends as soon as the controller replaces its
    // list.
    const long long id = area.id;
    connect(tile, &PressableRow::clicked, this, [this, id]() { openArea(id); });
    // Only one direction has an action; the empty second one leaves the opposite swipe without
    // any.
    SwipeToAct::attachDirectional(
        tile,
        {QStringLiteral("Delete"), QStringLiteral("delete"), true, [this, id]() { runAndForget(deleteArea(id)); }},
        std::nullopt);
    areasLayout_->addWidget(card);
  }
}

// Hides the notice on show first, so the new text replaces it.
void HcJobCardScreen::notify(const QString& text) {
  hideNotice(this);
  showNotice(this, text);
}

// Not a coroutine itself: it passes on the task, which the caller waits for. The check captures
// the controller and not the screen.
QCoro::Task<bool> HcJobCardScreen::signedIn() {
  HcJobCardController* controller = controller_;
  return signedInFirst(this, [controller]() { return controller->isSignedIn(); });
}

QCoro::Task<> HcJobCardScreen::addArea() {
  if (!controller_->job()) co_return;
  if (!(co_await signedIn())) co_return;
  auto* sheet = new BottomSheet;
  sheet->setObjectName(QStringLiteral("addAreaSheet"));
  auto* heading = new QLabel(QStringLiteral("Add Inspection Area"), sheet);
  heading->setObjectName(QStringLiteral("sheetTitleLabel"));
  setTextStyle(heading, TextStyle::Title);
  heading->setContentsMargins(24, 0, 24, 8);
  sheet->body()->addWidget(heading);
  for (const HcAreaType& type : HcAreaType::all()) {
    auto* row = new HcPickRow(type.labelText(), false, sheet);
    row->setObjectName(QStringLiteral("areaType_") + type.codeText() + QStringLiteral("Row"));
    // The type goes through the sheet's QVariant result as a plain int.
    const int value = static_cast<HcAreaType::Value>(type);
    connect(row, &PressableRow::clicked, sheet, [sheet, value]() { sheet->finishWith(value); });
    sheet->body()->addWidget(row);
  }
  QPointer<HcJobCardScreen> self(this);
  // The sheet is already built, so the builder only hands it over and works for a single showing.
  DialogBuilder builder = [sheet](const RouteContext&) { return sheet; };
  QCoro::Task<QVariant> shown = showSheet(this, std::move(builder));
  const QVariant picked = co_await std::move(shown);
  // A sheet closed without a choice gives an invalid QVariant, and nothing is added.
  if (!self || !picked.isValid()) co_return;
  // Uses the enum value as an index. This needs HcAreaType::all() to list the types in the order
  // of their values, starting at 0; another order would add a different type from the one tapped.
  const HcAreaType type = HcAreaType::all()[static_cast<std::size_t>(picked.toInt())];
  std::optional<long long> number;
  // Only holds are numbered. Cancelling the number dialog gives up the whole addition rather than
  // adding a hold without a number.
  if (type == HcAreaType::hold) {
    const std::optional<int> chosen = co_await pickHoldNumber();
    if (!self || !chosen) co_return;
    number = *chosen;
  }
  // On success the controller has already reloaded and the new card is shown, so only a failure
  // needs a notice.
  if (const auto failure = controller_->addArea(type, number)) notify(*failure);
}

QCoro::Task<std::optional<int>> HcJobCardScreen::pickHoldNumber() {
  // The range is worked out when the dialog opens. For a job of 5 holds with holds 1 and 2 added,
  // it starts at 3 and goes up to 20.
  KitDialog* dialog = buildHoldNumberDialog(controller_->holdNumberStart(), controller_->holdNumberCeiling());
  DialogBuilder builder = [dialog](const RouteContext&) { return dialog; };
  QCoro::Task<QVariant> shown = showDialog(this, std::move(builder));
  const QVariant answer = co_await std::move(shown);
  if (!answer.isValid()) co_return std::nullopt;
  co_return answer.toInt();
}

QCoro::Task<> HcJobCardScreen::deleteArea(long long areaId) {
  QString question;
  for (const HcArea& area : controller_->areas())
    if (area.id == areaId) question = HcJobCardController::deleteAreaQuestion(area);
  // An empty question means the area is no longer in the list, so there is nothing to ask about.
  if (question.isEmpty()) co_return;
  QPointer<HcJobCardScreen> self(this);
  ConfirmRequest request{
      question,
      QStringLiteral("This deletes the area and all its locations, findings, and photos. This cannot be undone."),
      QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  HcJobCardController* controller = controller_;
  // The controller removes the card before the delete and reloads after it, which leaves just the
  // failure text to show here.
  const std::optional<QString> failure = co_await controller->deleteArea(areaId);
  if (self && failure) notify(*failure);
}

QCoro::Task<> HcJobCardScreen::editJob() {
  // A reference to the controller's job, not a copy, so after sign-in it gives the job as last
  // loaded.
  const auto& job = controller_->job();
  if (!job) co_return;
  QPointer<HcJobCardScreen> self(this);
  // The order matters: the screen is checked before controller_ is read through it, and the job
  // before makeEditController(), which dereferences it.
  if (!(co_await signedIn()) || !self || !controller_->job()) co_return;
  QCoro::Task<bool> editing = showHcEditJobDialog(this, *job, controller_->makeEditController());
  const bool saved = co_await std::move(editing);
  // A cancelled dialog changed nothing, so only a save leads to a load here.
  if (self && saved) controller_->load();
}

QCoro::Task<> HcJobCardScreen::toggleComplete() {
  const auto& job = controller_->job();
  if (!job) co_return;
  // Completing asks first, and the write runs from the callback. Reactivating below asks nothing.
  if (job->status == HcJobStatus::active) {
    HcJobCardController* c = controller_;
    co_await confirmCompleteJob(this, completeJobQuestion(job->name),
                                QStringLiteral("The job moves to Past Jobs. You can reactivate it later if more work "
                                               "is needed."),
                                [c]() { return c->complete(); });
    co_return;
  }
  // Runs without a wait, so the screen needs no check afterwards. On success the controller has
  // reloaded and the button already offers to complete the job.
  if (const auto failure = controller_->reactivate()) {
    notify(*failure);
    co_return;
  }
  hideNotice(this);
  showNotice(this, QStringLiteral("Job reactivated"));
}

QCoro::Task<> HcJobCardScreen::exportReport() {
  HcJobCardController* c = controller_;
  if (!c->job() || c->isExporting()) co_return;
  // Tested before the busy flag is set, so a refusal has nothing to undo.
  if (const std::optional<QString> refusal = c->exportRefusal()) {
    hideNotice(this);
    showNotice(this, *refusal);
    co_return;
  }
  // Busy from the first click until the export ends, so a second click while
  // the reports are counted cannot pass the cap.
  c->setExporting(true);
  QPointer<HcJobCardScreen> self(this);
  bool atCap = false;
  // Counting the reports can throw. The flag is cleared before the error goes on, or each later
  // click would be ignored as if an export were running.
  try {
    atCap = c->reportCapReached();
  } catch (...) {
    c->setExporting(false);
    throw;
  }
  if (atCap) {
    // Cleared before the question appears, because no export follows from it. The user can delete
    // reports and click again.
    c->setExporting(false);
    co_await showCapReached();
    co_return;
  }
  const std::optional<BuiltReport> built = co_await buildReportWithProgress(
      this, c->reportTools().company,
      [c](ReportStatus status) { return reportOrFailure(c->buildReport(std::move(status)), &describeReportFailure); });
  if (!self || !built) co_return;
  // Without a saved path the result carries the failure's text. The flag is cleared first, so the
  // export can be tried again while the notice is showing.
  if (!built->savedPath) {
    c->setExporting(false);
    notify(built->failure);
    co_return;
  }
  QCoro::Task<std::optional<ShareOrSaveOutcome>> offering =
      offerSavedReport(this, *built->savedPath, QStringLiteral("Hold Condition Report"),
                       QStringLiteral("Report exported"), built->photosLeftOut);
  const std::optional<ShareOrSaveOutcome> outcome = co_await std::move(offering);
  if (!self || !outcome) co_return;
  // The export counts as running until the offer to share or save is answered, not just until the
  // file is written.
  c->setExporting(false);
  c->load();
}

QCoro::Task<> HcJobCardScreen::showCapReached() {
  QPointer<HcJobCardScreen> self(this);
  const bool manage = co_await askToManageReports(this);
  // The sheet opens only if the user chose to manage the reports and the screen is still there
  // after the question.
  if (manage && self) co_await showPastReports();
}

QCoro::Task<> HcJobCardScreen::showPastReports() {
  const auto& job = controller_->job();
  if (!job) co_return;
  // The sheet is shared between modules; this gives it the hold condition's report type, texts,
  // spacing and object names. The type is the one reportCapReached() counts, so the sheet lists
  // the reports that fill the cap.
  PastReportsSheetLook look;
  look.moduleType = QString::fromLatin1(hc::kReportModuleType);
  look.emptyText = QStringLiteral("No reports yet.\nTap 'Export Report' to generate your first one.");
  look.barMargins = QMargins(12, 0, 24, 4);
  look.barSpacing = -1;
  look.closeName = QStringLiteral("closeToolButton");
  look.titleName = QStringLiteral("sheetTitleLabel");
  co_await showJobPastReports(this, job->id, controller_->reportTools().reports, std::move(look));
  // The card reloads as the sheet closes (the route above it closed).
}

void HcJobCardScreen::openArea(long long areaId) {
  Navigator* nav = Navigator::of(this);
  if (!nav) return;
  // Passes on the area as last loaded. The loop ends after the push, and an id that is no longer
  // in the list opens nothing.
  for (const HcArea& area : controller_->areas()) {
    if (area.id != areaId) continue;
    nav->pushNamed(routes::kHoldConditionArea, QVariant::fromValue(area));
    return;
  }
}

void HcJobCardScreen::openVesselPhotos() {
  // Without a job the arguments would be an empty map, with no job id for the page to use.
  if (!controller_->job()) return;
  if (Navigator* nav = Navigator::of(this))
    nav->pushNamed(routes::kJobPhotoBucket, controller_->vesselPhotosArguments());
}

void HcJobCardScreen::openParticulars() {
  if (!controller_->job()) return;
  // Reached from both the particulars card and the tile. The load on return decides which of the
  // two is shown next.
  if (Navigator* nav = Navigator::of(this)) nav->pushNamed(routes::kParticulars, controller_->particularsArguments());
}

void HcJobCardScreen::openRecommendations() {
  // The job is dereferenced below, so it has to be there. The page gets a copy inside the
  // QVariant, which later loads do not change.
  if (!controller_->job()) return;
  if (Navigator* nav = Navigator::of(this))
    nav->pushNamed(routes::kHoldConditionRecommendations, QVariant::fromValue(*controller_->job()));
}

}  // namespace tw
