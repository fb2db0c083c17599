/*
 * Shows the draft survey job card as a scrolling column and turns its presses into coroutines that
 * push pages, open sheets and ask questions. The controller holds the data; its changed signal
 * runs render, which rebuilds the header lines, survey rows, cargo lines and particulars, while
 * the remaining tiles are built once in the constructor. The job arrives with the route's argument
 * when the route is pushed, and the first load follows. Flows that push a survey or data page load
 * again after it closes. As the card can go away during a wait, they hold it in a QPointer and
 * test that before using it.
 */
#include "modules/draft_survey/screens/ds_job_card_screen.h"

#include "core/async/error_hooks.h"
#include "core/async/tasks.h"
#include "core/database/write_failure.h"
#include "core/export/widgets/bundle_export_flow.h"
#include "core/export/widgets/share_or_save_report.h"
#include "core/layout/content_width.h"
#include "core/utils/number_text.h"
#include "core/widgets/photo_routes.h"
#include "core/widgets/vessel_particulars_card.h"
#include "features/auth/auth_routes.h"
#include "features/auth/sign_in_first.h"
#include "modules/draft_survey/report/ds_report_assembler.h"
#include "modules/draft_survey/screens/draft_survey_routes.h"
#include "modules/draft_survey/screens/ds_calculation_data_screen.h"
#include "modules/draft_survey/screens/ds_certificate_data_screen.h"
#include "modules/draft_survey/screens/ds_edit_job_screen.h"
#include "modules/draft_survey/screens/ds_job_card_controller.h"
#include "modules/draft_survey/screens/ds_job_reopen.h"
#include "modules/draft_survey/widgets/ds_results_panel.h"
#include "modules/draft_survey/widgets/ds_sync_banners.h"
#include "shared/jobs/jobs_home_controller.h"
#include "shared/jobs/widgets/job_card.h"
#include "shared/jobs/widgets/report_export.h"
#include "shared/widgets/load_state_pages.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/elided_text_label.h"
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
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace tw {
namespace {

using namespace std::chrono_literals;

// The gaps the certificate assembly refused, else "Certificate generation
// failed: " and what went wrong.
QString certificateFailure(std::exception_ptr error) {
  // Rethrowing is how the type inside an exception_ptr is found out. The incomplete certificate
  // has to be caught ahead of the catch-all, which would otherwise give its gaps the general
  // failure wording.
  try {
    std::rethrow_exception(error);
  } catch (const DsCertificateIncompleteException& incomplete) {
    return DsJobCardController::reasonFrom(incomplete.gaps);
  } catch (...) {
    return QStringLiteral("Certificate generation failed: ") + failureNoticeText(std::current_exception());
  }
}

const QString kSurveyRoute = QStringLiteral("/draft-survey/survey");
const QString kDeductionsRoute = QStringLiteral("/draft-survey/deductions");

// Job names, survey labels and vessel texts can hold any characters, so the format is fixed to
// plain text: a name like "<b>A</b>" shows as typed instead of being read as rich text.
QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// A workspace tile: leading icon, title, small subtitle, chevron; one button.
class WorkspaceTile : public PressableRow {
 public:
  WorkspaceTile(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr)
      : PressableRow(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(16);
    auto* leading = new QLabel(this);
    leading->setPixmap(Icons::pixmap(icon, 24, colors().primary));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = plainLabel(title, QStringLiteral("tileTitleLabel"), this);
    subtitle_ = plainLabel(subtitle, QStringLiteral("tileSubtitleLabel"), this);
    setTextStyle(subtitle_, TextStyle::Small);
    setTextColor(subtitle_, colors().onSurfaceVariant);
    // An empty subtitle is hidden but its label still exists, so subtitle() is never null.
    // Visibility is settled here once; setting a text later doesn't show a label hidden here.
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    trailing_ = new QHBoxLayout;
    trailing_->setSpacing(8);
    auto* chevron = new QLabel(this);
    chevron->setObjectName(QStringLiteral("chevronLabel"));
    chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20, colors().onSurfaceVariant));
    row->addWidget(leading, 0, Qt::AlignVCenter);
    // The texts take the spare width, which keeps the trailing widgets and the chevron at the
    // right edge.
    row->addLayout(texts, 1);
    row->addLayout(trailing_);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
  }
  QLabel* subtitle() const { return subtitle_; }
  void addTrailing(QWidget* widget) { trailing_->addWidget(widget, 0, Qt::AlignVCenter); }

 private:
  QLabel* title_;
  QLabel* subtitle_;
  QHBoxLayout* trailing_;
};

// A card holding one pressable child.
QFrame* tileCard(PressableRow* tile, const QString& name, QWidget* parent) {
  QFrame* card = makeCardWith(tile, name, parent);
  return card;
}

// The name is a prefix for three objects: "cargoHeadline" names the row itself,
// "cargoHeadlineTitleLabel" its left label and "cargoHeadlineValueLabel" its right one.
QWidget* valueLine(const QString& label, const QString& value, bool bold, const QString& name, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* left = plainLabel(label, name + QStringLiteral("TitleLabel"), row);
  QLabel* right = plainLabel(value, name + QStringLiteral("ValueLabel"), row);
  // The figure stays on one line with its unit; when the row is narrow it is the label on the left
  // that wraps.
  right->setWordWrap(false);
  if (bold) {
    QFont font = left->font();
    font.setBold(true);
    left->setFont(font);
    right->setFont(font);
  }
  layout->addWidget(left, 1);
  layout->addWidget(right, 0, Qt::AlignRight);
  return row;
}

QString mt(double value) { return QString::fromStdString(fixedText(value, 3)) + QStringLiteral(" mt"); }

}  // namespace

DsJobCardScreen::DsJobCardScreen(DsJobCardController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new DsJobCardController) {
  // The screen becomes the controller's owner, whether it was passed in or made here, and deletes
  // it with its other children. A caller must not delete it as well.
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsJobCardScreen"));
  frame_ = ScreenFrame::fill(this, controller_->title());
  frame_->titleLabel()->setTextFormat(Qt::PlainText);
  QToolButton* menuButton =
      frame_->addAction(QStringLiteral("more_vert"), QStringLiteral("Job menu"), QStringLiteral("jobMenuToolButton"));
  // A click gives the button the keyboard, so that what its menu opens (the
  // "Delete job?" question) gives it back there when it closes.
  menuButton->setFocusPolicy(Qt::StrongFocus);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("jobCardMenu"));
  syncAction_ = menu->addAction(QStringLiteral("Sync now"));
  syncAction_->setObjectName(QStringLiteral("sync"));
  QAction* edit = menu->addAction(QStringLiteral("Edit Job"));
  edit->setObjectName(QStringLiteral("edit"));
  QAction* complete = menu->addAction(QStringLiteral("Mark Job Complete"));
  complete->setObjectName(QStringLiteral("complete"));
  QAction* exportJob = menu->addAction(QStringLiteral("Export Job"));
  exportJob->setObjectName(QStringLiteral("export"));
  QAction* remove = menu->addAction(QStringLiteral("Delete Job"));
  remove->setObjectName(QStringLiteral("delete"));
  // Whether a sync is possible is asked again as the menu opens, since it may have changed after
  // the last render. popup returns at once, unlike exec, so no nested event loop runs; the menu
  // opens at the button's lower left corner.
  connect(menuButton, &QToolButton::clicked, this, [this, menu, menuButton]() {
    syncAction_->setVisible(controller_->canSyncNow());
    menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
  });
  // A slot has nobody to await its coroutine, so the task goes to runAndForget. The same holds for
  // the tile and row presses further down.
  connect(syncAction_, &QAction::triggered, this, [this]() { runAndForget(syncNow()); });
  connect(edit, &QAction::triggered, this, [this]() { runAndForget(editJob()); });
  connect(complete, &QAction::triggered, this, [this]() { runAndForget(markComplete()); });
  connect(exportJob, &QAction::triggered, this, [this]() {
    // The job is checked here because the export flow needs its id right away; the other actions
    // check it inside their own coroutines.
    if (controller_->job()) runAndForget(exportJobFlow(this, controller_->job()->id));
  });
  connect(remove, &QAction::triggered, this, [this]() { runAndForget(deleteJob()); });

  pages_ = new LoadStatePages(QStringLiteral("jobCardPagesStackedWidget"));

  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("dsJobCardScrollArea"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the bar always present the viewport's width doesn't depend on the content's height.
  // Otherwise a bar that came or went could push the width across the two-column limit and set off
  // another relayout.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* outer = new QWidget;
  auto* centring = new QHBoxLayout(outer);
  centring->setContentsMargins(0, 0, 0, 0);
  column_ = new QWidget(outer);
  column_->setObjectName(QStringLiteral("dsJobCardColumnWidget"));
  // Centred between two stretches rather than by alignment: the layout then
  // asks the column for its height at the column's own width, so wrapped
  // texts get all their lines.
  centring->addStretch(1);
  centring->addWidget(column_, 0, Qt::AlignTop);
  centring->addStretch(1);
  scroll_->setWidget(outer);
  // The viewport is watched rather than the screen, as its width is what is left for the column
  // beside the scroll bar.
  scroll_->viewport()->installEventFilter(this);
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);

  QFrame* header = makeCard(QStringLiteral("headerCardFrame"), column_);
  headerLayout_ = new QVBoxLayout(header);
  headerLayout_->setContentsMargins(16, 14, 16, 14);
  headerLayout_->setSpacing(8);
  column->addWidget(header);

  column->addSpacing(24);
  column->addWidget(makeSectionLabel(QStringLiteral("Workspace"), QStringLiteral("workspaceHeadingLabel"), column_));
  column->addSpacing(8);
  // The subtitle starts as a single space, not an empty string: the tile would hide the label for
  // an empty one, and render sets its text without showing it again.
  auto* required = new WorkspaceTile(QStringLiteral("calculate_outlined"),
                                     QStringLiteral("Required Data for Calculation"), QStringLiteral(" "));
  required->setObjectName(QStringLiteral("requiredDataTile"));
  requiredSubtitle_ = required->subtitle();
  auto* certificate = new WorkspaceTile(QStringLiteral("description"), QStringLiteral("Certificate Data"),
                                        QStringLiteral("Header, voyage timeline, crew"));
  certificate->setObjectName(QStringLiteral("certificateDataTile"));
  // The cards are kept in a list so that relayout can place the same widgets in one column or two
  // without making them anew.
  dataTileList_ = {tileCard(required, QStringLiteral("requiredDataCardFrame"), column_),
                   tileCard(certificate, QStringLiteral("certificateDataCardFrame"), column_)};
  auto* dataHost = new QWidget(column_);
  dataTiles_ = new QVBoxLayout(dataHost);
  dataTiles_->setContentsMargins(0, 0, 0, 0);
  dataTiles_->setSpacing(8);
  column->addWidget(dataHost);

  column->addSpacing(16);
  column->addWidget(makeSectionLabel(QStringLiteral("Surveys"), QStringLiteral("surveysHeadingLabel"), column_));
  column->addSpacing(8);
  auto* surveysHost = new QWidget(column_);
  surveysHost->setObjectName(QStringLiteral("surveysWidget"));
  surveysLayout_ = new QVBoxLayout(surveysHost);
  surveysLayout_->setContentsMargins(0, 0, 0, 0);
  surveysLayout_->setSpacing(8);
  column->addWidget(surveysHost);
  column->addSpacing(8);
  auto* addInterimButton =
      new QPushButton(Icons::icon(QStringLiteral("add"), colors().primary), QStringLiteral("Add Interim Survey"));
  addInterimButton->setObjectName(QStringLiteral("addInterimButton"));
  addInterimButton->setFixedHeight(48);
  setButtonStyle(addInterimButton, ButtonStyle::Outlined);
  column->addWidget(addInterimButton);

  cargoHost_ = new QWidget(column_);
  cargoHost_->setObjectName(QStringLiteral("cargoSummaryWidget"));
  auto* cargoLayout = new QVBoxLayout(cargoHost_);
  // The gap above the summary is this host's own margin instead of a spacing in the column, so it
  // disappears together with the summary when the host is hidden.
  cargoLayout->setContentsMargins(0, 16, 0, 0);
  column->addWidget(cargoHost_);

  column->addSpacing(24);
  column->addWidget(
      makeSectionLabel(QStringLiteral("Ship's Particulars"), QStringLiteral("particularsHeadingLabel"), column_));
  column->addSpacing(8);
  // A fixed place in the column whose single child is swapped between the particulars card and the
  // placeholder tile.
  particularsHost_ = new QWidget(column_);
  particularsHost_->setObjectName(QStringLiteral("particularsWidget"));
  auto* particularsLayout = new QVBoxLayout(particularsHost_);
  particularsLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(particularsHost_);

  column->addSpacing(24);
  column->addWidget(makeSectionLabel(QStringLiteral("Photos"), QStringLiteral("photosHeadingLabel"), column_));
  column->addSpacing(8);
  auto* picture = new WorkspaceTile(QStringLiteral("image"), QStringLiteral("Vessel Picture"), QString());
  picture->setObjectName(QStringLiteral("vesselPictureTile"));
  // Parented to the tile and then added to its trailing row, so the count sits just before the
  // chevron. render writes the real number.
  pictureCount_ = plainLabel(QStringLiteral("0"), QStringLiteral("vesselPictureCountLabel"), picture);
  setTextColor(pictureCount_, colors().onSurfaceVariant);
  picture->addTrailing(pictureCount_);
  column->addWidget(tileCard(picture, QStringLiteral("vesselPictureCardFrame"), column_));

  column->addSpacing(24);
  auto* exportTile = new WorkspaceTile(QStringLiteral("description"), QStringLiteral("Export Certificate"),
                                       QStringLiteral("Certificate of Draft Survey"));
  exportTile->setObjectName(QStringLiteral("exportCertificateTile"));
  auto* pastTile = new WorkspaceTile(QStringLiteral("history"), QStringLiteral("Past Reports"),
                                     QStringLiteral("Re-share a previous export"));
  pastTile->setObjectName(QStringLiteral("pastReportsTile"));
  reportTileList_ = {tileCard(exportTile, QStringLiteral("exportCertificateCardFrame"), column_),
                     tileCard(pastTile, QStringLiteral("pastReportsCardFrame"), column_)};
  auto* reportHost = new QWidget(column_);
  reportTiles_ = new QVBoxLayout(reportHost);
  reportTiles_->setContentsMargins(0, 0, 0, 0);
  reportTiles_->setSpacing(8);
  column->addWidget(reportHost);
  column->addStretch(1);
  pages_->setContent(scroll_);

  // The banners are given the pages to sit with and become the frame's body in their place. Their
  // reload request comes back through reloadFromCloud, which closes this card.
  banners_ = new DsSyncBanners(
      pages_, [this]() { reloadFromCloud(); }, controller_->syncState());
  frame_->setBody(banners_, BodyWidth::Full);
  // Puts the tiles into their rows for the first time. The viewport may not have its final width
  // yet; the resize event that follows corrects it through the event filter.
  relayout();

  pull_ = new PullToRefresh(scroll_, [this]() { return pullToRefresh(); });
  connect(required, &PressableRow::clicked, this, [this]() { runAndForget(openCalculationData()); });
  connect(certificate, &PressableRow::clicked, this, [this]() { runAndForget(openCertificateData()); });
  connect(addInterimButton, &QPushButton::clicked, this, [this]() { runAndForget(addInterim()); });
  connect(picture, &PressableRow::clicked, this, [this]() { runAndForget(openPhotoBucket()); });
  connect(exportTile, &PressableRow::clicked, this, [this]() { runAndForget(openScopeChooser()); });
  connect(pastTile, &PressableRow::clicked, this, [this]() { runAndForget(showPastReportsSheet()); });
  auto* aware = new RouteAwareness(this);
  // The argument is read when the route reports the push, not in this constructor, which has no
  // use of a route yet.
  connect(aware, &RouteAwareness::pushed, this, &DsJobCardScreen::takeArgument);
  connect(controller_, &DsJobCardController::changed, this, &DsJobCardScreen::render);
  // Called once by hand because no change has been signalled yet; with no job held this shows the
  // title and the loading page.
  render();
}

void DsJobCardScreen::takeArgument() {
  const Route* route = Route::of(this);
  // The controller takes an argument just once, so a repeated signal neither changes the job nor
  // loads again. When it answers true a job is held, which is what makes the dereference below
  // valid.
  if (route && controller_->takeArgument(route->arguments())) {
    banners_->setJobId(controller_->job()->id);
    controller_->load();
  }
}

bool DsJobCardScreen::eventFilter(QObject* watched, QEvent* event) {
  // The resize is only observed; the event still goes on to the viewport through the base class.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) relayout();
  return QWidget::eventFilter(watched, event);
}

void DsJobCardScreen::relayout() {
  const int available = scroll_->viewport()->width();
  // With a viewport of 900 the card is wide and the column is 900; at 1400 the column stops at
  // 1080. At 650 it is narrow, and the column is the smaller of 650 and ContentWidth::kMaxWidth.
  const bool wide = available >= DsJobCardController::kWideFrom;
  column_->setFixedWidth(std::min(available, wide ? 1080 : ContentWidth::kMaxWidth));
  // The column's width follows every resize, but the tiles move only when the limit is crossed.
  // wideSet_ lets the first call through, when wide_ doesn't yet hold a layout that was really
  // applied.
  if (wideSet_ && wide == wide_) return;
  wide_ = wide;
  wideSet_ = true;
  setTwoColumnRows(dataTiles_, dataTileList_, wide);
  setTwoColumnRows(reportTiles_, reportTileList_, wide);
}

void DsJobCardScreen::render() {
  const DsJobCardController& c = *controller_;
  frame_->setTitle(c.title());
  syncAction_->setVisible(c.canSyncNow());
  // Nothing below may run without a job and a finished load. The parts drawn earlier stay as they
  // are behind the loading page until the next full render.
  if (!c.job() || c.isLoading()) {
    pages_->showLoading();
    return;
  }
  // takeAt gives up the layout item but doesn't delete it or its widget, so both are freed here:
  // the item at once, the widget when control is back in the event loop.
  while (QLayoutItem* item = headerLayout_->takeAt(0)) {
    if (QWidget* old = item->widget()) old->deleteLater();
    delete item;
  }
  int line = 0;
  for (const auto& [icon, text] : c.headerLines()) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* glyph = new QLabel(row);
    glyph->setPixmap(Icons::pixmap(icon, 20, colors().onSurfaceVariant));
    glyph->setFixedSize(20, 20);
    layout->addWidget(glyph, 0, Qt::AlignTop);
    // A job's text of any length: two lines at most, cut with "…".
    auto* label = new ElidedTextLabel(text, 2, row);
    // Lines are numbered in the order shown, from headerLine0Label on. The controller has left
    // empty ones out, so a number says where a line stands and not which detail it carries.
    label->setObjectName(QStringLiteral("headerLine%1Label").arg(line++));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    headerLayout_->addWidget(row);
  }
  const bool missing = !c.missingRequired().isEmpty();
  requiredSubtitle_->setText(c.requiredDataSubtitle());
  setTextColor(requiredSubtitle_, missing ? colors().error : colors().onSurfaceVariant);
  // Records the state beside the colour, so that it can be read from the label without comparing
  // colours.
  requiredSubtitle_->setProperty("error", missing);
  renderSurveys();
  renderCargo();
  renderParticulars();
  pictureCount_->setText(QString::number(c.vesselPictureCount()));
  // Content is shown last, after each part has been filled, so the loading page never gives way to
  // a half-built card.
  pages_->showContent();
}

void DsJobCardScreen::renderSurveys() {
  // The old rows are hidden right away because deleteLater leaves them alive until the event loop
  // runs, and they would show through the new ones. They aren't deleted directly, as a render may
  // come while one of them is still handling its press.
  while (QLayoutItem* item = surveysLayout_->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  const auto& rows = controller_->rows();
  for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
    const DsSurveyRow& row = rows[static_cast<std::size_t>(index)];
    QFrame* card = makeCard(QStringLiteral("surveyRowCardFrame"));
    card->setProperty("label", row.label);
    // The key is built from the label, for example "ds-survey-Initial". Each render makes new
    // cards, and a key that stays the same lets the keyboard focus return to the new card of the
    // same survey.
    setFocusKey(card, QStringLiteral("ds-survey-") + row.label);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* left = new PressableHost(new QWidget);
    left->setObjectName(QStringLiteral("surveyRowOpenRow"));
    // The content widget was handed to the host without keeping a pointer, so it is fetched back
    // as the host's child. This is done while the host is still bare, before labels that are
    // widgets too join it.
    auto* leftLayout = new QHBoxLayout(left->findChild<QWidget*>());
    leftLayout->setContentsMargins(16, 12, 12, 12);
    leftLayout->setSpacing(12);
    auto* icon = new QLabel;
    icon->setPixmap(Icons::pixmap(
        row.kind == DsSurveyKind::intermediate ? QStringLiteral("route_outlined") : QStringLiteral("insights"), 22,
        colors().primary));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The labels begin as children of the card and move under the left half's content widget when
    // their layout is added to it, so they go with that half.
    QLabel* title = plainLabel(controller_->rowTitle(row), QStringLiteral("surveyTitleLabel"), card);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    QLabel* net = plainLabel(DsJobCardController::netText(row), QStringLiteral("surveyNetLabel"), card);
    setTextStyle(net, TextStyle::Small);
    setTextColor(net, colors().onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(net);
    leftLayout->addWidget(icon, 0, Qt::AlignVCenter);
    leftLayout->addLayout(texts, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("color: %1; background: %1;").arg(colors().outlineVariant.name()));
    auto* right = new PressableHost(new QWidget);
    right->setObjectName(QStringLiteral("surveyRowDeductionsRow"));
    auto* rightLayout = new QVBoxLayout(right->findChild<QWidget*>());
    rightLayout->setContentsMargins(12, 12, 12, 12);
    rightLayout->setSpacing(2);
    QLabel* heading = plainLabel(QStringLiteral("Deductions"), QStringLiteral("deductionsHeadingLabel"), card);
    setTextStyle(heading, TextStyle::Small);
    setTextColor(heading, colors().onSurfaceVariant);
    QLabel* total = plainLabel(DsJobCardController::deductionsText(row), QStringLiteral("surveyDeductionsLabel"), card);
    rightLayout->addWidget(heading);
    rightLayout->addWidget(total);
    // The halves share the width 6 to 4 beside the one-pixel divider: a card 601 wide gives 360 to
    // the survey and 240 to its deductions, as long as the texts fit.
    layout->addWidget(left, 6);
    layout->addWidget(divider);
    layout->addWidget(right, 4);
    // The handlers carry the row's index, not a reference to the row, since a load replaces the
    // controller's rows. Each flow checks the index against the current rows before using it.
    connect(left, &PressableRow::clicked, this, [this, index]() { runAndForget(openSurvey(index)); });
    connect(right, &PressableRow::clicked, this, [this, index]() { runAndForget(openDeductions(index)); });
    // Only the survey half answers a long press; the deductions half has the click alone.
    LongPress::attach(left, [this, index](QPoint) { runAndForget(showSurveyActions(index)); });
    surveysLayout_->addWidget(card);
  }
}

void DsJobCardScreen::renderCargo() {
  QLayout* layout = cargoHost_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  const std::optional<DsCargoSummary> summary = controller_->cargoSummary();
  // Without a summary the emptied host is hidden along with its margin, so the column closes up.
  cargoHost_->setVisible(summary.has_value());
  if (!summary) return;
  const DsCargoResult& result = summary->result;
  // Tells what sort of job this is and isn't the controller's isLoading: render returns before
  // reaching this point while the data is still being read.
  const bool loading = controller_->isLoadingJob();
  QFrame* card = makeCard(QStringLiteral("cargoSummaryCardFrame"), cargoHost_);
  auto* lines = new QVBoxLayout(card);
  lines->setContentsMargins(16, 14, 16, 14);
  lines->setSpacing(6);
  lines->addWidget(valueLine(summary->headline, result.cargo ? mt(*result.cargo) : QStringLiteral("—"), true,
                             QStringLiteral("cargoHeadline"), card));
  // A loading job shows its constant as soon as there is one, titled "Constant". Any other job
  // shows it only when the summary reaches the final survey, and then as "Constant Found".
  if ((loading || summary->reachesFinal) && result.constant)
    lines->addWidget(valueLine(loading ? QStringLiteral("Constant") : QStringLiteral("Constant Found"),
                               mt(*result.constant), false, QStringLiteral("cargoConstant"), card));
  // Deviations belong to a job that isn't a loading one and has reached the final survey. Each row
  // depends on its tonnage alone; the percentage is passed on as an optional and may be empty.
  if (!loading && summary->reachesFinal) {
    if (result.cargoDeviationMt)
      lines->addWidget(
          dsDeviationRow(QStringLiteral("Deviation vs B/L"), result.cargoDeviationPct, *result.cargoDeviationMt, card));
    if (result.constantDeviationMt)
      lines->addWidget(dsDeviationRow(QStringLiteral("Deviation Constant"), result.constantDeviationPct,
                                      *result.constantDeviationMt, card));
  }
  if (result.legs.size() >= 2) {
    int index = 0;
    for (const DsLeg& leg : result.legs) {
      // Legs without a figure are skipped and don't use up a number: if the second of three legs
      // has none, the first and third become cargoLeg0 and cargoLeg1. The count that decides
      // whether legs are listed includes the skipped ones.
      if (!leg.figure) continue;
      lines->addWidget(valueLine(
          QString::fromStdString(leg.fromLabel) + QStringLiteral(" -> ") + QString::fromStdString(leg.toLabel),
          mt(*leg.figure), false, QStringLiteral("cargoLeg%1").arg(index++), card));
    }
  }
  layout->addWidget(card);
}

void DsJobCardScreen::renderParticulars() {
  QLayout* layout = particularsHost_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  PressableRow* entry = nullptr;
  // This test also covers the dereference below, as it is true only when details are held and
  // aren't empty.
  if (controller_->showsParticularsCard()) {
    auto* card = new VesselDetailsCard(*controller_->vesselDetails());
    card->setObjectName(QStringLiteral("vesselDetailsCard"));
    entry = new PressableHost(card);
    entry->setObjectName(QStringLiteral("particularsCardRow"));
    layout->addWidget(entry);
  } else {
    auto* tile = new WorkspaceTile(QStringLiteral("badge"), QStringLiteral("Ship's Particulars"),
                                   QStringLiteral("Add photo and extract or enter manually"));
    tile->setObjectName(QStringLiteral("particularsTile"));
    entry = tile;
    layout->addWidget(tileCard(tile, QStringLiteral("particularsCardFrame"), particularsHost_));
  }
  // The card or the tile: the same entry, whichever the particulars show.
  setFocusKey(entry, QStringLiteral("ds-particulars"));
  // Connected anew in each render, because the entry is a new widget each time; the earlier
  // connection ends with the widget it belonged to.
  connect(entry, &PressableRow::clicked, this, [this]() { runAndForget(openParticulars()); });
}

// Takes down a notice that is still up before showing the new one, so that an older outcome isn't
// read as the answer to the latest action.
void DsJobCardScreen::notify(const QString& text) {
  hideNotice(this);
  showNotice(this, text);
}

QCoro::Task<bool> DsJobCardScreen::signedIn() {
  // The check captures the controller itself and asks it each time it is called, so it gives the
  // current state and not the one at the time of the press.
  DsJobCardController* controller = controller_;
  return signedInFirst(this, [controller]() { return controller->isSignedIn(); });
}

QCoro::Task<> DsJobCardScreen::syncNow() {
  if (!controller_->job()) co_return;
  // Leaving the card during the sync can delete it. The QPointer then reads null and the coroutine
  // ends without touching a member; the other flows guard their waits in the same manner.
  QPointer<DsJobCardScreen> self(this);
  const QString outcome = co_await controller_->syncNow();
  if (!self || outcome.isEmpty()) co_return;
  hideNotice(this);
  showNotice(this, outcome);
}

QCoro::Task<> DsJobCardScreen::editJob() {
  if (!controller_->job()) co_return;
  Navigator* nav = Navigator::of(this);
  if (!nav) co_return;
  QPointer<DsJobCardScreen> self(this);
  // The edit page works on its own copy. Nothing is taken back from it directly: its result says
  // only whether something was saved.
  const DsJob job = *controller_->job();
  ScreenBuilder builder = [job](const RouteContext&) { return new DsEditJobScreen(job); };
  QCoro::Task<QVariant> pushed = nav->push(QStringLiteral("/draft-survey/edit"), std::move(builder));
  const QVariant saved = co_await std::move(pushed);
  // A page left without saving returns no value, which toBool reads as false, so the card isn't
  // read again for nothing.
  if (!self || !saved.toBool()) co_return;
  // load reads the job data, surveys, photos and particulars but not the job itself, so the job is
  // read first. Without this the title and header would keep the old details.
  controller_->refreshJob();
  controller_->load();
}

QCoro::Task<> DsJobCardScreen::markComplete() {
  if (!controller_->job()) co_return;
  DsJobCardController* c = controller_;
  // The question and the write are both handed over. completeJob gives none when the job was
  // stored, else the text to show.
  co_await confirmCompleteJob(this, completeJobQuestion(c->job()->name),
                              QStringLiteral("The job moves to Past Jobs & Reports. You can still view it there."),
                              [c]() { return c->completeJob(); });
}

QCoro::Task<> DsJobCardScreen::deleteJob() {
  if (!controller_->job()) co_return;
  QPointer<DsJobCardScreen> self(this);
  ConfirmRequest request{
      QStringLiteral("Delete job ") + controller_->job()->name + QStringLiteral("?"),
      QStringLiteral("This deletes the job with all its surveys, deductions, and photos. This cannot be undone."),
      QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  const std::optional<QString> failure = co_await controller_->deleteJob();
  if (!self) co_return;
  // On a failure the job still exists, so the card stays open and says why.
  if (failure) {
    notify(*failure);
    co_return;
  }
  // The route may have been closed during the question or the deletion, so it is closed here only
  // while it is still active.
  if (Route* route = Route::of(this); route && route->isActive()) route->close();
}

QCoro::Task<> DsJobCardScreen::pullToRefresh() {
  QPointer<DsJobCardController> controller(controller_);
  // The controller's refresh ends with a load of its own, so none is needed here.
  co_await controller_->pullToRefresh();
}

void DsJobCardScreen::reloadFromCloud() {
  // False means that the job was already let go, so a second request doesn't close the route
  // again. The job is released before the card closes, so that it no longer counts as open when
  // the opener has the update applied.
  if (!controller_->releaseForReload()) return;
  if (Route* route = Route::of(this); route && route->isActive())
    route->close(QVariant(QString::fromLatin1(kDsJobCardReload)));
}

std::optional<DsSurveyRow> DsJobCardScreen::rowLabelled(const QString& label) const {
  // Returns a copy, which stays valid when a load replaces the rows. No match means that the row
  // is gone, and the callers then stop.
  for (const DsSurveyRow& row : controller_->rows()) {
    if (row.label == label) return row;
  }
  return std::nullopt;
}

QCoro::Task<> DsJobCardScreen::pushSurvey(long long surveyId, QString title) {
  Navigator* nav = Navigator::of(this);
  if (!nav || !controller_->job()) co_return;
  QPointer<DsJobCardScreen> self(this);
  const long long jobId = controller_->job()->id;
  // The function is copied into the builder, so the builder depends neither on the controller nor
  // on this coroutine's variables when the route calls it.
  const auto page = controller_->services().surveyPage;
  ScreenBuilder builder = [page, surveyId, jobId, title](const RouteContext&) {
    return page ? page(surveyId, jobId, title) : buildDsSurveyScreen(surveyId, jobId, title);
  };
  QCoro::Task<QVariant> pushed = nav->push(kSurveyRoute, std::move(builder));
  co_await std::move(pushed);
  // The survey page may have changed figures that the row, the cargo summary and the certificate
  // scopes are worked out from, so they are all read again.
  if (self) controller_->load();
}

// A survey the card makes before opening it (an Initial or Final row's first
// visit, a new interim); when the write fails the card stays and says why.
std::optional<DsSurvey> DsJobCardScreen::madeSurvey(const std::function<DsSurvey()>& make) {
  try {
    return make();
  } catch (...) {
    // The detail goes to the log and the error hooks, while the surveyor gets the plain wording.
    // The empty result tells the caller not to push a page, for there is no survey id to give it.
    const std::exception_ptr failure = std::current_exception();
    logWriteFailure(QStringLiteral("[DraftSurvey]"), failure);
    ErrorHooks::reportZoneError(failure, captureStack());
    showNotice(this, userMessageForWriteFailure(failure));
    return std::nullopt;
  }
}

QCoro::Task<> DsJobCardScreen::openSurvey(int rowIndex) {
  if (!controller_->job() || rowIndex < 0 || rowIndex >= static_cast<int>(controller_->rows().size())) co_return;
  // The label is kept instead of the index or a reference: signing in can take a while, and a load
  // in the meantime replaces the rows. The row is then looked up afresh.
  const QString label = controller_->rows()[static_cast<std::size_t>(rowIndex)].label;
  if (!(co_await signedIn())) co_return;
  const std::optional<DsSurveyRow> row = rowLabelled(label);
  if (!row) co_return;
  // Reached only after the sign-in, so a surveyor who declines it leaves no empty survey behind.
  // An Initial or Final row gets its survey made at this point if it has none.
  const std::optional<DsSurvey> survey = madeSurvey([&]() { return controller_->ensureSurvey(*row); });
  if (!survey) co_return;
  // The title comes from the row, so the page is headed "Initial Survey" or "Final Survey", and an
  // interim keeps its own label.
  co_await pushSurvey(survey->id, row->screenTitle());
}

QCoro::Task<> DsJobCardScreen::openDeductions(int rowIndex) {
  if (!controller_->job() || rowIndex < 0 || rowIndex >= static_cast<int>(controller_->rows().size())) co_return;
  const QString label = controller_->rows()[static_cast<std::size_t>(rowIndex)].label;
  if (!(co_await signedIn())) co_return;
  Navigator* nav = Navigator::of(this);
  const std::optional<DsSurveyRow> found = rowLabelled(label);
  // Navigator, row and job are all checked again after the sign-in, as any of them may have
  // changed while it was open.
  if (!nav || !found || !controller_->job()) co_return;
  const DsSurveyRow row = *found;
  // Deductions hang on a survey id, so opening them on an unused Initial or Final row makes the
  // survey just as opening the survey itself would.
  const std::optional<DsSurvey> survey = madeSurvey([&]() { return controller_->ensureSurvey(row); });
  if (!survey) co_return;
  QPointer<DsJobCardScreen> self(this);
  const long long jobId = controller_->job()->id;
  const long long surveyId = survey->id;
  const QString caption = row.screenTitle();
  const auto page = controller_->services().deductionsPage;
  // Here the job id comes first and the survey id second, the reverse of the survey page's order.
  // Both are long long, so the compiler won't notice a swap.
  ScreenBuilder builder = [page, jobId, surveyId, caption](const RouteContext&) {
    return page ? page(jobId, surveyId, caption) : buildDsDeductionsScreen(jobId, surveyId, caption);
  };
  QCoro::Task<QVariant> pushed = nav->push(kDeductionsRoute, std::move(builder));
  co_await std::move(pushed);
  if (self) controller_->load();
}

QCoro::Task<> DsJobCardScreen::addInterim() {
  // The job is tested on both sides of the wait: before it, so that nobody is asked to sign in for
  // nothing, and after it, because the card's state may have changed.
  if (!controller_->job() || !(co_await signedIn()) || !controller_->job()) co_return;
  QString title;
  // madeSurvey can return only the survey, so the title leaves the function through the captured
  // variable. That is sound because the function runs before madeSurvey returns and isn't stored.
  const std::optional<DsSurvey> survey = madeSurvey([&]() {
    auto [made, label] = controller_->addInterim();
    title = label;
    return made;
  });
  if (!survey) co_return;
  co_await pushSurvey(survey->id, title);
}

QCoro::Task<> DsJobCardScreen::showSurveyActions(int rowIndex) {
  if (!controller_->job() || rowIndex < 0 || rowIndex >= static_cast<int>(controller_->rows().size())) co_return;
  // Copied, because the rows can be replaced while the sheet is up. The chosen action then applies
  // to the survey that the sheet was opened for, even if another now stands at this index.
  const DsSurveyRow row = controller_->rows()[static_cast<std::size_t>(rowIndex)];
  auto* sheet = new BottomSheet;
  sheet->setObjectName(QStringLiteral("surveyActionsSheet"));
  QLabel* heading = plainLabel(row.label, QStringLiteral("sheetTitleLabel"), sheet);
  setTextStyle(heading, TextStyle::Title);
  heading->setContentsMargins(24, 0, 24, 8);
  sheet->body()->addWidget(heading);
  // A row without a survey has nothing to copy or delete, so the sheet holds one disabled tile
  // that says what to do first.
  if (!row.survey) {
    auto* info = new WorkspaceTile(QStringLiteral("info_outline"), QStringLiteral("Open the survey first"), QString());
    info->setObjectName(QStringLiteral("openFirstTile"));
    info->setEnabled(false);
    sheet->body()->addWidget(info);
  } else {
    auto* copy = new WorkspaceTile(QStringLiteral("content_copy"), QStringLiteral("Copy as new interim"),
                                   QStringLiteral("Its figures and deductions, in a new interim"));
    copy->setObjectName(QStringLiteral("copyAsInterimTile"));
    auto* remove = new WorkspaceTile(QStringLiteral("delete_outline"), QStringLiteral("Delete survey"), QString());
    remove->setObjectName(QStringLiteral("deleteSurveyTile"));
    if (auto* title = remove->findChild<QLabel*>(QStringLiteral("tileTitleLabel"))) setTextColor(title, colors().error);
    sheet->body()->addWidget(copy);
    sheet->body()->addWidget(remove);
    // The sheet returns the action as its number, which is turned back into the enum after the
    // wait.
    connect(copy, &PressableRow::clicked, sheet,
            [sheet]() { sheet->finishWith(static_cast<int>(DsSurveyAction::copyAsInterim)); });
    connect(remove, &PressableRow::clicked, sheet,
            [sheet]() { sheet->finishWith(static_cast<int>(DsSurveyAction::deleteSurvey)); });
  }
  QPointer<DsJobCardScreen> self(this);
  DialogBuilder builder = [sheet](const RouteContext&) { return sheet; };
  QCoro::Task<QVariant> shown = showSheet(this, std::move(builder));
  const QVariant picked = co_await std::move(shown);
  // Validity has to be tested before the number: an invalid QVariant converts to 0, which is also
  // copyAsInterim, so a dismissed sheet would otherwise start a copy.
  if (!self || !picked.isValid()) co_return;
  if (static_cast<DsSurveyAction>(picked.toInt()) == DsSurveyAction::deleteSurvey)
    co_await deleteSurvey(row);
  else
    co_await copyAsInterim(row);
}

QCoro::Task<> DsJobCardScreen::copyAsInterim(DsSurveyRow row) {
  if (!row.survey || !(co_await signedIn())) co_return;
  QPointer<DsJobCardScreen> self(this);
  // Worked out before anything is written, to name the new interim in the question. It serves
  // again below as the title if the copy's row can't be found.
  const QString newLabel = controller_->nextInterimLabel();
  ConfirmRequest request{QStringLiteral("Copy as new interim?"),
                         QStringLiteral("Copy the ") + row.label + QStringLiteral(" survey's figures into a new ") +
                             newLabel + QStringLiteral("? The ") + row.label + QStringLiteral(" stays as it is."),
                         QStringLiteral("Copy")};
  request.style = ConfirmStyle::Filled;
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  if (!yes || !self) co_return;
  const auto copied = controller_->copyAsInterim(*row.survey);
  // The result holds either the copy or the reason it failed; after this branch it can only be the
  // copy, so the std::get below can't throw.
  if (const QString* failure = std::get_if<QString>(&copied)) {
    notify(QStringLiteral("Copy failed - nothing was created (") + *failure + QStringLiteral(")"));
    co_return;
  }
  const DsSurvey copy = std::get<DsSurvey>(copied);
  // Loaded before the page is pushed so that the rows include the copy and labelOfSurvey can give
  // its actual label.
  controller_->load();
  co_await pushSurvey(copy.id, controller_->labelOfSurvey(copy.id, newLabel));
}

QCoro::Task<> DsJobCardScreen::deleteSurvey(DsSurveyRow row) {
  if (!row.survey) co_return;
  QPointer<DsJobCardScreen> self(this);
  QPointer<DsJobCardController> controller(controller_);
  ConfirmRequest request{QStringLiteral("Delete the ") + row.label + QStringLiteral(" survey?"),
                         QStringLiteral("Its readings, deductions and tanks are removed. This cannot be undone."),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  // The deletion and the load need only the controller, so that is what is tested here; the notice
  // needs the screen and tests it separately.
  if (!yes || !controller) co_return;
  const std::optional<QString> failure = controller->deleteSurvey(*row.survey);
  if (failure && self) notify(*failure);
  // Runs after a failure too, so the rows show what is really stored in either case.
  controller->load();
}

QCoro::Task<> DsJobCardScreen::openCalculationData() {
  Navigator* nav = Navigator::of(this);
  if (!controller_->job() || !nav) co_return;
  QPointer<DsJobCardScreen> self(this);
  const long long jobId = controller_->job()->id;
  ScreenBuilder builder = [jobId](const RouteContext&) { return new DsCalculationDataScreen(jobId); };
  QCoro::Task<QVariant> pushed = nav->push(QStringLiteral("/draft-survey/calculation-data"), std::move(builder));
  co_await std::move(pushed);
  // What was entered there decides the missing-data subtitle and the surveys' figures, so they are
  // worked out again even if the page was left unchanged.
  if (self) controller_->load();
}

QCoro::Task<> DsJobCardScreen::openCertificateData() {
  Navigator* nav = Navigator::of(this);
  if (!controller_->job() || !nav) co_return;
  QPointer<DsJobCardScreen> self(this);
  const long long jobId = controller_->job()->id;
  // The page is given only the job's id, not the card's data, so it shares no state with this
  // screen.
  ScreenBuilder builder = [jobId](const RouteContext&) { return new DsCertificateDataScreen(jobId); };
  QCoro::Task<QVariant> pushed = nav->push(QStringLiteral("/draft-survey/certificate-data"), std::move(builder));
  co_await std::move(pushed);
  if (self) controller_->load();
}

QCoro::Task<> DsJobCardScreen::openParticulars() {
  if (!controller_->job() || !(co_await signedIn())) co_return;
  Navigator* nav = Navigator::of(this);
  // Both are needed for the push and the sign-in may have taken a while, so the job is tested a
  // second time beside the navigator.
  if (!controller_->job() || !nav) co_return;
  QPointer<DsJobCardScreen> self(this);
  QCoro::Task<QVariant> pushed = nav->pushNamed(routes::kParticulars, controller_->particularsArguments());
  co_await std::move(pushed);
  if (!self) co_return;
  // The particulars page may have changed the job as well as the details, and load doesn't read
  // the job, so it is read first.
  controller_->refreshJob();
  controller_->load();
}

QCoro::Task<> DsJobCardScreen::openPhotoBucket() {
  if (!controller_->job() || !(co_await signedIn())) co_return;
  Navigator* nav = Navigator::of(this);
  if (!controller_->job() || !nav) co_return;
  QPointer<DsJobCardController> controller(controller_);
  QCoro::Task<QVariant> pushed = nav->pushNamed(routes::kJobPhotoBucket, controller_->photoBucketArguments());
  co_await std::move(pushed);
  // Brings the vessel picture count up to date. Only the controller is used after the wait, so it
  // is the one that is guarded.
  if (controller) controller->load();
}

// Certificate export.

QCoro::Task<> DsJobCardScreen::openScopeChooser() {
  if (!controller_->job()) co_return;
  // Reasons that rule out every scope are given as a notice before a sheet is built; gaps of a
  // single scope show on its tile instead.
  if (const std::optional<QString> refusal = controller_->exportRefusal()) {
    notify(*refusal);
    co_return;
  }
  // The options and the job are copied before the sheet opens. The picked index refers to this
  // list, so it still means the same scope if the surveys are loaded again meanwhile.
  const std::vector<DsScopeOption> options = controller_->scopeOptions();
  const DsJob job = *controller_->job();
  auto* sheet = new BottomSheet;
  sheet->setObjectName(QStringLiteral("scopeChooserSheet"));
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 0, 16, 4);
  bar->setSpacing(8);
  QToolButton* close =
      makeIconButton(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("closeSheetButton"), sheet);
  auto* title = new QLabel(QStringLiteral("Export Certificate"), sheet);
  title->setObjectName(QStringLiteral("sheetTitleLabel"));
  setTextStyle(title, TextStyle::Title);
  bar->addWidget(close);
  bar->addWidget(title, 1);
  sheet->body()->addLayout(bar);
  for (int index = 0; index < static_cast<int>(options.size()); ++index) {
    const DsScopeOption& option = options[static_cast<std::size_t>(index)];
    const bool blocked = !option.gaps.isEmpty();
    // A scope with gaps stays in the list with its reasons as the subtitle, so the surveyor sees
    // what is still to be filled in.
    auto* tile = new WorkspaceTile(blocked ? QStringLiteral("block") : QStringLiteral("description"), option.title,
                                   blocked ? DsJobCardController::reasonFrom(option.gaps) : option.subtitle);
    tile->setObjectName(QStringLiteral("scopeOption%1Tile").arg(index));
    // Picking a scope ends the sheet and doesn't lead to a further page, so the arrow is left out.
    tile->findChild<QLabel*>(QStringLiteral("chevronLabel"))->hide();
    if (blocked) {
      // The reason keeps the error colour on the disabled entry.
      tile->subtitle()->setStyleSheet(
          QStringLiteral("QLabel, QLabel:disabled { color: %1; }").arg(colors().error.name()));
      tile->setEnabled(false);
    }
    // Connected for blocked tiles too, which keeps index equal to the position in options; a
    // disabled widget gets no mouse or key presses, so those tiles don't finish the sheet.
    connect(tile, &PressableRow::clicked, sheet, [sheet, index]() { sheet->finishWith(index); });
    sheet->body()->addWidget(tile);
  }
  connect(close, &QToolButton::clicked, sheet, [sheet]() { sheet->dismiss(); });
  QPointer<DsJobCardScreen> self(this);
  DialogBuilder builder = [sheet](const RouteContext&) { return sheet; };
  QCoro::Task<QVariant> shown = showSheet(this, std::move(builder));
  const QVariant picked = co_await std::move(shown);
  // As in the survey actions, 0 is a real choice here, the first scope, and an invalid result
  // would convert to it. A closed sheet must therefore be told apart by isValid.
  if (!self || !picked.isValid()) co_return;
  const int index = picked.toInt();
  if (index < 0 || index >= static_cast<int>(options.size())) co_return;
  QCoro::Task<> exporting = exportCertificate(job, options[static_cast<std::size_t>(index)].scope);
  co_await std::move(exporting);
}

QCoro::Task<> DsJobCardScreen::exportCertificate(DsJob job, DsReportScope scope) {
  DsJobCardController* c = controller_;
  // One export at a time: a second request while one is running is dropped without a notice.
  if (exporting_) co_return;
  QPointer<DsJobCardScreen> self(this);
  exporting_ = true;
  bool atCap = false;
  try {
    atCap = c->reportCapReached();
  } catch (...) {
    // The flag is cleared before the error goes on to the caller. Left set, it would make this
    // card ignore each later export.
    exporting_ = false;
    throw;
  }
  // Checked before any building starts, so no certificate is assembled that couldn't be kept. The
  // flag is cleared first, as no export is running while the surveyor sorts out old reports.
  if (atCap) {
    exporting_ = false;
    co_await showCapReached();
    co_return;
  }
  // Job and scope are captured by value, so the certificate is built for what was chosen even if
  // the card reloads. An exception from the assembly becomes a text through certificateFailure and
  // comes back in the result.
  auto build = [c, job, scope](ReportStatus status) {
    return reportOrFailure(c->buildCertificate(job, scope, std::move(status)), &certificateFailure);
  };
  QCoro::Task<std::optional<BuiltReport>> building = buildReportWithProgress(this, c->company(), std::move(build));
  const std::optional<BuiltReport> built = co_await std::move(building);
  if (!self || !built) co_return;
  exporting_ = false;
  // Without a path nothing was saved, and failure holds the text to show. The load at the end is
  // skipped, as there is no new certificate.
  if (!built->savedPath) {
    showNotice(this, built->failure);
    co_return;
  }
  QCoro::Task<ShareOrSaveOutcome> sharing =
      shareOrSaveReport(QPointer<QWidget>(this), *built->savedPath, QStringLiteral("Certificate of Draft Survey"));
  const ShareOrSaveOutcome outcome = co_await std::move(sharing);
  if (!self) co_return;
  // A failed copy keeps its own notice; the certificate itself is saved.
  if (outcome != ShareOrSaveOutcome::Failed) {
    hideNotice(this);
    // Both the wording and the time the notice stays up depend on whether photos were left out.
    showNotice(this, reportExportedNotice(QStringLiteral("Certificate exported"), built->photosLeftOut), std::nullopt,
               reportExportedNoticeDuration(built->photosLeftOut));
  }
  controller_->load();
}

QCoro::Task<> DsJobCardScreen::showCapReached() {
  QPointer<DsJobCardScreen> self(this);
  // A yes leads on to the past reports; the export itself isn't resumed, so the surveyor starts it
  // again afterwards.
  const bool manage = co_await askToManageReports(this);
  if (manage && self) co_await showPastReportsSheet();
}

QCoro::Task<> DsJobCardScreen::showPastReportsSheet() {
  if (!controller_->job()) co_return;
  PastReportsSheetLook look;
  look.moduleType = QStringLiteral("draft_survey");
  look.emptyText = QStringLiteral("No reports yet.\nTap 'Export Certificate' to generate your first one.");
  QPointer<DsJobCardScreen> self(this);
  // A null repository here stands for the program's own, as in the card's services. The job id is
  // passed by value, so the sheet doesn't rely on the card's job staying the same.
  co_await showJobPastReports(this, controller_->job()->id, controller_->reports(), std::move(look));
  if (self) controller_->load();
}

}  // namespace tw
