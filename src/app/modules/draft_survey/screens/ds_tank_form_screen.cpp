/*
 * Builds the tank form's widgets and keeps them in step with a DsTankFormController, which holds
 * the form's state. What the user types goes from a line edit to the controller's edit(), and its
 * changed() signal brings render(), which writes texts, "auto" marks, notes and errors back to the
 * widgets. build() creates the fields and registers them in blocks_; arrange() and render() look
 * them up there, so build() has to run first. submit() passes a complete result to the opener's
 * store function and closes the route, or keeps the form open and points at what needs correcting.
 */
#include "modules/draft_survey/screens/ds_tank_form_screen.h"

#include "core/async/tasks.h"
#include "core/layout/content_width.h"
#include "core/utils/number_text.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/number_field.h"
#include "shared/widgets/progress_circle.h"
#include "shell/cards.h"
#include "shell/first_focus.h"
#include "shell/icons.h"
#include "shell/leave_guard.h"
#include "shell/notice_area.h"
#include "shell/pressable_row.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/tab_order.h"
#include "shell/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace tw {
namespace ds_tank_form {

// A field of the form: its label over the line edit, an "auto" marker inside
// the edit's right end, and a note and a validation message under it.
class FieldBlock : public QWidget {
 public:
  // format none: a text field (the tank's name).
  FieldBlock(const QString& name, const QString& label, std::optional<NumberFormat> format, QWidget* parent)
      : QWidget(parent) {
    // The names of the block's parts are built from one stem: "volFloorT1" gives
    // "volFloorT1FieldWidget", "volFloorT1LineEdit", "volFloorT1Label" and so on, so changing a
    // stem renames the whole set.
    setObjectName(name + QStringLiteral("FieldWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The edit is made before the label above it because makeFieldLabel() takes the edit; the
    // order on screen comes from the addWidget() calls further down.
    edit_ = makeLineField(name + QStringLiteral("LineEdit"), this);
    // A number field says "Not a number" under itself for text it cannot read.
    QLabel* notANumber = format ? attachNumberCheck(edit_, *format) : nullptr;
    label_ = makeFieldLabel(label, edit_, this);
    label_->setObjectName(name + QStringLiteral("Label"));
    label_->setWordWrap(true);
    autoMark_ = new QLabel(QStringLiteral("auto"), edit_);
    autoMark_->setObjectName(name + QStringLiteral("AutoLabel"));
    setTextStyle(autoMark_, TextStyle::Small);
    setTextColor(autoMark_, colors().primary);
    // The layout belongs to the line edit itself, so the stretch pushes the mark to the right end
    // and the mark follows when the field changes width.
    auto* inside = new QHBoxLayout(edit_);
    inside->setContentsMargins(0, 0, 12, 0);
    inside->addStretch(1);
    inside->addWidget(autoMark_, 0, Qt::AlignVCenter);
    // Hidden to agree with auto_, which starts false: setAuto(false) returns early and would not
    // hide it.
    autoMark_->hide();
    note_ = new QLabel(this);
    note_->setObjectName(name + QStringLiteral("NoteLabel"));
    note_->setWordWrap(true);
    setTextStyle(note_, TextStyle::Small);
    setTextColor(note_, colors().onSurfaceVariant);
    note_->hide();
    error_ = makeErrorLine(name + QStringLiteral("ErrorLabel"), this);
    error_->setWordWrap(true);
    // Only a field with a validator has something to say under it.
    keepRoomWhenHidden(error_, false);
    layout->addWidget(label_);
    layout->addWidget(edit_);
    // A text field has no number check, so there is no line to add for it.
    if (notANumber) layout->addWidget(notANumber);
    layout->addWidget(note_);
    layout->addWidget(error_);
  }

  QLineEdit* edit() const { return edit_; }
  QLabel* label() const { return label_; }

  // Shades the field and shows its mark while a table reading fills it. render() calls this on
  // every change, so an unchanged state returns before the style sheet is set again.
  void setAuto(bool on) {
    if (on == auto_) return;
    auto_ = on;
    autoMark_->setVisible(on);
    // A shaded field while the tables fill it.
    edit_->setStyleSheet(
        on ? QStringLiteral("QLineEdit { background: %1; }").arg(colors().surfaceContainerHighest.name(QColor::HexRgb))
           : QString());
    // The mark lies over the edit's text area, so the text is kept clear of it by the mark's width
    // plus a gap of 8. A mark 24 wide gives a right margin of 32.
    edit_->setTextMargins(0, 0, on ? autoMark_->sizeHint().width() + 8 : 0, 0);
  }
  bool isAuto() const { return auto_; }

  // Empty text hides the line, so callers clear a note or an error by passing an empty string.
  void setNote(const QString& text) { show(note_, text); }
  void setError(const QString& text) { show(error_, text); }
  // The note's and the error line's room stays while they are hidden, so the
  // fields below stay where the pointer aims when a note goes or an error
  // comes (a validated field, a note shown at the start).
  void keepNoteRoom() { keepRoomWhenHidden(note_); }
  // Reverses, for this field, the constructor's choice to give up the error line's room; the
  // screen calls it for the name and the weight, which receive errors from render().
  void keepErrorRoom() { keepRoomWhenHidden(error_); }

 private:
  // A line that goes keeps its last text, so the room it keeps is that of
  // the lines it showed.
  static void show(QLabel* label, const QString& text) {
    if (!text.isEmpty() && label->text() != text) label->setText(text);
    label->setVisible(!text.isEmpty());
  }

  QLabel* label_;
  QLineEdit* edit_;
  QLabel* autoMark_;
  QLabel* note_;
  QLabel* error_;
  bool auto_ = false;
};

// The tables section's header card: opens and closes the section on a click,
// Enter, Return or Space.
class TablesHeader : public PressableRow {
 public:
  // The closed line is fixed here, since its wording depends on whether the tank holds fresh
  // water, and that does not change while the form is shown. The arrow has no picture until the
  // first setState().
  TablesHeader(const QString& closedLine, QWidget* parent) : PressableRow(parent) {
    setObjectName(QStringLiteral("tablesHeaderRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(16);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("tablesIconLabel"));
    icon->setPixmap(Icons::pixmap(QStringLiteral("calculate_outlined"), 24, colors().primary));
    icon->setFixedSize(24, 24);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Work it from the ship's tables"), this);
    title->setObjectName(QStringLiteral("tablesTitleLabel"));
    setTextStyle(title, TextStyle::Body);
    setTextColor(title, colors().onSurface);
    closedLine_ = new QLabel(closedLine, this);
    closedLine_->setObjectName(QStringLiteral("tablesClosedLineLabel"));
    closedLine_->setWordWrap(true);
    setTextStyle(closedLine_, TextStyle::Small);
    setTextColor(closedLine_, colors().onSurfaceVariant);
    texts->addWidget(title);
    texts->addWidget(closedLine_);
    row->addLayout(texts, 1);
    busy_ = new ProgressCircle(20, this);
    busy_->setObjectName(QStringLiteral("tablesProgressCircle"));
    busy_->hide();
    row->addWidget(busy_, 0, Qt::AlignVCenter);
    arrow_ = new QLabel(this);
    arrow_->setObjectName(QStringLiteral("tablesArrowLabel"));
    arrow_->setFixedSize(24, 24);
    row->addWidget(arrow_, 0, Qt::AlignVCenter);
  }

  // The progress circle and the arrow take turns in the same place at the row's end, and the
  // explaining line gives way once the section is open.
  void setState(bool expanded, bool busy) {
    closedLine_->setVisible(!expanded);
    busy_->setVisible(busy);
    arrow_->setVisible(!busy);
    const QString arrow = expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
    // The label's "iconName" property remembers which arrow it shows, so the pixmap is made again
    // just when the direction changes. The property is empty at first, which makes the first call
    // set a picture.
    if (arrow_->property("iconName").toString() != arrow) {
      arrow_->setProperty("iconName", arrow);
      arrow_->setPixmap(Icons::pixmap(arrow, 24, colors().onSurfaceVariant));
    }
    setCursor(busy ? Qt::BusyCursor : Qt::PointingHandCursor);
  }

 protected:
  // Draws the card by hand instead of calling the base class. The press shade comes last because
  // it has to lie over the card's fill.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors().surfaceContainerLow);
    painter.drawRoundedRect(rect(), 12, 12);
    paintPressShade(painter);
  }

 private:
  QLabel* closedLine_;
  ProgressCircle* busy_;
  QLabel* arrow_;
};

}  // namespace ds_tank_form

namespace {

using ds_tank_form::FieldBlock;
using Field = DsTankFormController::Field;

QLabel* smallText(const QString& text, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  setTextStyle(label, TextStyle::Small);
  setTextColor(label, colors().onSurfaceVariant);
  return label;
}

QLabel* cardTitle(const QString& text, const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  setTextStyle(label, TextStyle::Title);
  return label;
}

// A "name: value" line of a table card; returns the value's label.
QLabel* addLine(QGridLayout* grid, const QString& name, const QString& objectName, QWidget* parent,
                QLabel** nameLabel = nullptr) {
  // Lines are appended after the grid's present rows, so they stand in the order of the calls. An
  // empty QGridLayout already reports one row, so the first line goes to row 1 and row 0 stays
  // empty.
  const int row = grid->rowCount();
  auto* key = new QLabel(name, parent);
  key->setObjectName(objectName + QStringLiteral("NameLabel"));
  setTextStyle(key, TextStyle::Body);
  // Every card's values start at one column, whatever its names.
  grid->setColumnMinimumWidth(0, QFontMetrics(key->font()).horizontalAdvance(QStringLiteral("Trim on perpendiculars")));
  setTextColor(key, colors().onSurfaceVariant);
  auto* value = new QLabel(parent);
  value->setObjectName(objectName + QStringLiteral("Label"));
  setTextStyle(value, TextStyle::Body);
  grid->addWidget(key, row, 0);
  grid->addWidget(value, row, 1);
  // Handed out for a line whose name changes later, as the quantity card's sounding line does in
  // render().
  if (nameLabel) *nameLabel = key;
  return value;
}

// Leaves a label untouched when its text is the same, since render() passes through here for every
// label on every change of the form.
void setTextIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// The field's object name stem, e.g. "volFloorT1".
QString fieldName(Field field) {
  // There is no default case, so a compiler can warn when a Field is added without a stem. The
  // empty return below the switch serves a value outside the enumeration.
  switch (field) {
    case Field::name: return QStringLiteral("name");
    case Field::sounding: return QStringLiteral("sounding");
    case Field::soundingCorrection: return QStringLiteral("soundingCorrection");
    case Field::volume: return QStringLiteral("volume");
    case Field::density: return QStringLiteral("density");
    case Field::weight: return QStringLiteral("weight");
    case Field::soundingInterval: return QStringLiteral("soundingInterval");
    case Field::trimInterval: return QStringLiteral("trimInterval");
    case Field::volFloorT1: return QStringLiteral("volFloorT1");
    case Field::volFloorT2: return QStringLiteral("volFloorT2");
    case Field::volCeilT1: return QStringLiteral("volCeilT1");
    case Field::volCeilT2: return QStringLiteral("volCeilT2");
    case Field::corrFloorT1: return QStringLiteral("corrFloorT1");
    case Field::corrFloorT2: return QStringLiteral("corrFloorT2");
    case Field::corrCeilT1: return QStringLiteral("corrCeilT1");
    case Field::corrCeilT2: return QStringLiteral("corrCeilT2");
  }
  return {};
}

// A plain widget with a vertical layout and no margins. Callers add to it through layout(), and
// the weight box casts that layout to QVBoxLayout, so the layout's type must stay as it is.
QWidget* holder(QWidget* parent, const QString& objectName) {
  auto* widget = new QWidget(parent);
  widget->setObjectName(objectName);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  return widget;
}

}  // namespace

// Uses the controller constructor that works with the program's own database and crash log. The
// new controller has no parent yet; the constructor below takes it over.
DsTankFormScreen::DsTankFormScreen(DsTankFormInputs inputs, QWidget* parent)
    : DsTankFormScreen(new DsTankFormController(std::move(inputs)), parent) {}

// The screen becomes the controller's owner, also when a caller passes one in, so the caller must
// not delete it. The steps are ordered: build() fills blocks_, arrange() places those blocks, and
// render() sets their first visibility and texts.
DsTankFormScreen::DsTankFormScreen(DsTankFormController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("dsTankFormScreen"));
  build();
  // Connected after build(), so nothing renders while the widgets render() writes to are still
  // missing.
  connect(controller_, &DsTankFormController::changed, this, &DsTankFormScreen::render);
  // The form is placed here for the width it has now; resizeEvent() corrects the arrangement once
  // the screen gets its real size.
  arrange(width() >= kWideFrom);
  render();
  // The form opens to be filled in: what is typed at once (a tank's name)
  // lands in its first empty field.
  focusFirstEmptyFieldWhenShown(this, column_);
}

// Creates every widget once. Fields whose place depends on the width are only registered here and
// stay out of the grid until arrange(); labels that depend on the state start empty and are
// written by render().
void DsTankFormScreen::build() {
  const DsTankFormInputs& in = controller_->inputs();
  frame_ = ScreenFrame::fill(this, controller_->isEditing() ? QStringLiteral("Edit Tank") : QStringLiteral("Add Tank"));
  // The guard gets a function rather than a value, so the comparison with the opening texts is
  // made when it asks and not when the form is built.
  guard_ = new LeaveGuard(
      this, frame_, [this]() { return controller_->hasUnsavedEdits(); }, discardChangesQuestion());

  const ScrollColumn body = makeScrollColumn(QStringLiteral("tankForm"), {16, 8, 16, 24}, 12);
  column_ = body.column;
  // The scroll area takes the full body width while arrange() caps the column's own width, so the
  // column is centred in whatever is left.
  body.scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  frame_->setBody(body.scroll, BodyWidth::Full);
  QVBoxLayout* layout = body.layout;

  // number: the field reads its text as DsTankFormController::formatOf tells.
  const auto block = [this](Field field, const QString& label, bool number) {
    const std::optional<NumberFormat> format =
        number ? std::optional<NumberFormat>(DsTankFormController::formatOf(field)) : std::nullopt;
    auto* b = new FieldBlock(fieldName(field), label, format, column_);
    // Later code finds fields with blocks_.at(), which throws for a missing one. A fresh-water
    // form never creates volume and density, so each use of those two has to stay behind a
    // freshWater test.
    blocks_[field] = b;
    // textEdited fires for the user's typing and not for setText(). With textChanged, the values
    // render() writes would come back as user edits and disturb the "auto" flags.
    connect(b->edit(), &QLineEdit::textEdited, controller_,
            [this, field](const QString& text) { controller_->edit(field, text); });
    // Enter in any field submits the form, as its button does.
    connect(b->edit(), &QLineEdit::returnPressed, this, &DsTankFormScreen::submit);
    // Shows the controller's opening text, such as an existing tank's values, without this
    // counting as an edit.
    b->edit()->setText(controller_->text(field));
    return b;
  };

  auto* category = smallText(in.categoryLabel, QStringLiteral("categoryLabel"), column_);
  // Without this, QLabel guesses the format, and a category label that looks like markup would be
  // rendered instead of shown as written.
  category->setTextFormat(Qt::PlainText);
  layout->addWidget(category);
  FieldBlock* name = block(Field::name, QStringLiteral("Tank name *"), false);
  // A hint for on-screen keyboards; QLineEdit does not convert the text, so lower case from a
  // hardware keyboard reaches the controller as typed.
  name->edit()->setInputMethodHints(Qt::ImhUppercaseOnly);
  name->keepErrorRoom();
  layout->addWidget(name);
  // The block is registered but not laid out here; arrange() puts it at the top of the fields
  // grid.
  block(Field::sounding, QStringLiteral("Sounding (m)"), true);

  // The tables section.
  tablesSection_ = holder(column_, QStringLiteral("tablesSectionWidget"));
  const QString quantityWord = in.freshWater ? QStringLiteral("weight") : QStringLiteral("volume");
  tablesHeader_ = new ds_tank_form::TablesHeader(QStringLiteral("Optional — derive the correction and ") +
                                                     quantityWord + QStringLiteral(" from the sounding tables"),
                                                 tablesSection_);
  connect(tablesHeader_, &PressableRow::clicked, this, [this]() {
    // toggleTables() may wait for the user to answer the settings question. Clicks during that
    // wait are ignored, so the question is not started twice; the slot itself cannot wait, hence
    // runAndForget().
    if (!controller_->settingsBusy()) runAndForget(controller_->toggleTables());
  });
  tablesSection_->layout()->addWidget(tablesHeader_);
  tablesBody_ = holder(tablesSection_, QStringLiteral("tablesBodyWidget"));
  tablesSection_->layout()->addWidget(tablesBody_);

  // The interval row: one sounding interval serves both tables.
  intervalRow_ = new QWidget(tablesBody_);
  // The row exists once, because both tables read the same two interval fields. render() puts it
  // into the slot of the correction card, or of the quantity card when there is no correction
  // stage.
  intervalRow_->setObjectName(QStringLiteral("intervalRowWidget"));
  auto* intervals = new QHBoxLayout(intervalRow_);
  intervals->setContentsMargins(0, 0, 0, 0);
  intervals->setSpacing(12);
  intervals->addWidget(block(Field::soundingInterval, QStringLiteral("Sounding interval (m)"), true), 1, Qt::AlignTop);
  intervals->addWidget(block(Field::trimInterval, QStringLiteral("Trim interval (m)"), true), 1, Qt::AlignTop);
  intervalRow_->hide();  // shown once render puts it into its card

  // Correction stage: its card, the correction field and the adjusted sounding.
  correctionStage_ = holder(tablesBody_, QStringLiteral("correctionStageWidget"));
  QFrame* corrCard = makeCard(QStringLiteral("correctionCardFrame"), correctionStage_);
  auto* corrLayout = new QVBoxLayout(corrCard);
  corrLayout->setContentsMargins(16, 16, 16, 16);
  corrLayout->setSpacing(8);
  corrLayout->addWidget(cardTitle(QStringLiteral("Correction table (auto-fills the correction below)"),
                                  QStringLiteral("correctionCardTitleLabel"), corrCard));
  auto* corrLines = new QGridLayout;
  corrLines->setHorizontalSpacing(16);
  corrLines->setVerticalSpacing(4);
  corrLines->setColumnStretch(1, 1);
  // The values of these three lines stay empty until render() fills them with the controller's
  // ready-made texts.
  corrObserved_ =
      addLine(corrLines, QStringLiteral("Observed sounding"), QStringLiteral("corrObservedSounding"), corrCard);
  corrSurveyTrim_ =
      addLine(corrLines, QStringLiteral("Trim on perpendiculars"), QStringLiteral("corrSurveyTrim"), corrCard);
  corrTableTrims_ = addLine(corrLines, QStringLiteral("Table trims"), QStringLiteral("corrTableTrims"), corrCard);
  corrLayout->addLayout(corrLines);
  const QString trimNote = QStringLiteral(
      "Enter a trim interval and the survey drafts to interpolate across trim; until then the first column is used.");
  corrTrimNote_ = smallText(trimNote, QStringLiteral("corrTrimNoteLabel"), corrCard);
  // The note goes once a trim interval is typed; the cells under it stay put.
  keepRoomWhenHidden(corrTrimNote_);
  corrLayout->addWidget(corrTrimNote_);
  // An empty layout that marks where the interval row goes. It must be inside the card's layout,
  // because render() asks it for its parent widget.
  corrIntervalSlot_ = new QVBoxLayout;
  corrIntervalSlot_->setContentsMargins(0, 0, 0, 0);
  corrLayout->addLayout(corrIntervalSlot_);
  auto* corrCells = new QGridLayout;
  corrCells->setHorizontalSpacing(12);
  corrCells->setVerticalSpacing(8);
  corrLayout->addLayout(corrCells);
  // block() makes the cells as children of the column, so they are moved to the card they belong
  // to. Their labels are empty because cellLabel() supplies them in renderCells().
  for (Field f : {Field::corrFloorT1, Field::corrFloorT2, Field::corrCeilT1, Field::corrCeilT2})
    block(f, QString(), true)->setParent(corrCard);
  placeCells(corrCells, {Field::corrFloorT1, Field::corrFloorT2, Field::corrCeilT1, Field::corrCeilT2});
  correctionStage_->layout()->addWidget(corrCard);
  // The label is empty because it names the correction's unit, which may become known only after
  // the settings question.
  correctionStage_->layout()->addWidget(block(Field::soundingCorrection, QString(), true));
  adjustedLine_ = new QLabel(correctionStage_);
  adjustedLine_->setObjectName(QStringLiteral("adjustedSoundingLabel"));
  setTextStyle(adjustedLine_, TextStyle::Body);
  setTextColor(adjustedLine_, colors().primary);
  // The line comes with the first sounding typed; the volume table and the
  // fields under it stay put.
  keepRoomWhenHidden(adjustedLine_);
  correctionStage_->layout()->addWidget(adjustedLine_);
  tablesBody_->layout()->addWidget(correctionStage_);

  // The quantity card.
  QFrame* qtyCard = makeCard(QStringLiteral("quantityCardFrame"), tablesBody_);
  auto* qtyLayout = new QVBoxLayout(qtyCard);
  qtyLayout->setContentsMargins(16, 16, 16, 16);
  qtyLayout->setSpacing(8);
  quantityTitle_ = cardTitle(in.freshWater ? QStringLiteral("Quantity table (auto-fills the weight below)")
                                           : QStringLiteral("Volume table (auto-fills the volume below)"),
                             QStringLiteral("quantityCardTitleLabel"), qtyCard);
  qtyLayout->addWidget(quantityTitle_);
  auto* qtyLines = new QGridLayout;
  qtyLines->setHorizontalSpacing(16);
  qtyLines->setVerticalSpacing(4);
  qtyLines->setColumnStretch(1, 1);
  // The name label is kept as well, since render() switches it between "Sounding" and "Adjusted
  // sounding".
  quantitySounding_ = addLine(qtyLines, QString(), QStringLiteral("quantitySounding"), qtyCard, &quantitySoundingName_);
  qtyLayout->addLayout(qtyLines);
  // The trim lines have a widget of their own so that they can go together when the quantity table
  // has no trim columns; the even-keel note is shown in their stead.
  quantityTrimLines_ = new QWidget(qtyCard);
  quantityTrimLines_->setObjectName(QStringLiteral("quantityTrimLinesWidget"));
  auto* trimLines = new QGridLayout(quantityTrimLines_);
  trimLines->setContentsMargins(0, 0, 0, 0);
  trimLines->setHorizontalSpacing(16);
  trimLines->setVerticalSpacing(4);
  trimLines->setColumnStretch(1, 1);
  quantitySurveyTrim_ = addLine(trimLines, QStringLiteral("Trim on perpendiculars"),
                                QStringLiteral("quantitySurveyTrim"), quantityTrimLines_);
  quantityTableTrims_ =
      addLine(trimLines, QStringLiteral("Table trims"), QStringLiteral("quantityTableTrims"), quantityTrimLines_);
  quantityTrimNote_ = smallText(trimNote, QStringLiteral("quantityTrimNoteLabel"), quantityTrimLines_);
  keepRoomWhenHidden(quantityTrimNote_);
  // The note spans both columns, so its long text wraps at the card's width and not at that of the
  // values.
  trimLines->addWidget(quantityTrimNote_, trimLines->rowCount(), 0, 1, 2);
  qtyLayout->addWidget(quantityTrimLines_);
  evenKeelNote_ =
      smallText(QStringLiteral("The ") + (in.freshWater ? QStringLiteral("quantity") : QStringLiteral("volume")) +
                    QStringLiteral(" table is even-keel: the trim is already in the corrected sounding."),
                QStringLiteral("evenKeelNoteLabel"), qtyCard);
  qtyLayout->addWidget(evenKeelNote_);
  quantityIntervalSlot_ = new QVBoxLayout;
  quantityIntervalSlot_->setContentsMargins(0, 0, 0, 0);
  qtyLayout->addLayout(quantityIntervalSlot_);
  auto* quantityCells = new QGridLayout;
  quantityCells->setHorizontalSpacing(12);
  quantityCells->setVerticalSpacing(8);
  qtyLayout->addLayout(quantityCells);
  for (Field f : {Field::volFloorT1, Field::volFloorT2, Field::volCeilT1, Field::volCeilT2})
    block(f, QString(), true)->setParent(qtyCard);
  placeCells(quantityCells, {Field::volFloorT1, Field::volFloorT2, Field::volCeilT1, Field::volCeilT2});
  tablesBody_->layout()->addWidget(qtyCard);

  // Volume and density (ballast), the weight.
  if (!in.freshWater) block(Field::volume, QStringLiteral("Volume (m3)"), true);
  // The density field and the common-density line share this cell and render() shows one of them,
  // so arrange() can treat the two cases as one widget. A fresh-water form creates neither.
  densityCell_ = holder(column_, QStringLiteral("densityCellWidget"));
  if (!in.freshWater) {
    FieldBlock* density = block(Field::density, QStringLiteral("Density"), true);
    NumberFieldCheck::of(density->edit())->setPlausibleRange(kWaterDensityRange);
    // The note on an inherited density goes when the surveyor types one.
    if (controller_->densityInherited()) density->keepNoteRoom();
    densityCell_->layout()->addWidget(density);
    commonDensityLine_ = new QLabel(densityCell_);
    commonDensityLine_->setObjectName(QStringLiteral("commonDensityLabel"));
    // The line stands where the density field otherwise would, so it gets a field-like height.
    commonDensityLine_->setMinimumHeight(40);
    setTextStyle(commonDensityLine_, TextStyle::Body);
    densityCell_->layout()->addWidget(commonDensityLine_);
  }
  // The weight: the box of a derived weight, or the field to type it in.
  // Both stand in one place as tall as the taller of them, so the form keeps
  // its length when the volume and density come to derive the weight.
  weightCell_ = new QWidget(column_);
  weightCell_->setObjectName(QStringLiteral("weightCellWidget"));
  weightPages_ = new QStackedLayout(weightCell_);
  weightPages_->setContentsMargins(0, 0, 0, 0);
  weightDerived_ = holder(weightCell_, QStringLiteral("weightDerivedWidget"));
  weightDerived_->layout()->setSpacing(4);
  weightBox_ = new QFrame(weightDerived_);
  weightBox_->setObjectName(QStringLiteral("weightBoxFrame"));
  // The selector names the box itself, which keeps the background and rounded corners off the
  // labels inside it.
  weightBox_->setStyleSheet(QStringLiteral("#weightBoxFrame { background: %1; border-radius: 8px; }")
                                .arg(colors().surfaceContainerHighest.name(QColor::HexRgb)));
  auto* boxLayout = new QVBoxLayout(weightBox_);
  boxLayout->setContentsMargins(12, 8, 12, 8);
  boxLayout->setSpacing(2);
  auto* boxLabel = new QLabel(QStringLiteral("Weight (mt)"), weightBox_);
  boxLabel->setObjectName(QStringLiteral("weightBoxTitleLabel"));
  setTextStyle(boxLabel, TextStyle::Label);
  setTextColor(boxLabel, colors().onSurfaceVariant);
  weightValue_ = new QLabel(weightBox_);
  weightValue_->setObjectName(QStringLiteral("weightValueLabel"));
  // Lets the user select and copy the derived figure, which is a label and not a field.
  weightValue_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextStyle(weightValue_, TextStyle::Title);
  boxLayout->addWidget(boxLabel);
  boxLayout->addWidget(weightValue_);
  weightBoxNote_ = smallText(QString(), QStringLiteral("weightBoxNoteLabel"), weightDerived_);
  weightDerived_->layout()->addWidget(weightBox_);
  weightDerived_->layout()->addWidget(weightBoxNote_);
  // The stack gives both pages the height of the taller one; the stretch takes up the surplus and
  // keeps the box at the top.
  static_cast<QVBoxLayout*>(weightDerived_->layout())->addStretch(1);
  FieldBlock* weight = block(Field::weight, QStringLiteral("Weight (mt) *"), true);
  weight->setParent(weightCell_);
  weight->keepErrorRoom();
  // Set once, since render() rewrites this field's note for ballast tanks only.
  if (in.freshWater) weight->setNote(QStringLiteral("From the ship's FW table, in tonnes"));
  // The first page added to a QStackedLayout becomes the current one, so the typed field is in
  // front until render() chooses.
  weightPages_->addWidget(weight);
  weightPages_->addWidget(weightDerived_);

  auto* fields = new QWidget(column_);
  fields->setObjectName(QStringLiteral("tankFieldsWidget"));
  // Stays empty until arrange() fills it, and is refilled whenever the form changes between wide
  // and narrow.
  fieldsGrid_ = new QGridLayout(fields);
  fieldsGrid_->setContentsMargins(0, 0, 0, 0);
  fieldsGrid_->setHorizontalSpacing(12);
  fieldsGrid_->setVerticalSpacing(12);
  fieldsGrid_->setColumnStretch(0, 1);
  fieldsGrid_->setColumnStretch(1, 1);
  layout->addWidget(fields);

  // The button and the Enter key in a field lead to the same submit(), so both follow the same
  // checks.
  submit_ = new QPushButton(controller_->isEditing() ? QStringLiteral("Save") : QStringLiteral("Add Tank"), column_);
  submit_->setObjectName(QStringLiteral("submitButton"));
  setButtonStyle(submit_, ButtonStyle::Filled);
  submit_->setStyleSheet(QStringLiteral("QPushButton { min-height: 30px; }"));
  submit_->setFixedHeight(48);
  frame_->pinAction(submit_);
  layout->addStretch(1);
  connect(submit_, &QPushButton::clicked, this, &DsTankFormScreen::submit);
}

// Lays the fields out again only when the width has crossed the threshold, as wide_ holds the last
// arrangement. Deleting what takeAt() returns frees the layout item and not the widget, so the
// fields keep their text and are placed anew.
void DsTankFormScreen::arrange(bool wide) {
  if (static_cast<int>(wide) == wide_) return;
  wide_ = wide;
  column_->setMaximumWidth(wide ? kWideMaxWidth : ContentWidth::kMaxWidth);
  while (fieldsGrid_->count() > 0) delete fieldsGrid_->takeAt(0);
  const bool freshWater = controller_->inputs().freshWater;
  // Wide: the sounding beside an empty cell, the tables across, the volume
  // beside the density, then the weight; narrow: one to a row.
  int row = 0;
  // Adds one or two widgets and moves row past them. With ballast, a narrow form uses rows 0 to 4:
  // sounding, tables, volume, density, weight. A wide one uses rows 0 to 3, with volume and
  // density side by side in row 2.
  const auto place = [&](QWidget* left, QWidget* right) {
    if (!wide) {
      fieldsGrid_->addWidget(left, row++, 0, 1, 2);
      if (right) fieldsGrid_->addWidget(right, row++, 0, 1, 2);
      return;
    }
    fieldsGrid_->addWidget(left, row, 0, Qt::AlignTop);
    if (right) fieldsGrid_->addWidget(right, row, 1, Qt::AlignTop);
    ++row;
  };
  place(blocks_.at(Field::sounding), nullptr);
  // Added directly and not through place(), because the tables section spans both columns in
  // either arrangement.
  fieldsGrid_->addWidget(tablesSection_, row++, 0, 1, 2);
  if (!freshWater) place(blocks_.at(Field::volume), densityCell_);
  place(weightCell_, nullptr);
  // Changing the layout does not change the Tab order, so it is set again from the new positions.
  orderTabsByLayout(column_->layout());
}

void DsTankFormScreen::placeCells(QGridLayout* grid, const std::array<Field, 4>& cells) {
  // Rows are the table's sounding rows (floor above ceiling) and columns its
  // trims (T1 left of T2), as the ship's tables stand. The T2 column comes
  // with a trim bracket beside T1 cells that stay where they were, and keeps
  // its room while it is away, so no cell moves under the pointer.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    FieldBlock* cell = blocks_.at(cells[i]);
    // The cells must come in the order floor T1, floor T2, ceiling T1, ceiling T2. Index 1 goes to
    // row 0, column 1, and index 2 to row 1, column 0.
    grid->addWidget(cell, static_cast<int>(i / 2), static_cast<int>(i % 2), Qt::AlignTop);
    if (i % 2 == 1) {
      QSizePolicy policy = cell->sizePolicy();
      policy.setRetainSizeWhenHidden(true);
      cell->setSizePolicy(policy);
    }
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
}

// Shows those cells of one table that the controller names and hides the rest. A hidden cell keeps
// its old label until it is shown again.
void DsTankFormScreen::renderCells(const std::array<Field, 4>& all, const std::vector<Field>& cells) {
  for (Field f : all) {
    FieldBlock* b = blocks_.at(f);
    const bool shown = std::find(cells.begin(), cells.end(), f) != cells.end();
    b->setVisible(shown);
    if (shown) setTextIfChanged(b->label(), controller_->cellLabel(f));
  }
}

// Brings the widgets in line with the controller and may run any number of times. It changes no
// state of the controller, so it cannot set off another changed().
void DsTankFormScreen::render() {
  const DsTankFormController& c = *controller_;
  const DsTankFormInputs& in = c.inputs();
  for (const auto& [field, b] : blocks_) {
    // setText() moves the cursor to the end, so it is skipped when the texts agree. That is the
    // case for the field being typed in, whose text the controller has just stored; fields the
    // controller filled or emptied do get the new text.
    if (b->edit()->text() != c.text(field)) b->edit()->setText(c.text(field));
  }

  // The tables section.
  tablesHeader_->setState(c.tablesExpanded(), c.settingsBusy());
  // Both are needed: the cards below depend on the table settings, so the section stays shut while
  // those are unknown, even if it is marked as expanded.
  const bool open = c.tablesExpanded() && c.settingsResolved();
  tablesBody_->setVisible(open);
  if (open) {
    const bool stage = c.hasCorrectionStage();
    correctionStage_->setVisible(stage);
    QVBoxLayout* slot = stage ? corrIntervalSlot_ : quantityIntervalSlot_;
    // indexOf() gives -1 when the row is not in this slot. This happens at the first opening, or
    // when the settings turn out to call for the other card; otherwise the row stays put and its
    // fields keep the focus.
    if (slot->indexOf(intervalRow_) < 0) {
      intervalRow_->setParent(slot->parentWidget());
      slot->addWidget(intervalRow_);
      // Changing a widget's parent hides it, so the row has to be shown again.
      intervalRow_->show();
      orderTabsByLayout(column_->layout());
    }
    if (stage) {
      const QString unit = c.correctionUnit() ? c.correctionUnit()->labelText() : QString();
      setTextIfChanged(blocks_.at(Field::soundingCorrection)->label(),
                       QStringLiteral("Sounding correction (") + unit + QStringLiteral(", signed)"));
      blocks_.at(Field::soundingCorrection)->setAuto(c.correctionAuto());
      const std::optional<double> adjusted = c.adjustedSounding();
      adjustedLine_->setVisible(adjusted.has_value());
      // Written only when there is a value. While the line is hidden it keeps its last text and
      // the room that goes with it.
      if (adjusted) setTextIfChanged(adjustedLine_, QStringLiteral("Adjusted sounding: ") + c.adjustedSoundingText());
      setTextIfChanged(corrObserved_, c.observedSoundingText());
      setTextIfChanged(corrSurveyTrim_, c.surveyTrimText());
      setTextIfChanged(corrTableTrims_, c.tableTrimsText());
      // The note stays until there is a trim bracket, so a typed interval alone does not remove it
      // while the bracket still cannot be worked out.
      corrTrimNote_->setVisible(!c.trimBracket());
      renderCells({Field::corrFloorT1, Field::corrFloorT2, Field::corrCeilT1, Field::corrCeilT2}, c.correctionCells());
    }
    const bool trimColumns = c.quantityHasTrimColumns();
    setTextIfChanged(quantitySoundingName_,
                     trimColumns ? QStringLiteral("Sounding") : QStringLiteral("Adjusted sounding"));
    setTextIfChanged(quantitySounding_, c.adjustedSoundingText());
    quantityTrimLines_->setVisible(trimColumns);
    evenKeelNote_->setVisible(!trimColumns);
    if (trimColumns) {
      setTextIfChanged(quantitySurveyTrim_, c.surveyTrimText());
      setTextIfChanged(quantityTableTrims_, c.tableTrimsText());
      quantityTrimNote_->setVisible(!c.trimBracket());
    }
    renderCells({Field::volFloorT1, Field::volFloorT2, Field::volCeilT1, Field::volCeilT2}, c.quantityCells());
  }

  // Volume, density and weight.
  const std::optional<double> derived = c.derivedWeight();
  if (!in.freshWater) {
    blocks_.at(Field::volume)->setAuto(c.quantityAuto());
    FieldBlock* density = blocks_.at(Field::density);
    // Exactly one of the density field and the common line is visible, decided by the same input.
    density->setVisible(!in.commonDensityMode);
    density->setNote(c.densityInherited() ? QStringLiteral("Density from previous survey; change if required.")
                                          : QString());
    commonDensityLine_->setVisible(in.commonDensityMode);
    setTextIfChanged(commonDensityLine_, in.commonDensity
                                             ? QStringLiteral("Density: common (") +
                                                   QString::fromStdString(fixedText(*in.commonDensity, 4)) +
                                                   QStringLiteral(")")
                                             : QStringLiteral("Density: common - not yet entered"));
  }
  weightPages_->setCurrentWidget(derived ? weightDerived_ : static_cast<QWidget*>(blocks_.at(Field::weight)));
  if (derived) {
    setTextIfChanged(weightValue_, QString::fromStdString(fixedText(*derived, 3)));
    // The second line is chosen only after a weight was derived, so the box can be in front while
    // the common density is still awaited.
    setTextIfChanged(weightBoxNote_, c.awaitingCommonDensity() ? QStringLiteral("Awaiting common density")
                                                               : QStringLiteral("Derived from volume x density"));
  }
  FieldBlock* weight = blocks_.at(Field::weight);
  // The "auto" mark follows quantityField(): the weight carries it for fresh water, the volume for
  // ballast. A ballast weight field instead says what is needed to derive the weight.
  if (in.freshWater) {
    weight->setAuto(c.quantityAuto());
  } else {
    weight->setNote(in.commonDensityMode ? QStringLiteral("Set a volume to derive this")
                                         : QStringLiteral("Set volume and density to derive this"));
  }
  // The messages of a submission reach the screen here and nowhere else, so they appear once the
  // controller's changed() brings a render.
  weight->setError(c.weightError());
  blocks_.at(Field::name)->setError(c.nameError());
}

// Ends in one of three ways: the result is stored and the route closes, storing fails and the form
// stays with a notice, or the form is incomplete and the focus goes to one field.
void DsTankFormScreen::submit() {
  if (std::optional<DsTankFormResult> result = controller_->submit()) {
    // A tank that was not stored keeps the form, and what was typed, open.
    if (const DsStoreTank& store = controller_->inputs().store) {
      // An empty store function skips this step and the result is only handed back. Otherwise it
      // runs before the route closes, since a failure has to find the form still open; a returned
      // text means failure and none means stored.
      if (const std::optional<QString> failure = store(*result)) {
        // An earlier notice is taken down first, so a repeated failure is shown afresh.
        hideNotice(this);
        showNotice(this, *failure);
        return;
      }
    }
    // The result travels as a QVariant, which needs the metatype declared for DsTankFormResult. A
    // screen that is not inside a route just stays as it is.
    if (Route* route = Route::of(this)) route->close(QVariant::fromValue(*result));
    return;
  }
  // One problem is dealt with at a time, in this order: name, unreadable number, weight. With a
  // name error and "12x" as the volume, the name takes the focus and the volume waits for the next
  // submission.
  if (!controller_->nameError().isEmpty()) {
    blocks_.at(Field::name)->edit()->setFocus();
  } else if (const std::optional<Field> refused = controller_->firstRefusedNumber()) {
    // The field saying "Not a number" is named and takes the focus (a weight
    // found missing may only lack the volume it refuses).
    hideNotice(this);
    // refuseNumberField() does two things here: it acts on the refused field and returns the text
    // for the notice.
    showNotice(this, refuseNumberField(blocks_.at(*refused)->edit()));
  } else if (!controller_->weightError().isEmpty()) {
    blocks_.at(Field::weight)->edit()->setFocus();
  }
}

void DsTankFormScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Cheap to call for every step of a resize, since arrange() returns at once unless the threshold
  // was crossed.
  arrange(width() >= kWideFrom);
}

// A press that no child widget took, such as one on empty space, ends the typing in a field.
// isAncestorOf() is false for the screen itself, so only a widget inside it loses the focus.
void DsTankFormScreen::mousePressEvent(QMouseEvent* event) {
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

}  // namespace tw
