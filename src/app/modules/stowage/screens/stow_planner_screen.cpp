/*
 * Builds a scrolling page of cards once, then redraws it from its controller each time the
 * controller signals a change. Typed text goes to the controller through setFieldText, and
 * changed() brings control back to render(), which copies finished texts into the labels; the
 * screen does no cargo arithmetic of its own. A load starts when the route is pushed and its
 * argument is accepted, and until a job is known render() shows the loading page. Seeding is a
 * coroutine that waits on a dialog and on the controller, so it checks that the screen still
 * exists each time it resumes.
 */
#include "modules/stowage/screens/stow_planner_screen.h"

#include "core/async/tasks.h"
#include "modules/stowage/presentation/stow_number_text.h"
#include "modules/stowage/screens/stow_planner_controller.h"
#include "modules/stowage/widgets/stowage_diagram.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/number_field.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>

namespace tw {
namespace {

using Field = StowPlannerController::Field;
using Line = StowPlannerController::Line;

// These three colours are fixed, not read from colors(). Both grounds are light, so the contract
// chip's text has a fixed dark colour too and stays readable on either.
const QColor kOverstowColour(0xB7, 0x1C, 0x1C);
const QColor kWithinGround(0xC8, 0xE6, 0xC9);
const QColor kOutsideGround(0xFF, 0xCD, 0xD2);

// Plain text format stops Qt from guessing at rich text, so a text with angle brackets in it is
// shown as it stands. The parent owns the label.
QLabel* textLabel(const QString& text, const QString& objectName, TextStyle style, const QColor& colour,
                  QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, style);
  setTextColor(label, colour);
  return label;
}

// A frame one pixel high with nothing but a background. The colour is read at creation, so a
// divider already drawn keeps the one it got.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colors().outlineVariant.name()));
  return line;
}

// A card with its heading and, when given, the note below it; gives the layout.
QVBoxLayout* titledCard(QFrame* card, const QString& title, const QString& note = {}) {
  // The labels take their names from the card's, so the card must already be named and the name
  // must contain CardFrame: fillCardFrame gives fillTitleLabel and fillNoteLabel. objectName()
  // returns a copy, so replace() leaves the card's own name alone.
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);
  layout->addWidget(textLabel(title,
                              card->objectName().replace(QStringLiteral("CardFrame"), QStringLiteral("TitleLabel")),
                              TextStyle::Title, colors().onSurface, card));
  if (!note.isEmpty()) {
    QLabel* noteLabel =
        textLabel(note, card->objectName().replace(QStringLiteral("CardFrame"), QStringLiteral("NoteLabel")),
                  TextStyle::Small, colors().onSurfaceVariant, card);
    // Without wrapping, the label would ask for the width of the whole sentence and force the card
    // that wide.
    noteLabel->setWordWrap(true);
    layout->addWidget(noteLabel);
  }
  return layout;
}

// The check is attached here because the constructor asks NumberFieldCheck::of for each field's
// error label right after the field is made.
QLineEdit* decimalField(const QString& objectName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(objectName);
  attachNumberCheck(edit, kStowNumberFormat);
  edit->setMinimumHeight(36);
  return edit;
}

// A box of left and right texts, drawn anew only when the texts changed.
QWidget* linesBox(const QString& objectName, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(objectName);
  // setLines casts this layout to QGridLayout without a check, so the box must keep a grid.
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(4);
  // The left column takes the spare width, which pushes the right texts to the far edge.
  grid->setColumnStretch(0, 1);
  return box;
}

// Fills a lines box: a bold heading line first when given, a divider after
// the heading and before the trailing line when given.
void setLines(QWidget* box, const std::optional<Line>& heading, const std::vector<Line>& lines,
              const std::optional<Line>& trailing) {
  // The signature lists each line's two texts and its overstow flag in drawing order. One plain
  // line "A", "5" gives A, 5, 0, 0, 0, the last two saying there is no heading and no trailing
  // line.
  QStringList signature;
  const auto sign = [&](const Line& line) { signature << line.left << line.right << QString::number(line.overstow); };
  if (heading) sign(*heading);
  for (const Line& line : lines) sign(line);
  if (trailing) sign(*trailing);
  // Without these two flags a bold heading and an ordinary line with the same texts would look
  // alike, and the box would not be redrawn when one became the other.
  signature << QString::number(heading.has_value()) << QString::number(trailing.has_value());
  if (box->property("linesSignature").toStringList() == signature) return;
  box->setProperty("linesSignature", signature);

  auto* grid = static_cast<QGridLayout*>(box->layout());
  // takeAt hands the item over but not its widget, so both have to be disposed of. A label left
  // behind would stay a visible child of the box under the new lines. deleteLater puts the
  // widget's end off until control is back in the event loop.
  while (QLayoutItem* item = grid->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  int row = 0;
  const auto add = [&](const Line& line, bool bold) {
    QLabel* left = textLabel(line.left, QStringLiteral("lineLeftLabel"), TextStyle::Body, colors().onSurface, box);
    QLabel* right = textLabel(line.right, QStringLiteral("lineRightLabel"), TextStyle::Body,
                              line.overstow ? kOverstowColour : colors().onSurface, box);
    // An overstow line is bold on its right side alone, while a heading or trailing line is bold
    // on both.
    for (QLabel* label : {left, right}) {
      QFont font = label->font();
      font.setBold(bold || (label == right && line.overstow));
      label->setFont(font);
    }
    grid->addWidget(left, row, 0);
    grid->addWidget(right, row, 1, Qt::AlignRight);
    ++row;
  };
  // The divider takes a grid row of its own across both columns. Three lines with a trailing one
  // fill rows 0 to 2, the divider row 3 and the trailing line row 4.
  const auto rule = [&] { grid->addWidget(divider(box), row++, 0, 1, 2); };
  if (heading) {
    add(*heading, true);
    rule();
  }
  for (const Line& line : lines) add(line, false);
  if (trailing) {
    rule();
    add(*trailing, true);
  }
}

}  // namespace

// Makes the widgets first, connects the signals next and renders last. render() uses the member
// widgets without null checks, so none may be created after that first call.
StowPlannerScreen::StowPlannerScreen(StowPlannerController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new StowPlannerController) {
  // A controller passed in is taken over as well: it dies with the screen, so the caller must not
  // delete it or give it to a second screen.
  controller_->setParent(this);
  setObjectName(QStringLiteral("stowPlannerScreen"));
  frame_ = ScreenFrame::fill(this, QStringLiteral("Planner"));

  pages_ = new LoadStatePages(QStringLiteral("plannerPagesStackedWidget"));

  const ScrollColumn body = makeScrollColumn(QStringLiteral("planner"), {16, 16, 16, 24}, 8);
  QWidget* content = body.column;
  QVBoxLayout* column = body.layout;

  // 1. The plan's ship profile.
  diagram_ = new StowageDiagram;
  diagram_->setObjectName(QStringLiteral("stowageDiagram"));
  diagramCard_ = makeCard(QStringLiteral("diagramCardFrame"), content);
  auto* diagramLayout = new QVBoxLayout(diagramCard_);
  diagramLayout->setContentsMargins(8, 8, 8, 8);
  diagramLayout->addWidget(diagram_);
  column->addWidget(diagramCard_);

  // 2. The contract check.
  QFrame* contractCard = makeCard(QStringLiteral("contractCardFrame"), content);
  QVBoxLayout* contractLayout = titledCard(contractCard, QStringLiteral("Contract Check"));
  planned_ = textLabel({}, QStringLiteral("plannedLabel"), TextStyle::Body, colors().onSurface, contractCard);
  contractPrompt_ =
      textLabel({}, QStringLiteral("contractPromptLabel"), TextStyle::Body, colors().onSurfaceVariant, contractCard);
  contractPrompt_->setWordWrap(true);
  contract_ = textLabel({}, QStringLiteral("contractLabel"), TextStyle::Body, colors().onSurface, contractCard);
  delta_ = textLabel({}, QStringLiteral("deltaLabel"), TextStyle::Body, colors().onSurface, contractCard);
  chip_ = textLabel({}, QStringLiteral("contractChipLabel"), TextStyle::Label, QColor(0x1B, 0x1B, 0x1F), contractCard);
  for (QLabel* label : {planned_, contractPrompt_, contract_, delta_}) contractLayout->addWidget(label);
  // Left alignment keeps the chip as wide as its text; otherwise its coloured ground would stretch
  // across the card.
  contractLayout->addWidget(chip_, 0, Qt::AlignLeft);
  column->addWidget(contractCard);

  // 3. The plan fill of each hold.
  QFrame* fillCard = makeCard(QStringLiteral("fillCardFrame"), content);
  QVBoxLayout* fillLayout = titledCard(
      fillCard, QStringLiteral("Plan Fill per Hold"),
      QStringLiteral(
          "Volume of each planned parcel at its grade assumed SF, against hold capacity. Over 100 means overstow."));
  fillLines_ = linesBox(QStringLiteral("fillLinesWidget"), fillCard);
  noHolds_ = textLabel(QStringLiteral("No holds defined."), QStringLiteral("noHoldsLabel"), TextStyle::Body,
                       colors().onSurfaceVariant, fillCard);
  fillLayout->addWidget(fillLines_);
  fillLayout->addWidget(noHolds_);
  column->addWidget(fillCard);

  // 4. The maximum cargo at one assumed factor.
  QFrame* maxCard = makeCard(QStringLiteral("maxCargoCardFrame"), content);
  QVBoxLayout* maxLayout = titledCard(maxCard, QStringLiteral("Max Cargo at Assumed SF"));
  // The position in this list is the field's index everywhere: 0 is the assumed factor, 1 to 3 are
  // the sweep. The Field arrays here and in render() must keep the same order, or a text would
  // reach the wrong field.
  const std::array<QString, 4> names{QStringLiteral("assumedSf"), QStringLiteral("sweepFrom"),
                                     QStringLiteral("sweepTo"), QStringLiteral("sweepStep")};
  // Fills slot i of both arrays. The label starts empty because its text comes from the controller
  // at each render.
  const auto makeField = [&](std::size_t i, QWidget* card) {
    fields_[i] = decimalField(names[i] + QStringLiteral("LineEdit"), card);
    fieldLabels_[i] =
        textLabel({}, names[i] + QStringLiteral("Label"), TextStyle::Label, colors().onSurfaceVariant, card);
    fieldLabels_[i]->setBuddy(fields_[i]);
  };
  makeField(0, maxCard);
  maxLayout->addWidget(fieldLabels_[0]);
  maxLayout->addWidget(fields_[0]);
  maxLayout->addWidget(NumberFieldCheck::of(fields_[0])->errorLabel());
  maxPrompt_ = textLabel(QStringLiteral("Enter a positive SF."), QStringLiteral("maxCargoPromptLabel"), TextStyle::Body,
                         colors().onSurfaceVariant, maxCard);
  maxLines_ = linesBox(QStringLiteral("maxCargoLinesWidget"), maxCard);
  maxLayout->addWidget(maxPrompt_);
  maxLayout->addWidget(maxLines_);
  column->addWidget(maxCard);

  // 5. The sweep over a range of factors.
  QFrame* sweepCard = makeCard(QStringLiteral("sweepCardFrame"), content);
  QVBoxLayout* sweepLayout =
      titledCard(sweepCard, QStringLiteral("SF Sweep"),
                 QStringLiteral("Max total cargo across the SF range - the working table for negotiating a figure."));
  auto* sweepFields = new QHBoxLayout;
  sweepFields->setSpacing(12);
  // Index 0 already sits in the card above, so the sweep starts at 1.
  for (std::size_t i = 1; i < 4; ++i) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    makeField(i, sweepCard);
    box->addWidget(fieldLabels_[i]);
    box->addWidget(fields_[i]);
    box->addWidget(NumberFieldCheck::of(fields_[i])->errorLabel());
    // The stretch takes up the slack when a neighbouring column grows by an error text, so the
    // fields stay level at the top.
    box->addStretch(1);
    sweepFields->addLayout(box, 1);
  }
  sweepLayout->addLayout(sweepFields);
  sweepPrompt_ = textLabel(QStringLiteral("Enter a valid range (from <= to, positive step) with hold capacities set."),
                           QStringLiteral("sweepPromptLabel"), TextStyle::Body, colors().onSurfaceVariant, sweepCard);
  sweepPrompt_->setWordWrap(true);
  sweepLines_ = linesBox(QStringLiteral("sweepLinesWidget"), sweepCard);
  // The 30 is plain text here, while the controller decides when rows are cut. A change to its
  // limit needs a change to this sentence.
  sweepCut_ = textLabel(QStringLiteral("Showing the first 30 rows - narrow the range or raise the step."),
                        QStringLiteral("sweepCutLabel"), TextStyle::Small, colors().onSurfaceVariant, sweepCard);
  sweepCut_->setWordWrap(true);
  sweepLayout->addWidget(sweepPrompt_);
  sweepLayout->addWidget(sweepLines_);
  sweepLayout->addWidget(sweepCut_);
  column->addWidget(sweepCard);

  // 6. Seeding the final dataset.
  QFrame* seedCard = makeCard(QStringLiteral("seedCardFrame"), content);
  QVBoxLayout* seedLayout = titledCard(seedCard, QStringLiteral("Seed Final from Plan"),
                                       QStringLiteral("Copies plan tonnages into Final wherever no final entry exists "
                                                      "yet. Your own final entries are never changed."));
  firstSeeded_ =
      textLabel({}, QStringLiteral("firstSeededLabel"), TextStyle::Body, colors().onSurfaceVariant, seedCard);
  seed_ = new QPushButton(Icons::icon(QStringLiteral("content_copy"), colors().onPrimary), QString(), seedCard);
  seed_->setObjectName(QStringLiteral("seedButton"));
  setButtonStyle(seed_, ButtonStyle::Filled);
  // The kit's button style fixes a smaller height; this one spans 52 px.
  seed_->setStyleSheet(QStringLiteral("QPushButton { min-height: 34px; }"));
  seed_->setFixedHeight(52);
  seedLayout->addWidget(firstSeeded_);
  seedLayout->addWidget(seed_);
  column->addWidget(seedCard);
  column->addStretch(1);

  pages_->setContent(body.scroll);
  frame_->setBody(pages_);

  // Dragging the list takes the keyboard away, as a tap outside a field does.
  connect(body.scroll->verticalScrollBar(), &QScrollBar::sliderPressed, this, &StowPlannerScreen::takeFocusAway);
  const std::array<Field, 4> fields{Field::AssumedSf, Field::SweepFrom, Field::SweepTo, Field::SweepStep};
  // textEdited fires for the user's typing but not for setText, so the texts render() writes into
  // the fields are not sent back to the controller as edits.
  for (std::size_t i = 0; i < 4; ++i) {
    connect(fields_[i], &QLineEdit::textEdited, this,
            [this, field = fields[i]](const QString& text) { controller_->setFieldText(field, text); });
  }
  connect(seed_, &QPushButton::clicked, this, [this]() { runAndForget(seedFinalFromPlan()); });
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &StowPlannerScreen::takeJob);
  connect(controller_, &StowPlannerController::changed, this, &StowPlannerScreen::render);
  render();
}

// Does nothing when the screen is outside a route or the controller refuses the argument. A load
// begins only for an argument that was accepted.
void StowPlannerScreen::takeJob() {
  const Route* route = Route::of(this);
  if (route && controller_->takeArgument(route->arguments())) runAndForget(controller_->load(true));
}

QCoro::Task<> StowPlannerScreen::reload() {
  // The first load that succeeds gives the fields their defaults.
  co_await controller_->load(controller_->fieldsGeneration() == 0);
}

QCoro::Task<> StowPlannerScreen::seedFinalFromPlan() {
  // The button is disabled during seeding, but this method is public and can be called without it,
  // so the state is checked here too.
  if (!controller_->jobId() || controller_->isSeeding()) co_return;
  // The screen can be destroyed while the dialog is open or the seeding runs. The guarded pointer
  // then turns null, and it is tested after each wait before a member or this is used again.
  QPointer<StowPlannerScreen> self(this);
  ConfirmRequest request;
  request.title = QStringLiteral("Seed Final from Plan?");
  request.message = QStringLiteral(
      "This copies your PLAN tonnages into FINAL for every hold and grade that has no final entry yet.\n\n"
      "Final entries you have already keyed are never changed - your own figures always win.\n\n"
      "After seeding, work on the FINAL tab directly.");
  request.confirmLabel = QStringLiteral("Seed Final");
  request.style = ConfirmStyle::Filled;
  const bool yes = co_await confirm(this, request);
  if (!self || !yes) co_return;
  StowPlannerController* controller = controller_;
  const StowPlannerController::SeedOutcome outcome = co_await controller->seedFinalFromPlan();
  // An outcome with an empty notice ends silently and leaves a notice already on show in place.
  if (!self || outcome.notice.isEmpty()) co_return;
  hideNotice(this);
  if (outcome.failed) {
    showNotice(this, outcome.notice);
  } else {
    showNotice(this, outcome.notice);
  }
}

void StowPlannerScreen::takeFocusAway() {
  // The ancestor test limits this to widgets inside the screen, so focus held elsewhere in the
  // window is untouched.
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
}

// A press inside a text field is accepted by the field and does not arrive here, so typing goes
// on. A press on a label or bare ground is passed up to the screen and ends it.
void StowPlannerScreen::mousePressEvent(QMouseEvent* event) {
  takeFocusAway();
  QWidget::mousePressEvent(event);
}

void StowPlannerScreen::render() {
  // The order of the tests matters: an error is shown even when no job is set or a load is
  // running, and the cards are filled only after both tests have passed.
  if (!controller_->loadError().isEmpty()) {
    pages_->showError(controller_->loadError(), [this]() { runAndForget(reload()); });
    return;
  }
  if (!controller_->jobId() || controller_->isLoading()) {
    pages_->showLoading();
    return;
  }

  // The fields are written only when a load gave them new texts.
  if (fieldsGeneration_ != controller_->fieldsGeneration()) {
    // The generation is remembered so that later renders skip this block. Every keystroke can lead
    // to a render, and writing the text each time would move the cursor to the end of the field.
    fieldsGeneration_ = controller_->fieldsGeneration();
    const std::array<Field, 4> fields{Field::AssumedSf, Field::SweepFrom, Field::SweepTo, Field::SweepStep};
    for (std::size_t i = 0; i < 4; ++i) fields_[i]->setText(controller_->fieldText(fields[i]));
  }
  const std::array<Field, 4> fields{Field::AssumedSf, Field::SweepFrom, Field::SweepTo, Field::SweepStep};
  for (std::size_t i = 0; i < 4; ++i) fieldLabels_[i]->setText(controller_->fieldLabel(fields[i]));

  diagramCard_->setVisible(controller_->showsDiagram());
  diagram_->setData(controller_->diagramData());

  const StowPlannerController::ContractView contract = controller_->contract();
  planned_->setText(contract.planned);
  // An empty prompt means there is a contract to compare with. The prompt and the group of
  // contract, delta and chip are never shown together.
  const bool hasContract = contract.prompt.isEmpty();
  contractPrompt_->setText(contract.prompt);
  contractPrompt_->setVisible(!hasContract);
  contract_->setText(contract.contract);
  delta_->setText(contract.delta);
  chip_->setText(contract.chip);
  // The selector names the chip by its object name, so renaming the label would lose its ground
  // and padding.
  chip_->setStyleSheet(QStringLiteral("QLabel#contractChipLabel { background: %1; border-radius: 8px; "
                                      "padding: 4px 10px; }")
                           .arg((contract.within ? kWithinGround : kOutsideGround).name()));
  for (QLabel* label : {contract_, delta_, chip_}) label->setVisible(hasContract);

  // The fill lines and the "no holds" text replace each other, depending on whether there are any
  // lines.
  const std::vector<Line> fill = controller_->fillLines();
  setLines(fillLines_, std::nullopt, fill, std::nullopt);
  fillLines_->setVisible(!fill.empty());
  noHolds_->setVisible(fill.empty());

  const StowPlannerController::MaxCargoView max = controller_->maxCargo();
  maxPrompt_->setVisible(!max.hasSf);
  maxLines_->setVisible(max.hasSf);
  // Without a factor the box is hidden and keeps its old lines. When a factor returns, setLines
  // compares against those and redraws only if something differs.
  if (max.hasSf) setLines(maxLines_, std::nullopt, max.holds, Line{QStringLiteral("TOTAL"), max.total, false});

  const StowPlannerController::SweepView sweep = controller_->sweep();
  sweepPrompt_->setVisible(sweep.rows.empty());
  sweepLines_->setVisible(!sweep.rows.empty());
  sweepCut_->setVisible(sweep.cut);
  // The heading comes from the controller on each render and is part of the signature, so a
  // changed heading redraws the table even when the rows are the same.
  if (!sweep.rows.empty()) {
    setLines(sweepLines_, Line{controller_->sweepHeading(), QStringLiteral("Max cargo (mt)"), false}, sweep.rows,
             std::nullopt);
  }

  const QString seeded = controller_->firstSeededText();
  firstSeeded_->setText(seeded);
  firstSeeded_->setVisible(!seeded.isEmpty());
  seed_->setText(controller_->seedButtonText());
  seed_->setEnabled(!controller_->isSeeding());
  // Comes last, so the page is switched to the content once the cards hold the current values.
  pages_->showContent();
}

}  // namespace tw
