/*
 * Builds the distribution grid's widgets and keeps them in step with a StowGridController. The
 * constructor makes the fixed parts once; after that each changed() signal runs render(), which
 * picks the error, loading or content page and updates the hold cards and entry rows. Cards and
 * rows are kept in maps by hold id and entry id and reused between renders, so a field being typed
 * in keeps its text and cursor. User edits flow the other way: a field or button calls the
 * controller, which writes, reads again and usually emits changed(). Loading state clears the
 * maps, so the next content render starts with new fields.
 */
#include "modules/stowage/screens/stow_grid_screen.h"

#include "core/async/tasks.h"
#include "modules/stowage/models/stow_grade.h"
#include "modules/stowage/screens/stow_grid_controller.h"
#include "modules/stowage/widgets/stow_suffix_line_edit.h"
#include "modules/stowage/widgets/stowage_diagram.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/number_field.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/tab_order.h"
#include "shell/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <set>

namespace tw {
namespace {

// Plain text format matters for names that come from data: a grade called "<b>A</b>" is shown as
// typed and not read as markup.
QLabel* textLabel(const QString& text, const QString& objectName, TextStyle style, const QColor& colour,
                  QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, style);
  setTextColor(label, colour);
  return label;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors().outlineVariant.name()));
  return line;
}

// Draws at twice the logical size so the disc stays sharp on dense displays: a diameter of 14
// gives a 28 by 28 pixel image. The ratio is set before the painter opens, so the ellipse is still
// given in logical units.
QPixmap discPixmap(std::uint32_t argb, int diameter) {
  const qreal ratio = 2.0;
  QPixmap pixmap(QSize(diameter, diameter) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap has undefined content, so the corners around the disc must be cleared first.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(argb));
  painter.drawEllipse(QRectF(0, 0, diameter, diameter));
  return pixmap;
}

QLabel* makeDisc(std::uint32_t argb, QWidget* parent) {
  auto* disc = new QLabel(parent);
  disc->setObjectName(QStringLiteral("gradeDiscLabel"));
  disc->setFixedSize(14, 14);
  disc->setPixmap(discPixmap(argb, 14));
  // Remembers the drawn colour so that setDisc() can tell whether the pixmap has to be drawn
  // again.
  disc->setProperty("discColour", QVariant::fromValue<quint32>(argb));
  return disc;
}

// Runs for every row on every render, so an unchanged colour returns before any painting.
void setDisc(QLabel* disc, std::uint32_t argb) {
  if (disc->property("discColour").toUInt() == argb) return;
  disc->setPixmap(discPixmap(argb, 14));
  disc->setProperty("discColour", QVariant::fromValue<quint32>(argb));
}

// One choice of the add-grade sheet: the grade's disc and name.
class GradeChoiceRow : public PressableRow {
 public:
  GradeChoiceRow(const StowGrade& grade, QWidget* parent) : PressableRow(parent) {
    // The grade id in the object name keeps the rows of one sheet distinguishable.
    setObjectName(QStringLiteral("grade_%1ChoiceRow").arg(grade.id));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(makeDisc(grade.colour, this));
    layout->addWidget(
        textLabel(grade.name, QStringLiteral("gradeNameLabel"), TextStyle::Body, colors().onSurface, this), 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // An idle row paints nothing and lets the sheet show through. When a row is both focused and
    // hovered, the focus colour wins below.
    if (!isHovered() && !hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hasFocus() ? colors().surfaceContainerHighest : colors().surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

}  // namespace

// One entry of a hold: disc, grade name, tonnage field and the three layer
// buttons. The field's text is set once here and never again.
class StowGridEntryRow : public QWidget {
 public:
  // Sets only what stays fixed for the row's life. The name starts empty and the disc grey;
  // renderHolds() fills in both, and the state of the move buttons, in the same pass that creates
  // the row.
  StowGridEntryRow(long long entryId, const QString& initialText, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("entry_%1RowWidget").arg(entryId));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    disc = makeDisc(StowGridController::kUnknownGradeColour, this);
    name = textLabel(QString(), QStringLiteral("gradeNameLabel"), TextStyle::Body, colors().onSurface, this);
    name->setMinimumWidth(40);
    // The text goes in at construction, before rowFor() connects the edited signal, so showing a
    // stored tonnage does not start a write.
    field = new StowSuffixLineEdit(QStringLiteral("mt"), initialText, this);
    field->setObjectName(QStringLiteral("tonnageLineEdit"));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedWidth(132);
    field->setMinimumHeight(36);
    up = makeIconButton(QStringLiteral("arrow_upward"), QStringLiteral("Move layer up"),
                        QStringLiteral("moveUpToolButton"), this, 20);
    down = makeIconButton(QStringLiteral("arrow_downward"), QStringLiteral("Move layer down"),
                          QStringLiteral("moveDownToolButton"), this, 20);
    remove = makeIconButton(QStringLiteral("close"), QStringLiteral("Remove from hold"),
                            QStringLiteral("removeToolButton"), this, 20);
    // The field with its "Not a number" line under it.
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(2);
    fieldColumn->addWidget(field);
    // The label belongs to the field's check and is only given its place here.
    fieldColumn->addWidget(NumberFieldCheck::of(field)->errorLabel(), 0, Qt::AlignRight);
    layout->addWidget(disc, 0, Qt::AlignVCenter);
    layout->addWidget(name, 1);
    layout->addLayout(fieldColumn);
    layout->addWidget(up);
    layout->addWidget(down);
    layout->addWidget(remove);
  }

  // These are child widgets that Qt deletes with the row. They are public because StowGridScreen
  // updates and connects them directly.
  QLabel* disc;
  QLabel* name;
  StowSuffixLineEdit* field;
  QToolButton* up;
  QToolButton* down;
  QToolButton* remove;
};

// One hold: header, its entry rows, the add button and the footer.
class StowGridHoldCard : public QFrame {
 public:
  // Builds an empty card; its texts, rows and button state come from renderHolds(), which runs
  // again over the same card on later renders.
  explicit StowGridHoldCard(QWidget* parent) : QFrame(parent) {
    setCardStyle(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    title = textLabel(QString(), QStringLiteral("holdTitleLabel"), TextStyle::Title, colors().onSurface, this);
    capacity =
        textLabel(QString(), QStringLiteral("holdCapacityLabel"), TextStyle::Small, colors().onSurfaceVariant, this);
    header->addWidget(title, 1);
    header->addWidget(capacity, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(divider(this));
    // Entry rows are children of this box. rowFor() compares a row's parent with it to see whether
    // an entry has moved to another hold.
    rowsBox = new QWidget(this);
    rowsBox->setObjectName(QStringLiteral("holdRowsWidget"));
    rowsLayout = new QVBoxLayout(rowsBox);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(4);
    layout->addWidget(rowsBox);
    empty = textLabel(QStringLiteral("No grades in this hold yet."), QStringLiteral("holdEmptyLabel"), TextStyle::Body,
                      colors().onSurfaceVariant, this);
    layout->addWidget(empty);
    add = new QPushButton(Icons::icon(QStringLiteral("add"), colors().primary), QStringLiteral("Add Grade to Hold"),
                          this);
    add->setObjectName(QStringLiteral("addGradeButton"));
    setButtonStyle(add, ButtonStyle::Outlined);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    layout->addLayout(addRow);
    layout->addWidget(divider(this));
    auto* footer = new QHBoxLayout;
    total = textLabel(QString(), QStringLiteral("holdTotalLabel"), TextStyle::Body, colors().onSurface, this);
    figure = textLabel(QString(), QStringLiteral("holdFigureLabel"), TextStyle::Small, colors().onSurfaceVariant, this);
    footer->addWidget(total, 1);
    footer->addWidget(figure, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(footer);
  }

  void setOverstow(bool overstow) {
    // An unset property also reads as false, so without the isValid() test the first call with
    // false would return early and the styling would not be applied once.
    if (property("overstow").toBool() == overstow && property("overstow").isValid()) return;
    setProperty("overstow", overstow);
    QFont font = figure->font();
    font.setBold(overstow);
    figure->setFont(font);
    setTextColor(figure, overstow ? colors().error : colors().onSurfaceVariant);
  }

  // Copied from the view on each render so that addGrade() can name the hold in its heading.
  long long holdNo = 0;
  QLabel* title;
  QLabel* capacity;
  QWidget* rowsBox;
  QVBoxLayout* rowsLayout;
  QLabel* empty;
  QPushButton* add;
  QLabel* total;
  QLabel* figure;
};

// Ends with a render() that shows the loading page, because no job id is held yet. Data arrives
// only after the route has been pushed and takeJob() has run.
StowGridScreen::StowGridScreen(StowGridController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new StowGridController) {
  // Applies to a controller passed in as well as to one made here: the screen takes ownership, and
  // the caller must not delete it.
  controller_->setParent(this);
  setObjectName(QStringLiteral("stowGridScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Distribution"));

  pages_ = new LoadStatePages(QStringLiteral("gridPagesStackedWidget"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("grid"), {16, 16, 16, 24}, 8);
  QWidget* content = body.column;
  QVBoxLayout* column = body.layout;
  // Kept for render(), which derives the tab order from this layout.
  column_ = column;

  // The dataset selector.
  auto* selector = new QWidget(content);
  selector->setObjectName(QStringLiteral("datasetSelectorWidget"));
  auto* selectorLayout = new QHBoxLayout(selector);
  selectorLayout->setContentsMargins(0, 0, 0, 0);
  selectorLayout->setSpacing(0);
  planButton_ = new QPushButton(Icons::icon(QStringLiteral("edit_calendar"), colors().onSurface),
                                QStringLiteral("PLAN"), selector);
  planButton_->setObjectName(QStringLiteral("planSegmentButton"));
  finalButton_ = new QPushButton(Icons::icon(QStringLiteral("check_circle"), colors().onSurface),
                                 QStringLiteral("FINAL"), selector);
  finalButton_->setObjectName(QStringLiteral("finalSegmentButton"));
  // The buttons are checkable but not in an exclusive group, so a click toggles just the one
  // pressed; render() sets both from the controller's dataset.
  for (QPushButton* segment : {planButton_, finalButton_}) {
    segment->setCheckable(true);
    segment->setMinimumHeight(40);
    selectorLayout->addWidget(segment, 1);
  }
  column->addWidget(selector);

  // The totals.
  QFrame* summary = makeCard(QStringLiteral("summaryCardFrame"), content);
  auto* summaryLayout = new QHBoxLayout(summary);
  summaryLayout->setContentsMargins(16, 12, 16, 12);
  auto* totalBox = new QVBoxLayout;
  totalBox->setSpacing(2);
  totalCaption_ =
      textLabel(QString(), QStringLiteral("totalCaptionLabel"), TextStyle::Label, colors().onSurfaceVariant, summary);
  total_ = textLabel(QString(), QStringLiteral("totalLabel"), TextStyle::Headline, colors().onSurface, summary);
  totalBox->addWidget(totalCaption_);
  totalBox->addWidget(total_);
  summaryLayout->addLayout(totalBox, 1);
  // Caption and figure share one widget, so a single setVisible() hides both under PLAN.
  meanSfBox_ = new QWidget(summary);
  auto* meanLayout = new QVBoxLayout(meanSfBox_);
  meanLayout->setContentsMargins(0, 0, 0, 0);
  meanLayout->setSpacing(2);
  auto* meanCaption = textLabel(QStringLiteral("MEAN SF"), QStringLiteral("meanSfCaptionLabel"), TextStyle::Label,
                                colors().onSurfaceVariant, meanSfBox_);
  meanSf_ = textLabel(QString(), QStringLiteral("meanSfLabel"), TextStyle::Title, colors().onSurface, meanSfBox_);
  meanLayout->addWidget(meanCaption, 0, Qt::AlignRight);
  meanLayout->addWidget(meanSf_, 0, Qt::AlignRight);
  summaryLayout->addWidget(meanSfBox_, 0, Qt::AlignRight | Qt::AlignVCenter);
  column->addWidget(summary);

  // The ship profile.
  diagram_ = new StowageDiagram;
  diagram_->setObjectName(QStringLiteral("stowageDiagram"));
  diagramCard_ = makeCard(QStringLiteral("diagramCardFrame"), content);
  auto* diagramLayout = new QVBoxLayout(diagramCard_);
  diagramLayout->setContentsMargins(8, 8, 8, 8);
  diagramLayout->addWidget(diagram_);
  column->addWidget(diagramCard_);

  // The transit drafts card comes and goes with the dataset.
  transitHost_ = new QVBoxLayout;
  transitHost_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(transitHost_);

  noGradesCard_ = makeCard(QStringLiteral("noGradesCardFrame"), content);
  auto* noGradesLayout = new QVBoxLayout(noGradesCard_);
  noGradesLayout->setContentsMargins(16, 16, 16, 16);
  auto* noGrades =
      textLabel(QStringLiteral("No grades defined yet. Add grades on the Setup screen first."),
                QStringLiteral("noGradesLabel"), TextStyle::Body, colors().onSurfaceVariant, noGradesCard_);
  noGrades->setAlignment(Qt::AlignCenter);
  noGrades->setWordWrap(true);
  noGradesLayout->addWidget(noGrades);
  column->addWidget(noGradesCard_);

  // Contains hold cards and nothing else, so a card's index here equals its position in
  // holdViews().
  holdsLayout_ = new QVBoxLayout;
  holdsLayout_->setContentsMargins(0, 0, 0, 0);
  holdsLayout_->setSpacing(8);
  column->addLayout(holdsLayout_);
  // Takes up spare height, so a short list stays at the top and its cards are not stretched.
  column->addStretch(1);
  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  // Dragging the list takes the keyboard away, as a tap outside a field does.
  connect(body.scroll->verticalScrollBar(), &QScrollBar::sliderPressed, this, &StowGridScreen::takeFocusAway);

  auto* aware = new RouteAwareness(this);
  // The job id comes from the route, so it is read when the route reports being pushed and not in
  // the constructor.
  connect(aware, &RouteAwareness::pushed, this, &StowGridScreen::takeJob);
  connect(planButton_, &QPushButton::clicked, this, [this]() { switchTo(true); });
  connect(finalButton_, &QPushButton::clicked, this, [this]() { switchTo(false); });
  connect(controller_, &StowGridController::changed, this, &StowGridScreen::render);
  connect(controller_, &StowGridController::notice, this, [this](const QString& text) { showNotice(this, text); });
  render();
}

StowGridScreen::~StowGridScreen() = default;

void StowGridScreen::takeJob() {
  const Route* route = Route::of(this);
  // takeArgument() returns true only for the call that takes the id, so a repeated push does not
  // start a second load.
  if (route && controller_->takeArgument(route->arguments())) runAndForget(reload());
}

// Used for the first load and for the error page's retry.
QCoro::Task<> StowGridScreen::reload() { co_await controller_->load(); }

void StowGridScreen::switchTo(bool plan) {
  const StowDataset dataset = plan ? StowDataset::plan : StowDataset::finalData;
  if (dataset == controller_->dataset()) {
    // The click has already toggled the checkable button, so pressing PLAN while PLAN is shown
    // would leave it unchecked.
    render();  // the clicked segment stays the checked one
    return;
  }
  // Focus is dropped while the old rows still exist; the first changed() from switchDataset()
  // makes render() discard them.
  takeFocusAway();
  runAndForget(controller_->switchDataset(dataset));
}

void StowGridScreen::takeFocusAway() {
  // The ancestor test leaves focus alone when it lies outside this screen.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
}

// Receives presses that no child widget accepted, such as those on empty space between controls.
void StowGridScreen::mousePressEvent(QMouseEvent* event) {
  takeFocusAway();
  QWidget::mousePressEvent(event);
}

// Runs on every changed(). The order counts: old rows are cleared first, then an error takes
// precedence over loading, and content is touched only when neither applies.
void StowGridScreen::render() {
  const bool plan = controller_->dataset() == StowDataset::plan;
  planButton_->setChecked(plan);
  finalButton_->setChecked(!plan);
  // Restyles the buttons only when the dataset differs from the one last styled, not on each
  // refresh after an edit.
  if (shownPlan_ != plan) {
    shownPlan_ = plan;
    setButtonStyle(planButton_, plan ? ButtonStyle::Tonal : ButtonStyle::Outlined);
    setButtonStyle(finalButton_, plan ? ButtonStyle::Outlined : ButtonStyle::Tonal);
  }

  // Reused fields are not given new text, so a dataset switch must discard them; otherwise a row
  // could keep text from before the reload. This happens before the early returns below.
  if (controller_->isLoading()) clearRows();
  // Tested before isLoading(), because a failed first load leaves that flag true and the error
  // would stay hidden behind the loading page.
  if (!controller_->loadError().isEmpty()) {
    pages_->showError(controller_->loadError(), [this]() { runAndForget(reload()); });
    return;
  }
  if (!controller_->jobId() || controller_->isLoading()) {
    pages_->showLoading();
    return;
  }

  totalCaption_->setText(controller_->totalCaption());
  total_->setText(controller_->totalText());
  meanSfBox_->setVisible(controller_->showsMeanSf());
  if (controller_->showsMeanSf()) meanSf_->setText(controller_->meanSfText());
  diagramCard_->setVisible(controller_->showsDiagram());
  diagram_->setData(controller_->diagramData());

  // Notes whether a widget was added or moved, which is when the tab order has to be worked out
  // again.
  bool rebuilt = false;
  // Created once per appearance. The fields take the loaded drafts here, and later renders leave
  // the existing card alone so that typing is not overwritten.
  if (controller_->showsTransitDrafts() && !transitCard_) {
    rebuilt = true;
    const auto& data = *controller_->jobData();
    QFrame* card = makeCard(QStringLiteral("transitDraftsCardFrame"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(textLabel(QStringLiteral("TRANSIT DRAFTS"), QStringLiteral("transitDraftsTitleLabel"),
                                TextStyle::Label, colors().onSurfaceVariant, card));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    const std::pair<StowGridController::TransitDraft, std::optional<double>> drafts[] = {
        {StowGridController::TransitDraft::Fwd, data.transitDraftFwdM},
        {StowGridController::TransitDraft::Aft, data.transitDraftAftM}};
    for (const auto& [which, value] : drafts) {
      const bool fwd = which == StowGridController::TransitDraft::Fwd;
      auto* box = new QVBoxLayout;
      box->setSpacing(4);
      auto* field = new StowSuffixLineEdit(QStringLiteral("m"), StowGridController::draftFieldText(value), card);
      field->setObjectName(fwd ? QStringLiteral("transitFwdLineEdit") : QStringLiteral("transitAftLineEdit"));
      field->setMinimumHeight(36);
      QLabel* caption = textLabel(fwd ? QStringLiteral("FWD") : QStringLiteral("AFT"),
                                  fwd ? QStringLiteral("transitFwdLabel") : QStringLiteral("transitAftLabel"),
                                  TextStyle::Label, colors().onSurfaceVariant, card);
      caption->setBuddy(field);
      box->addWidget(caption);
      box->addWidget(field);
      NumberFieldCheck* check = NumberFieldCheck::of(field);
      check->setPlausibleRange(kDraughtRangeM);
      box->addWidget(check->errorLabel());
      fields->addLayout(box, 1);
      // The init-capture gives the lambda its own copy of the loop's structured binding, which is
      // gone by the time the field is edited.
      connect(check, &NumberFieldCheck::edited, this, [this, which = which](const QString&, std::optional<double> m) {
        runAndForget(controller_->setTransitDraft(which, m));
      });
    }
    layout->addLayout(fields);
    transitHost_->addWidget(card);
    transitCard_ = card;
  } else if (!controller_->showsTransitDrafts() && transitCard_) {
    // deleteLater() acts only once control is back in the event loop, so the card is hidden at
    // once. Clearing the pointer lets a later FINAL render build a new card.
    transitCard_->hide();
    transitCard_->deleteLater();
    transitCard_ = nullptr;
  }

  noGradesCard_->setVisible(!controller_->hasGrades());
  // renderHolds() must stand on the left: with rebuilt first, a true value would short-circuit the
  // || and the holds would not be rendered.
  if (renderHolds() || rebuilt) orderTabsByLayout(column_);
  pages_->showContent();
}

// Brings cards and rows in line with holdViews() by reusing, creating, moving and removing
// widgets. Returns true when one was created, moved or removed, so a plain text update leaves the
// tab order untouched.
bool StowGridScreen::renderHolds() {
  const auto views = controller_->holdViews();
  bool rebuilt = false;
  std::set<long long> holdsShown;
  std::set<long long> rowsShown;
  int holdIndex = 0;
  for (const StowGridController::HoldView& view : views) {
    holdsShown.insert(view.holdId);
    // operator[] adds a null pointer for a new hold id, and the reference lets the new card be
    // stored straight into the map.
    StowGridHoldCard*& card = holdCards_[view.holdId];
    if (!card) {
      rebuilt = true;
      card = new StowGridHoldCard(holdsLayout_->parentWidget());
      const long long holdId = view.holdId;
      // Captures a copy of the hold id, not the view, which lives only for this call.
      connect(card->add, &QPushButton::clicked, this, [this, holdId]() { runAndForget(addGrade(holdId)); });
    }
    card->setObjectName(QStringLiteral("hold_%1CardFrame").arg(view.holdId));
    // A new card has index -1 and so is inserted here too. If the cards stand as A, B, C and the
    // views say B, A, C, B is moved to 0 and the other two then already match.
    if (holdsLayout_->indexOf(card) != holdIndex) {
      rebuilt = true;
      holdsLayout_->removeWidget(card);
      holdsLayout_->insertWidget(holdIndex, card);
    }
    ++holdIndex;
    card->holdNo = view.holdNo;
    card->title->setText(view.title);
    card->capacity->setText(view.capacityText);
    card->total->setText(view.totalText);
    card->figure->setText(view.figureText);
    card->setOverstow(view.overstow);
    card->empty->setVisible(view.rows.empty());
    card->rowsBox->setVisible(!view.rows.empty());
    // Without grades the sheet would have nothing to offer; the "No grades defined yet" card
    // explains why.
    card->add->setEnabled(controller_->hasGrades());

    int rowIndex = 0;
    for (const StowGridController::RowView& rowView : view.rows) {
      rowsShown.insert(rowView.entryId);
      // The tonnage text matters only if rowFor() has to create a row; an existing row ignores it,
      // which protects a value being typed.
      StowGridEntryRow* row =
          rowFor(rowView.entryId, card->rowsBox, StowGridController::tonnageFieldText(rowView.tonnageMt));
      // Same placement rule as for the cards. After a layer move this shifts the existing row,
      // with its field, rather than making a new one.
      if (card->rowsLayout->indexOf(row) != rowIndex) {
        rebuilt = true;
        card->rowsLayout->removeWidget(row);
        card->rowsLayout->insertWidget(rowIndex, row);
      }
      ++rowIndex;
      row->name->setText(rowView.gradeName);
      setDisc(row->disc, rowView.colour);
      row->up->setEnabled(!rowView.first);
      row->down->setEnabled(!rowView.last);
    }
  }

  // Drops rows whose entries no longer appear. deleteLater() is needed because this may run inside
  // a signal sent by the very row being removed.
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (rowsShown.count(it->first)) {
      ++it;
      continue;
    }
    rebuilt = true;
    it->second->hide();
    it->second->deleteLater();
    // erase() returns the next iterator, which is why the loop header has no increment.
    it = rows_.erase(it);
  }
  for (auto it = holdCards_.begin(); it != holdCards_.end();) {
    if (holdsShown.count(it->first)) {
      ++it;
      continue;
    }
    // Its rows go with it.
    for (auto row = rows_.begin(); row != rows_.end();) {
      // Qt deletes child rows together with their card, so only the map entry is removed; left in
      // place, it would point to a deleted widget.
      if (it->second->isAncestorOf(row->second)) {
        row = rows_.erase(row);
      } else {
        ++row;
      }
    }
    rebuilt = true;
    it->second->hide();
    it->second->deleteLater();
    it = holdCards_.erase(it);
  }
  return rebuilt;
}

// Returns the row for an entry, creating it when there is none under this parent. initialText is
// used only for a new row.
StowGridEntryRow* StowGridScreen::rowFor(long long entryId, QWidget* parent, const QString& initialText) {
  // A reference into the map, so the assignment below replaces the stored pointer.
  StowGridEntryRow*& row = rows_[entryId];
  if (row && row->parentWidget() == parent) return row;
  if (row) {
    // The entry now belongs to another hold's card: a fresh row there.
    row->hide();
    row->deleteLater();
  }
  row = new StowGridEntryRow(entryId, initialText, parent);
  // The handlers capture the entry id and look nothing up in the row, so they stay correct after
  // the controller has replaced its entries.
  connect(NumberFieldCheck::of(row->field), &NumberFieldCheck::edited, this,
          [this, entryId](const QString&, std::optional<double> tonnage) {
            runAndForget(controller_->setTonnage(entryId, tonnage));
          });
  // Rows run from the lowest layer order downwards on screen, so "up" is step -1 and "down" is +1.
  connect(row->up, &QToolButton::clicked, this,
          [this, entryId]() { runAndForget(controller_->moveLayer(entryId, -1)); });
  connect(row->down, &QToolButton::clicked, this,
          [this, entryId]() { runAndForget(controller_->moveLayer(entryId, +1)); });
  connect(row->remove, &QToolButton::clicked, this, [this, entryId]() { runAndForget(removeEntry(entryId)); });
  return row;
}

// Empties the maps at once while the widgets wait for deferred deletion, so a render that follows
// directly builds new ones and cannot pick up a dying row.
void StowGridScreen::clearRows() {
  for (auto& [id, row] : rows_) {
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  for (auto& [id, card] : holdCards_) {
    card->hide();
    card->deleteLater();
  }
  holdCards_.clear();
  // The drafts card goes too, so its fields are filled again from the settings row read by the
  // coming load.
  if (transitCard_) {
    transitCard_->hide();
    transitCard_->deleteLater();
    transitCard_ = nullptr;
  }
}

QCoro::Task<> StowGridScreen::addGrade(long long holdId) {
  // The screen may be destroyed while the sheet is open. This pointer then becomes null, whereas
  // this would dangle when the coroutine resumes.
  QPointer<StowGridScreen> self(this);
  const std::vector<StowGrade> candidates = controller_->addCandidates(holdId);
  if (candidates.empty()) {
    hideNotice(this);
    showNotice(this, QStringLiteral("All grades are already in this hold. Add grades on Setup."));
    co_return;
  }
  const auto card = holdCards_.find(holdId);
  // The number shown to the user comes from the card, as holdId is only the database key; 0 is
  // used if the card is gone.
  const long long holdNo = card != holdCards_.end() ? card->second->holdNo : 0;
  const QString heading = QStringLiteral("Add grade to Hold No.") + QString::number(holdNo);
  // Candidates and heading are captured by value, so the sheet does not depend on controller data
  // that a reload may replace while it is open.
  DialogBuilder builder = [candidates, heading](const RouteContext&) -> KitDialog* {
    auto* sheet = new BottomSheet;
    sheet->setObjectName(QStringLiteral("addGradeBottomSheet"));
    QLabel* title =
        textLabel(heading, QStringLiteral("addGradeTitleLabel"), TextStyle::Title, colors().onSurface, sheet);
    sheet->body()->addWidget(title);
    sheet->body()->addSpacing(4);
    for (const StowGrade& grade : candidates) {
      auto* choice = new GradeChoiceRow(grade, sheet);
      const long long gradeId = grade.id;
      // The chosen id becomes the sheet's result and arrives below as the QVariant.
      QObject::connect(choice, &PressableRow::clicked, sheet, [sheet, gradeId]() { sheet->finishWith(gradeId); });
      sheet->body()->addWidget(choice);
    }
    return sheet;
  };
  const QVariant chosen = co_await showSheet(this, builder);
  // An invalid variant means the sheet was closed without a choice. self is tested first, before
  // controller_, a member of the screen, is used.
  if (!self || !chosen.isValid()) co_return;
  // The controller reads the entries again after the write, and the changed() that follows adds
  // the new row with an empty field.
  co_await controller_->addGrade(holdId, chosen.toLongLong());
}

// Asks before deleting. As in addGrade(), the guarded pointer is checked once the dialog has
// closed and before members are used.
QCoro::Task<> StowGridScreen::removeEntry(long long entryId) {
  QPointer<StowGridScreen> self(this);
  ConfirmRequest request;
  // Taken before the dialog opens, while the entry can still be looked up by its id.
  request.title = controller_->removeTitle(entryId);
  request.message = QStringLiteral("Its tonnage entry is deleted with it.");
  request.confirmLabel = QStringLiteral("Remove");
  const bool remove = co_await confirm(this, request);
  if (!self || !remove) co_return;
  co_await controller_->removeEntry(entryId);
}

}  // namespace tw
