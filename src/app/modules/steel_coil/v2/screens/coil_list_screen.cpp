/*
 * Builds the widget tree once in the constructor and afterwards only refreshes it: the
 * controller's changed signal runs render, which picks the loading, not-found or content page and
 * rebuilds the rows from scratch. When the route is pushed, its argument goes to the controller
 * and, if accepted, starts a load; another load follows whenever the route above is popped. User
 * actions travel the other way, to the controller or the batch runner, and come back as notices,
 * dialogs or a new render. The coroutines that use the screen after a wait hold a QPointer to it
 * and test it first, because the screen may be destroyed in the meantime.
 */
#include "modules/steel_coil/v2/screens/coil_list_screen.h"
#include "features/auth/sign_in_first.h"

#include "core/async/tasks.h"
#include "modules/steel_coil/v2/screens/coil_dialogs.h"
#include "modules/steel_coil/v2/screens/coil_list_controller.h"
#include "modules/steel_coil/v2/services/coil_batch_runner.h"
#include "shared/models/batch_progress.h"
#include "shared/widgets/batch_progress_dialog.h"
#include "shared/widgets/drag_reorder.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/confirm_dialog.h"
#include "shell/focus_return.h"
#include "shell/gestures.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tw::coil {
namespace {

// The values are indexes into pages_, so they must follow the order of its addWidget calls in the
// constructor: loading page, not-found label, content.
enum Page { LoadingPage, NotFoundPage, ContentPage };
// The same bond holds for listPages_: the loop over the two labels adds indexes 0 and 1, and the
// scroll area comes after it as 2.
enum ListPage { EmptyPage, NoMatchPage, RowsPage };

constexpr int kBarButtonHeight = 52;
// From this screen width on the floating button is centred; below it, the button keeps to the
// right edge.
constexpr int kWideWindow = 700;

// The tertiary role of the scheme: the seed's hue turned by 60 degrees.
QColor tertiaryTone(double tone) {
  const TonalPalette seed = TonalPalette::fromColor(Theme::seedColor());
  // fmod keeps the turned hue within the circle: a seed hue of 330 gives 390, which wraps to 30.
  return TonalPalette(std::fmod(seed.hue() + 60.0, 360.0), 24.0).tone(tone);
}

QLabel* makePill(const QString& text, const QString& objectName, const QColor& fill, const QColor& ink,
                 QWidget* parent) {
  auto* pill = new QLabel(text, parent);
  pill->setObjectName(objectName);
  // Without this a QLabel guesses the format and may render text that looks like markup as rich
  // text.
  pill->setTextFormat(Qt::PlainText);
  pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px; padding: 0px 10px; "
                                     "font-weight: bold; font-size: 8pt; }")
                          .arg(fill.name(), ink.name()));
  // Twice the radius of 11 in the style sheet, which makes the ends half circles; change the two
  // together.
  pill->setFixedHeight(22);
  // Fixed in both directions, so spare width in a row goes to the texts and not to the pill.
  pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return pill;
}

// Six dots: the grip a row is dragged by.
class DragHandle final : public QWidget {
 public:
  explicit DragHandle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dragHandleWidget"));
    setFixedSize(28, 36);
    setToolTip(QStringLiteral("Drag to reorder"));
    setAccessibleName(QStringLiteral("Drag to reorder"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors().onSurfaceVariant);
    // Centre of the top left dot. The grid of centres is 7 wide and 14 high, so half of each is
    // taken off the middle: at 28 by 36 the origin is (10.5, 11), with columns at 10.5 and 17.5
    // and rows at 11, 18 and 25.
    const QPointF origin(width() / 2.0 - 3.5, height() / 2.0 - 7.0);
    for (int column = 0; column < 2; ++column)
      for (int row = 0; row < 3; ++row) painter.drawEllipse(origin + QPointF(column * 7.0, row * 7.0), 1.8, 1.8);
  }
};

// One coil: number and barcode over product, photos and damages, then the
// chip, the badge, the chevron and the handle.
class CoilRow final : public PressableRow {
 public:
  explicit CoilRow(QWidget* parent) : PressableRow(parent) {
    setObjectName(QStringLiteral("coilRowWidget"));
    // Strong focus takes both Tab and click, so rows can be reached from the keyboard; paintEvent
    // shows which one has it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The opaque surface goes down first and a thin layer of black over it. Focus uses the
    // stronger alpha, 22 of 255 against 12, and wins when the row is also hovered.
    painter.fillRect(rect(), colors().surface);
    if (isHovered() || hasFocus()) painter.fillRect(rect(), QColor(0, 0, 0, hasFocus() ? 22 : 12));
  }
};

QPushButton* makeBarButton(const QString& objectName, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  // This height is that of the whole button, while the style sheet limits its content box: 52 - 18
  // = 34 pixels, with the 18 left for padding and border.
  button->setFixedHeight(kBarButtonHeight);
  // The kit's padding would otherwise settle the height.
  button->setStyleSheet(
      QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; }").arg(kBarButtonHeight - 18));
  button->setIconSize(QSize(20, 20));
  setButtonStyle(button, ButtonStyle::Tonal);
  return button;
}

}  // namespace

CoilListScreen::CoilListScreen(CoilListController* controller, std::shared_ptr<CoilBatchRunner> runner, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new CoilListController), runner_(std::move(runner)) {
  // Holds for a controller passed in as well as for one made here: from now on the screen deletes
  // it along with itself, so the caller must not.
  controller_->setParent(this);
  // Needs controller_ already settled, since the default runner works on that controller's
  // database and storage.
  if (!runner_) runner_ = std::make_shared<CoilBatchRunner>(controller_->database(), controller_->storage());
  setObjectName(QStringLiteral("coilListScreen"));
  frame_ = ScreenFrame::fill(this, QString());
  // The title is filled in by render; plain text keeps characters that look like markup as they
  // are.
  frame_->titleLabel()->setTextFormat(Qt::PlainText);

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("coilListPagesStackedWidget"));
  pages_->addWidget(makeLoadingPage());
  notFound_ = new QLabel(QStringLiteral("Job not found"));
  notFound_->setObjectName(QStringLiteral("jobNotFoundLabel"));
  notFound_->setAlignment(Qt::AlignCenter);
  pages_->addWidget(notFound_);

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("coilListContentWidget"));
  auto* contentLayout = new QVBoxLayout(content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(0);

  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("searchLineEdit"));
  search_->setPlaceholderText(QStringLiteral("Search coil ID or number"));
  search_->addAction(Icons::icon(QStringLiteral("search"), colors().onSurfaceVariant), QLineEdit::LeadingPosition);
  clearSearch_ =
      search_->addAction(Icons::icon(QStringLiteral("close"), colors().onSurfaceVariant), QLineEdit::TrailingPosition);
  clearSearch_->setObjectName(QStringLiteral("clearSearchAction"));
  clearSearch_->setToolTip(QStringLiteral("Clear search"));
  // Stays hidden until render finds a search active.
  clearSearch_->setVisible(false);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 8, 16, 8);
  searchRow->addWidget(search_);
  contentLayout->addLayout(searchRow);

  listPages_ = new QStackedWidget(content);
  listPages_->setObjectName(QStringLiteral("coilListStackedWidget"));
  emptyLabel_ = new QLabel(QStringLiteral("No coils yet.\nTap “Add Coil” below to start."));
  emptyLabel_->setObjectName(QStringLiteral("emptyLabel"));
  noMatchLabel_ = new QLabel(QStringLiteral("No coils match your search."));
  noMatchLabel_->setObjectName(QStringLiteral("noMatchLabel"));
  for (QLabel* label : {emptyLabel_, noMatchLabel_}) {
    label->setAlignment(Qt::AlignCenter);
    setTextColor(label, colors().outline);
    listPages_->addWidget(label);
  }
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("coilRowsScrollArea"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The rows widget follows the width of the viewport. With the horizontal bar switched off, a row
  // has to fit that width, as there is no bar to scroll sideways with.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsWidget_ = new QWidget;
  rowsWidget_->setObjectName(QStringLiteral("coilRowsWidget"));
  rowsLayout_ = new QVBoxLayout(rowsWidget_);
  // Room below the last row for the floating button.
  rowsLayout_->setContentsMargins(0, 0, 0, 88);
  rowsLayout_->setSpacing(0);
  // This stretch must remain the last item. It pushes the rows to the top, and renderRows inserts
  // in front of it and clears the layout down to it.
  rowsLayout_->addStretch(1);
  scroll_->setWidget(rowsWidget_);
  listPages_->addWidget(scroll_);
  contentLayout->addWidget(listPages_, 1);
  // The drop positions go straight to the controller; no row is moved in the layout here.
  reorder_ = new DragReorder(rowsWidget_, [this](int from, int to) { runAndForget(controller_->moveCoil(from, to)); });
  // Returns the task of the load instead of starting it detached, so the gesture can follow the
  // load to its end.
  new PullToRefresh(scroll_, [this]() { return reload(); });

  bottomBar_ = new QWidget(content);
  bottomBar_->setObjectName(QStringLiteral("bottomBarWidget"));
  auto* bar = new QHBoxLayout(bottomBar_);
  bar->setContentsMargins(16, 8, 16, 12);
  bar->setSpacing(12);
  offline_ = makeBarButton(QStringLiteral("offlineButton"), bottomBar_);
  processLabels_ = makeBarButton(QStringLiteral("processLabelsButton"), bottomBar_);
  processLabels_->setText(QStringLiteral("Process Labels"));
  processLabels_->setIcon(Icons::icon(QStringLiteral("auto_awesome"), colors().onSecondaryContainer));
  processBarcodes_ = makeBarButton(QStringLiteral("processBarcodesButton"), bottomBar_);
  processBarcodes_->setText(QStringLiteral("Process Barcodes"));
  processBarcodes_->setIcon(Icons::icon(QStringLiteral("qr_code_scanner"), colors().onSecondaryContainer));
  bar->addWidget(offline_, 1);
  bar->addWidget(processLabels_, 1);
  bar->addWidget(processBarcodes_, 1);
  contentLayout->addWidget(bottomBar_);
  pages_->addWidget(content);
  frame_->setBody(pages_);

  // A child of the screen and not of any layout, so it can float over the pages. Its size and
  // position are therefore set by hand in placeAddButton.
  add_ = new QPushButton(Icons::icon(QStringLiteral("add"), colors().onPrimary), QStringLiteral("Add Coil"), this);
  add_->setObjectName(QStringLiteral("addCoilButton"));
  add_->setMinimumHeight(48);
  add_->setIconSize(QSize(22, 22));
  setButtonStyle(add_, ButtonStyle::Filled);
  add_->hide();

  connect(search_, &QLineEdit::textChanged, controller_, &CoilListController::setSearchText);
  // clear emits textChanged, so the controller's search text is reset through the connection
  // above.
  connect(clearSearch_, &QAction::triggered, search_, &QLineEdit::clear);
  connect(offline_, &QPushButton::clicked, this, [this]() { runAndForget(toggleOffline()); });
  connect(processLabels_, &QPushButton::clicked, this, &CoilListScreen::processLabels);
  connect(processBarcodes_, &QPushButton::clicked, this, &CoilListScreen::processBarcodes);
  connect(add_, &QPushButton::clicked, this, &CoilListScreen::addCoil);

  // Ties loading to navigation: the argument is taken when the route is pushed, and the list is
  // read again on return, so changes made on the page above show up.
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &CoilListScreen::takeJob);
  connect(aware, &RouteAwareness::nextPopped, this, [this]() { runAndForget(reload()); });
  connect(controller_, &CoilListController::changed, this, &CoilListScreen::render);
  // Brings the pages and buttons in line with the controller's present state without waiting for
  // its first signal.
  render();
}

// Without a route an empty QVariant is passed and the controller decides what that means. Only an
// accepted argument starts a load.
void CoilListScreen::takeJob() {
  const Route* route = Route::of(this);
  if (controller_->takeArgument(route ? route->arguments() : QVariant())) runAndForget(reload());
}

QCoro::Task<> CoilListScreen::reload() { co_await controller_->load(); }

// Loading takes precedence over a missing job, so the not-found page appears only once loading has
// ended without one. Both cases return before any job field is read.
void CoilListScreen::render() {
  const auto& job = controller_->job();
  if (controller_->isLoading() || !job) {
    frame_->setTitle(QString());
    pages_->setCurrentIndex(controller_->isLoading() ? LoadingPage : NotFoundPage);
    add_->hide();
    return;
  }
  frame_->setTitle(controller_->title());
  clearSearch_->setVisible(controller_->isSearching());
  // The mode decides which batch is offered: data mode shows the offline switch and the label run,
  // any other mode the barcode run.
  const bool dataMode = job->mode == JobMode::data;
  offline_->setVisible(dataMode);
  processLabels_->setVisible(dataMode);
  processBarcodes_->setVisible(!dataMode);
  // Text and icon give the current state, not what a click will do.
  offline_->setText(job->offlineMode ? QStringLiteral("Offline") : QStringLiteral("Online"));
  offline_->setIcon(Icons::icon(job->offlineMode ? QStringLiteral("wifi_off") : QStringLiteral("wifi"),
                                colors().onSecondaryContainer));
  // A batch button is enabled only while the controller lists coils for it; otherwise the tooltip
  // gives the reason.
  const bool labels = !controller_->coilsAwaitingLabels().isEmpty();
  processLabels_->setEnabled(labels);
  processLabels_->setToolTip(labels ? QString() : QStringLiteral("No coils to process"));
  const bool barcodes = !controller_->coilsNeedingBarcode().isEmpty();
  processBarcodes_->setEnabled(barcodes);
  processBarcodes_->setToolTip(barcodes ? QString() : QStringLiteral("All coils have barcodes — nothing to process"));
  renderRows();
  pages_->setCurrentIndex(ContentPage);
  add_->show();
  // The button and the frame share the screen as parent, so it is raised to stay above the page.
  add_->raise();
  // Comes last because the position depends on whether the bottom bar is visible, which changes
  // with the page selected above.
  placeAddButton();
}

void CoilListScreen::renderRows() {
  // Drops the registered rows before they are taken down, so the reorder helper is not left with
  // rows about to be deleted.
  reorder_->clear();
  // Later: the row whose gesture asked for this render may still be handling it.
  while (rowsLayout_->count() > 1) {
    QLayoutItem* item = rowsLayout_->takeAt(0);
    if (QWidget* widget = item->widget()) {
      // Hidden at once, because the deferred deletion would otherwise leave the old row on view
      // next to the new ones for a moment.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands over the item, and deleting it does not delete its widget, hence the separate
    // deleteLater.
    delete item;
  }
  // The unfiltered list is tested first, so a job without coils gets the invitation to add one
  // even while search text is entered.
  if (controller_->entries().isEmpty()) {
    listPages_->setCurrentIndex(EmptyPage);
    return;
  }
  const QList<CoilListEntry> shown = controller_->filteredEntries();
  if (shown.isEmpty()) {
    listPages_->setCurrentIndex(NoMatchPage);
    return;
  }
  // A drag reports row positions, which fit the whole list only when nothing is filtered out:
  // during a search, row 1 may be the sixth coil. So no handles are offered then.
  const bool handles = !controller_->isSearching();
  const QColor tertiaryFill = tertiaryTone(90);
  const QColor tertiaryInk = tertiaryTone(10);
  // Layout position, not coil position. Each coil uses two places, row and divider: the first coil
  // takes 0 and 1, the second 2 and 3, with the stretch always behind them.
  int index = 0;
  for (const CoilListEntry& entry : shown) {
    const Coil coil = entry.coil;
    auto* row = new CoilRow(rowsWidget_);
    // Keyed by coil id and not by position, so the key still names the same coil after the rows
    // are rebuilt in another order.
    setFocusKey(row, QStringLiteral("coil-%1").arg(coil.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 8, 10);
    line->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* headline = new QLabel(CoilListController::headline(coil), row);
    headline->setObjectName(QStringLiteral("headlineLabel"));
    headline->setTextFormat(Qt::PlainText);
    setTextStyle(headline, TextStyle::Body);
    auto* detail = new QLabel(CoilListController::detailLine(entry), row);
    detail->setObjectName(QStringLiteral("detailLabel"));
    detail->setTextFormat(Qt::PlainText);
    setTextStyle(detail, TextStyle::Small);
    setTextColor(detail, colors().onSurfaceVariant);
    texts->addWidget(headline);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    const CaptureChip chip = controller_->chipFor(coil);
    if (chip != CaptureChip::none) {
      // Neutral colours serve as the default; only a failed reading and a duplicate barcode
      // replace them.
      QColor fill = colors().surfaceContainerHigh;
      QColor ink = colors().onSurfaceVariant;
      if (chip == CaptureChip::ocrFailed) {
        fill = colors().errorContainer;
        ink = colors().onErrorContainer;
      } else if (chip == CaptureChip::duplicateBarcode) {
        fill = tertiaryFill;
        ink = tertiaryInk;
      }
      line->addWidget(makePill(CoilListController::chipText(chip), QStringLiteral("captureChipLabel"), fill, ink, row),
                      0, Qt::AlignVCenter);
    }
    // Independent of the chip, so a row can carry both pills.
    if (coil.silverNitrateTest == SilverNitrateResult::positive)
      line->addWidget(makePill(QStringLiteral("Silver +"), QStringLiteral("silverBadgeLabel"), colors().error,
                               QColor(Qt::white), row),
                      0, Qt::AlignVCenter);
    auto* chevron = new QLabel(row);
    chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20, colors().onSurfaceVariant));
    line->addWidget(chevron);
    if (handles) {
      auto* handle = new DragHandle(row);
      line->addWidget(handle);
      // Only the handle is registered as the grip, which leaves the rest of the row to clicks and
      // swipes.
      reorder_->addRow(row, handle);
    }
    rowsLayout_->insertWidget(index++, row);
    auto* divider = new QFrame(rowsWidget_);
    divider->setObjectName(QStringLiteral("rowDividerFrame"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors().outlineVariant.name()));
    rowsLayout_->insertWidget(index++, divider);

    // Captures just the id, so the coil is looked up by the controller at the time of the click.
    connect(row, &PressableRow::clicked, this, [this, id = coil.id]() { openCoil(id); });
    // The whole coil is captured by value: the action runs long after the local list is gone, and
    // the delete question needs its number.
    SwipeToAct::attach(row, {QStringLiteral("Delete"), QStringLiteral("delete"), true,
                             [this, coil]() { runAndForget(deleteCoil(coil)); }});
  }
  // The rows page is brought forward only after it has been filled.
  listPages_->setCurrentIndex(RowsPage);
}

void CoilListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout holds the floating button, so it has to be placed again after every size change.
  placeAddButton();
}

// Works out the place from the bottom right corner, 16 pixels clear of the bar. With a button of
// 140 by 48, a bar 72 high and a screen 400 by 600, it lands at x 244, y 464; at a width of 800 it
// is centred at x 330.
void CoilListScreen::placeAddButton() {
  const QSize size = add_->sizeHint().expandedTo(QSize(140, 48));
  add_->resize(size);
  // A hidden widget still reports a height, so a bar that is not visible must be counted as zero.
  const int barHeight = bottomBar_->isVisible() ? bottomBar_->height() : 0;
  const int y = height() - barHeight - size.height() - 16;
  const int x = width() >= kWideWindow ? (width() - size.width()) / 2 : width() - size.width() - 16;
  // In a very low window y would turn negative; zero keeps the top of the button on screen.
  add_->move(x, std::max(0, y));
}

void CoilListScreen::showShortNotice(const QString& text) {
  // A notice still showing is taken down first, so the newest text takes its place.
  hideNotice(this);
  showNotice(this, text);
}

// The coil is taken by value because the coroutine outlives the call that started it and reads the
// coil again after the question is answered.
QCoro::Task<> CoilListScreen::deleteCoil(Coil coil) {
  QPointer<CoilListScreen> self(this);
  ConfirmRequest request{QStringLiteral("Delete Coil ") + QString::number(coil.sequenceNum) + QLatin1Char('?'),
                         QStringLiteral("This removes the barcode and all photos."), QStringLiteral("Delete")};
  const bool yes = co_await confirm(this, request);
  // The screen can close while the question is open, so self is tested before anything else is
  // touched, and again after the delete.
  if (!self || !yes) co_return;
  const QString notice = co_await controller_->deleteCoil(coil);
  if (!self) co_return;
  showShortNotice(notice);
}

QCoro::Task<> CoilListScreen::toggleOffline() {
  QPointer<CoilListScreen> self(this);
  const QString notice = co_await controller_->toggleOffline();
  // An empty notice means there is nothing to tell the user.
  if (!self || notice.isEmpty()) co_return;
  showShortNotice(notice);
}

void CoilListScreen::addCoil() {
  CoilListController* controller = controller_;
  // The target is passed as a function for the opener to call, whereas openCoil fetches its target
  // directly and pushes it itself.
  runAndForget(openChosenRouteOf(this, [controller]() { return controller->addCoilTarget(); }));
}

void CoilListScreen::openCoil(long long coilId) {
  const auto push = controller_->openCoilTarget(coilId);
  Navigator* nav = Navigator::of(this);
  // Without a target or a navigator the click has no effect.
  if (push && nav) nav->pushNamed(push->route, push->argument);
}

void CoilListScreen::processLabels() {
  // The controller may refuse with a text to show, in which case no dialog opens and no run
  // starts.
  if (const auto refusal = controller_->labelBatchRefusal()) {
    showShortNotice(*refusal);
    return;
  }
  // The coils are asked for again at the click, not taken from the last render.
  runAndForget(runLabelBatch(controller_->coilsAwaitingLabels()));
}

void CoilListScreen::processBarcodes() {
  if (const auto refusal = controller_->barcodeBatchRefusal()) {
    showShortNotice(*refusal);
    return;
  }
  // Same order as for labels: the refusal is checked first, then the ids are read for the run.
  runAndForget(runBarcodeBatch(controller_->coilsNeedingBarcode()));
}

// The flag picks the kind of run in runBatch: true for labels, false for barcodes.
QCoro::Task<> CoilListScreen::runLabelBatch(QList<long long> coilIds) { co_await runBatch(true, std::move(coilIds)); }

QCoro::Task<> CoilListScreen::runBarcodeBatch(QList<long long> coilIds) {
  co_await runBatch(false, std::move(coilIds));
}

// Both kinds of run share these steps: open the progress dialog, wait for the runner, close the
// dialog, load the list again, show the summary. Only the title, the runner call and the way the
// summary is made differ.
QCoro::Task<> CoilListScreen::runBatch(bool labels, QList<long long> coilIds) {
  if (!controller_->job()) co_return;
  // Copied, as the controller's job may change or vanish with the screen while the run is waiting.
  const Job job = *controller_->job();
  QPointer<CoilListScreen> self(this);
  // This local share keeps the runner alive for the whole run even if the screen, and its member
  // with it, is destroyed.
  const std::shared_ptr<CoilBatchRunner> runner = runner_;
  // The count must be read here, before the ids are moved into the run.
  auto progress = std::make_shared<BatchProgressNotifier>(BatchProgress::start(static_cast<int>(coilIds.size())));
  BatchProgressNotifier* notifier = progress.get();
  QPointer<BatchProgressDialog> dialog;
  const QString title = labels ? QStringLiteral("Scanning data") : QStringLiteral("Detecting barcodes");
  // dialog is captured by reference so that the builder can report the widget it made. The
  // variable lives in the coroutine's frame and therefore survives the waits.
  DialogBuilder builder = [&dialog, notifier, title](const RouteContext&) {
    auto* shown = new BatchProgressDialog(title, QStringLiteral("Coil"), notifier, [notifier]() {
      // Cancelling only sets a flag in the progress value, which the runner was given too. The
      // dialog is taken down below once the runner has returned.
      notifier->setValue(notifier->value().copyWith({.cancelRequested = true}));
    });
    shown->setDismissible(false);
    dialog = shown;
    return shown;
  };
  // Not awaited: the dialog is closed only after the run, so waiting for it here would keep the
  // run from starting.
  runAndForget(showDialog(this, std::move(builder)));
  BatchSummary summary;
  if (labels) {
    const LabelRunResult last = co_await runner->runLabels(job, std::move(coilIds), *progress);
    summary = CoilBatchRunner::labelSummary(last.progress, last.massesLeftOut);
  } else {
    const BatchProgress last = co_await runner->runBarcodes(job, std::move(coilIds), *progress);
    summary = CoilBatchRunner::barcodeSummary(last);
  }
  if (!self) co_return;
  // The dialog this run opened, whatever is on top now.
  if (dialog) dialog->dismiss();
  // The list is brought up to date before the summary appears, so the user sees the results behind
  // it.
  co_await reload();
  if (!self) co_return;
  const DialogText text{summary.title, summary.text};
  co_await showOkDialog(this, text);
}

}  // namespace tw::coil
