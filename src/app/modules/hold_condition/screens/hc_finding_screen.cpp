/*
 * Builds the finding form once and then keeps it in step with the controller. Edits go from a
 * widget to a controller setter, and the controller's changed signal comes back through render(),
 * which redraws titles, picker texts, photos and busy states but not the editable fields. Those
 * are filled in takeArgument(), which runs when the route is pushed, because the constructor has
 * no argument to work from. The pickers and photo actions are coroutines: after each wait they
 * test that the screen still exists before touching it. save() checks the frame fields first, then
 * lets the controller's outcome decide between a notice, closing the route or doing nothing.
 */
#include "modules/hold_condition/screens/hc_finding_screen.h"

#include "core/async/tasks.h"
#include "core/widgets/photo_viewer.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/screens/hc_finding_controller.h"
#include "modules/hold_condition/widgets/hc_widgets.h"
#include "shared/widgets/form_fields.h"
#include "shared/widgets/load_state_pages.h"
#include "shared/widgets/number_field.h"
#include "shared/widgets/photos_grid.h"
#include "shared/widgets/progress_circle.h"
#include "shell/cards.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/kit_dialog.h"
#include "shell/leave_guard.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_observer.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw {
namespace {

// The values are page indices in pages_, so they must follow the order of the addWidget calls in
// the constructor: the loading page first, then the scrolling form.
enum Page { kLoadingPage, kFormPage };
// Page indices in photoPages_, tied in the same way to the order in which the card and the photo
// column are added.
enum PhotoPage { kSaveFirstPage, kPhotosPage };

// Rows follow the order of E::all(), and the index handlers and takeArgument() translate between
// row and value by position alone, so the items must not be sorted or filtered. withNotSet puts an
// extra row at 0 and shifts the values by one: all()[0] is then row 1.
template <typename E>
QComboBox* enumBox(const QString& objectName, QWidget* parent, bool withNotSet = false) {
  auto* box = new QComboBox(parent);
  box->setObjectName(objectName);
  box->setMinimumHeight(40);
  if (withNotSet) box->addItem(QStringLiteral("Not set"));
  for (const E& value : E::all()) box->addItem(value.labelText());
  return box;
}

// Wraps a sheet's column for scrolling. The scroll area starts without a parent and gets one when
// the caller adds it to the sheet's layout; the column belongs to the scroll area from setWidget()
// on.
QScrollArea* sheetScroll(QWidget* column, const QString& objectName) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(objectName);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the column take the width of the viewport; with the horizontal bar switched off, a column
  // wider than that could not be scrolled into view.
  scroll->setWidgetResizable(true);
  // The rows lie on the sheet's own colour.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->setWidget(column);
  return scroll;
}

QLabel* sheetHeading(const QString& text, QWidget* parent) {
  auto* heading = new QLabel(text, parent);
  heading->setObjectName(QStringLiteral("sheetTitleLabel"));
  setTextStyle(heading, TextStyle::Title);
  heading->setContentsMargins(24, 0, 24, 8);
  return heading;
}

}  // namespace

// Creates the widgets, then the tab order, then the connections. The widgets come first because
// the later steps use their pointers, and the closing render() writes to nearly all of the
// non-editable ones.
HcFindingScreen::HcFindingScreen(HcFindingController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new HcFindingController) {
  // The screen becomes the owner of a controller that was passed in as well, so the caller must
  // not delete it separately.
  controller_->setParent(this);
  setObjectName(QStringLiteral("hcFindingScreen"));
  frame_ = ScreenFrame::fill(this, controller_->title());

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("findingPagesStackedWidget"));
  pages_->addWidget(makeLoadingPage());

  const ScrollColumn body = makeScrollColumn(QStringLiteral("finding"), {16, 12, 16, 24}, 6);
  QWidget* form = body.column;
  QVBoxLayout* column = body.layout;
  areaLabel_ = new QLabel(form);
  areaLabel_->setObjectName(QStringLiteral("areaLabel"));
  areaLabel_->setTextFormat(Qt::PlainText);
  setTextColor(areaLabel_, colors().onSurfaceVariant);
  column->addWidget(areaLabel_);
  column->addSpacing(8);

  damageType_ = new PickerField(QStringLiteral("damageTypePickerField"), form);
  component_ = new PickerField(QStringLiteral("componentPickerField"), form);
  position_ = enumBox<HcPosition>(QStringLiteral("positionComboBox"), form, true);
  frameFrom_ = new QLineEdit(form);
  frameFrom_->setObjectName(QStringLiteral("frameFromLineEdit"));
  frameTo_ = new QLineEdit(form);
  frameTo_->setObjectName(QStringLiteral("frameToLineEdit"));
  // The number check has to be attached here, before the layout below asks
  // NumberFieldCheck::of(edit) for its error label. That result is used without a null test, both
  // there and in save().
  for (QLineEdit* edit : {frameFrom_, frameTo_}) {
    edit->setMinimumHeight(40);
    attachNumberCheck(edit, kHcFrameFormat);
  }
  severity_ = enumBox<HcSeverity>(QStringLiteral("severityComboBox"), form);
  extent_ = enumBox<HcExtent>(QStringLiteral("extentComboBox"), form);
  action_ = enumBox<HcActionRequired>(QStringLiteral("actionRequiredComboBox"), form);
  notes_ = new QPlainTextEdit(form);
  notes_->setObjectName(QStringLiteral("notesPlainTextEdit"));
  // Tab moves on to the next field instead of typing a tab character into the notes.
  notes_->setTabChangesFocus(true);
  // Room for three lines of text plus 24 pixels for the frame and margins: a line spacing of 16
  // gives 16 * 3 + 24 = 72.
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 24);

  column->addWidget(makeFieldLabel(QStringLiteral("Damage Type *"), damageType_, form));
  column->addWidget(damageType_);
  column->addSpacing(8);
  column->addWidget(makeFieldLabel(QStringLiteral("Component *"), component_, form));
  column->addWidget(component_);
  column->addSpacing(8);
  column->addWidget(makeFieldLabel(QStringLiteral("Position"), position_, form));
  column->addWidget(position_);
  column->addSpacing(8);
  auto* frames = new QHBoxLayout;
  frames->setSpacing(12);
  // Each frame field gets its own column of label, input and error text, and the two columns share
  // the width equally.
  for (auto [text, edit] :
       {std::pair{QStringLiteral("Frame from"), frameFrom_}, {QStringLiteral("Frame to"), frameTo_}}) {
    auto* half = new QVBoxLayout;
    half->setSpacing(6);
    half->addWidget(makeFieldLabel(text, edit, form));
    half->addWidget(edit);
    half->addWidget(NumberFieldCheck::of(edit)->errorLabel());
    // Keeps the contents at the top of their half, so the two inputs stay level when one half
    // needs more height than the other, as with an error under just one of them.
    half->addStretch(1);
    frames->addLayout(half, 1);
  }
  column->addLayout(frames);
  column->addSpacing(8);
  column->addWidget(makeFieldLabel(QStringLiteral("Severity"), severity_, form));
  column->addWidget(severity_);
  column->addSpacing(8);
  column->addWidget(makeFieldLabel(QStringLiteral("Extent"), extent_, form));
  column->addWidget(extent_);
  column->addSpacing(8);
  column->addWidget(makeFieldLabel(QStringLiteral("Action Required"), action_, form));
  column->addWidget(action_);
  column->addSpacing(8);
  column->addWidget(makeFieldLabel(QStringLiteral("Notes"), notes_, form));
  column->addWidget(notes_);

  column->addWidget(makeSectionLabel(QStringLiteral("Photos"), QStringLiteral("photosHeadingLabel"), form));
  // Photos need a stored finding to belong to, so this stack shows a hint card until render() sees
  // that the controller holds one.
  photoPages_ = new QStackedWidget(form);
  photoPages_->setObjectName(QStringLiteral("photoPagesStackedWidget"));
  QFrame* saveFirst = makeCard(QStringLiteral("saveFirstCardFrame"));
  auto* saveFirstLayout = new QVBoxLayout(saveFirst);
  saveFirstLayout->setContentsMargins(16, 16, 16, 16);
  auto* saveFirstText = new QLabel(QStringLiteral("Save the issue to add photos."), saveFirst);
  saveFirstText->setObjectName(QStringLiteral("saveFirstLabel"));
  setTextColor(saveFirstText, colors().onSurfaceVariant);
  saveFirstLayout->addWidget(saveFirstText);
  photoPages_->addWidget(saveFirst);
  auto* photos = new QWidget;
  auto* photosLayout = new QVBoxLayout(photos);
  photosLayout->setContentsMargins(0, 0, 0, 0);
  photosLayout->setSpacing(10);
  grid_ = new PhotosGrid(photos);
  grid_->setObjectName(QStringLiteral("findingPhotosGrid"));
  grid_->setShrinkWrap(true);
  auto* empty = new QLabel(QStringLiteral("No photos yet."));
  empty->setObjectName(QStringLiteral("noPhotosLabel"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setMinimumHeight(48);
  setTextColor(empty, colors().onSurfaceVariant);
  grid_->setEmptyWidget(empty);
  grid_->setOnTap([this](int position) { viewPhoto(position); });
  // The grid's callback cannot wait for a coroutine, so runAndForget() starts it. The long press
  // deletes nothing by itself: deletePhoto() asks first.
  grid_->setOnLongPress([this](int position) { runAndForget(deletePhoto(position)); });
  photosLayout->addWidget(grid_);
  auto* photoButtons = new QHBoxLayout;
  photoButtons->setSpacing(12);
  addPhoto_ = new QPushButton(Icons::icon(QStringLiteral("photo_camera"), colors().primary),
                              QStringLiteral("Add Photo"), photos);
  addPhoto_->setObjectName(QStringLiteral("addPhotoButton"));
  multiShot_ = new QPushButton(Icons::icon(QStringLiteral("burst_mode"), colors().primary),
                               QStringLiteral("Multi-Shot"), photos);
  multiShot_->setObjectName(QStringLiteral("multiShotButton"));
  for (QPushButton* button : {addPhoto_, multiShot_}) {
    setButtonStyle(button, ButtonStyle::Outlined);
    button->setMinimumHeight(40);
    photoButtons->addWidget(button, 1);
  }
  photosLayout->addLayout(photoButtons);
  photoPages_->addWidget(photos);
  column->addWidget(photoPages_);

  // Created with the form as parent but not added to its column; pinAction() below hands it to the
  // frame, outside the scrolling part.
  save_ = new QPushButton(form);
  save_->setObjectName(QStringLiteral("saveButton"));
  setButtonStyle(save_, ButtonStyle::Filled);
  save_->setFixedHeight(52);
  // A layout inside the button centres the progress circle over it. render() empties the button's
  // text while saving, so text and circle do not overlap.
  auto* saveLayout = new QHBoxLayout(save_);
  saveLayout->setContentsMargins(0, 0, 0, 0);
  saveCircle_ = new ProgressCircle(20, save_);
  saveCircle_->setObjectName(QStringLiteral("saveProgressCircle"));
  saveCircle_->setColor(colors().onPrimary);
  saveCircle_->hide();
  saveLayout->addWidget(saveCircle_, 0, Qt::AlignCenter);
  column->addStretch(1);
  pages_->addWidget(body.scroll);
  frame_->setBody(pages_);
  frame_->pinAction(save_);

  // Each call continues the chain from the widget before it, so a new field has to be linked in at
  // its place on both sides. The chain is set after setBody() and pinAction() because Qt needs
  // both widgets of a pair in the same window.
  setTabOrder(damageType_, component_);
  setTabOrder(component_, position_);
  setTabOrder(position_, frameFrom_);
  setTabOrder(frameFrom_, frameTo_);
  setTabOrder(frameTo_, severity_);
  setTabOrder(severity_, extent_);
  setTabOrder(extent_, action_);
  setTabOrder(action_, notes_);
  setTabOrder(notes_, addPhoto_);
  setTabOrder(addPhoto_, multiShot_);
  setTabOrder(multiShot_, save_);

  // The lambdas below capture the controller itself and also name it as the connection's context,
  // so they are disconnected when it is destroyed.
  HcFindingController* c = controller_;
  connect(damageType_, &QPushButton::clicked, this, [this]() { runAndForget(pickDamageType()); });
  connect(component_, &QPushButton::clicked, this, [this]() { runAndForget(pickComponent()); });
  // Row 0 is "Not set" and clears the position; the other rows are one ahead of all(), so row 3
  // sets all()[2]. Index -1 means that the box has no current row and is ignored.
  connect(position_, &QComboBox::currentIndexChanged, c, [c](int index) {
    if (index >= 0) c->setPosition(index == 0 ? std::nullopt : std::optional<HcPosition>(HcPosition::all()[index - 1]));
  });
  // This box has no "Not set" row, so the row is the index into all() without a shift. The next
  // two boxes work alike.
  connect(severity_, &QComboBox::currentIndexChanged, c, [c](int index) {
    if (index >= 0) c->setSeverity(HcSeverity::all()[index]);
  });
  connect(extent_, &QComboBox::currentIndexChanged, c, [c](int index) {
    if (index >= 0) c->setExtent(HcExtent::all()[index]);
  });
  connect(action_, &QComboBox::currentIndexChanged, c, [c](int index) {
    if (index >= 0) c->setActionRequired(HcActionRequired::all()[index]);
  });
  connect(frameFrom_, &QLineEdit::textChanged, c, &HcFindingController::setFrameFromText);
  connect(frameTo_, &QLineEdit::textChanged, c, &HcFindingController::setFrameToText);
  // QPlainTextEdit's textChanged carries no text, unlike QLineEdit's, so the handler reads the
  // whole text itself.
  connect(notes_, &QPlainTextEdit::textChanged, this, [this]() { controller_->setNotes(notes_->toPlainText()); });
  connect(addPhoto_, &QPushButton::clicked, this, [this]() { runAndForget(addPhoto(false)); });
  connect(multiShot_, &QPushButton::clicked, this, [this]() { runAndForget(addPhoto(true)); });
  connect(save_, &QPushButton::clicked, this, &HcFindingScreen::save);
  // Back, Escape and closing the window over unsaved values ask first.
  new LeaveGuard(
      this, frame_, [this]() { return controller_->hasUnsavedEdits(); }, discardChangesQuestion());
  // The route argument is fetched on the pushed signal, when Route::of(this) can be asked for it.
  auto* aware = new RouteAwareness(this);
  connect(aware, &RouteAwareness::pushed, this, &HcFindingScreen::takeArgument);
  connect(controller_, &HcFindingController::changed, this, &HcFindingScreen::render);
  // Unless a controller was passed in that already has its arguments, this first pass shows the
  // loading page and hides the action bar.
  render();
}

// Moves the route argument into the controller and the controller's values into the fields. When
// there is no route, or the controller does not take the argument, the widgets are left as they
// are.
void HcFindingScreen::takeArgument() {
  const Route* route = Route::of(this);
  if (!route || !controller_->takeArgument(route->arguments())) return;
  // The form's fields start from the finding once; later renders leave them
  // to the surveyor.
  const QSignalBlocker blockFrom(frameFrom_), blockTo(frameTo_), blockNotes(notes_);
  // The controller already holds these three texts. With the signals blocked, filling the fields
  // does not call its setters back. The blockers last until the end of the function.
  frameFrom_->setText(controller_->frameFromText());
  frameTo_->setText(controller_->frameToText());
  notes_->setPlainText(controller_->notes());
  const auto position = controller_->position();
  // No position selects row 0, and a position with enum value 2 selects row 3. This relies on the
  // enum values running from 0 in the order of all(). The four boxes are not blocked, but each one
  // only hands the controller the value that it just supplied.
  position_->setCurrentIndex(position ? static_cast<int>(static_cast<HcPosition::Value>(*position)) + 1 : 0);
  severity_->setCurrentIndex(static_cast<HcSeverity::Value>(controller_->severity()));
  extent_->setCurrentIndex(static_cast<HcExtent::Value>(controller_->extent()));
  action_->setCurrentIndex(static_cast<HcActionRequired::Value>(controller_->actionRequired()));
  // setCurrentIndex() emits nothing when the row stays the same, so the switch to the form page
  // must not depend on the boxes and is made here.
  render();
}

// Runs on every changed signal, including those caused by typing. It must therefore not write to
// the text fields or boxes: setting the notes again, for example, would throw the cursor back to
// the start.
void HcFindingScreen::render() {
  const HcFindingController& c = *controller_;
  frame_->setTitle(c.title());
  frame_->actionBar()->setVisible(c.hasArguments());
  // Without arguments there is no area or finding to show, so the rest is skipped and the loading
  // page stays up.
  if (!c.hasArguments()) {
    pages_->setCurrentIndex(kLoadingPage);
    return;
  }
  areaLabel_->setText(c.areaLabel());
  damageType_->setValue(c.damageTypeLabel(), QStringLiteral("Select damage type"));
  // An empty value stands for no choice; the controller words the placeholder, since it depends on
  // whether a damage type is chosen.
  component_->setValue(c.component() ? c.component()->labelText() : QString(), c.componentPlaceholder());
  // After a first save the controller holds the new finding, so the same screen turns from the
  // hint card to the photo page without being reopened.
  const bool held = c.finding().has_value();
  photoPages_->setCurrentIndex(held ? kPhotosPage : kSaveFirstPage);
  QList<GridPhoto> tiles;
  for (const HcFindingPhoto& photo : c.photos()) tiles.append({photo.filepath, photo.id});
  grid_->setPhotos(tiles);
  // Both buttons are off during either kind of capture, as they share one busy flag.
  addPhoto_->setEnabled(!c.isPhotoBusy());
  multiShot_->setEnabled(!c.isPhotoBusy());
  save_->setText(c.isSaving() ? QString() : c.saveLabel());
  save_->setEnabled(!c.isSaving());
  saveCircle_->setVisible(c.isSaving());
  pages_->setCurrentIndex(kFormPage);
}

void HcFindingScreen::notify(const QString& text) {
  hideNotice(this);
  showNotice(this, text);
}

// Takes the focus only from a widget inside this screen. isAncestorOf() is false for the screen
// itself, so that case is left alone.
void HcFindingScreen::unfocus() {
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
}

// A press that no child widget accepts arrives here, so clicking beside a field takes the focus
// out of it. The event then goes on to the base class.
void HcFindingScreen::mousePressEvent(QMouseEvent* event) {
  unfocus();
  QWidget::mousePressEvent(event);
}

void HcFindingScreen::save() {
  if (!controller_->hasArguments()) return;
  unfocus();
  // A frame saying "Not a number" is named and takes the focus; nothing is
  // saved, so the stored frame is not lost.
  for (QLineEdit* frame : {frameFrom_, frameTo_}) {
    // Checked before the controller is asked, because its Ignored outcome has no notice to explain
    // it. The first refused field ends the save, so with both wrong only "Frame from" is named.
    if (NumberFieldCheck::of(frame)->isRefused()) {
      notify(refuseNumberField(frame));
      return;
    }
  }
  const HcFindingController::SaveOutcome outcome = controller_->save();
  switch (outcome.kind) {
    // Nothing to show: both reasons for this outcome were dealt with above.
    case HcFindingController::SaveOutcome::Ignored: break;
    case HcFindingController::SaveOutcome::Refused:
    case HcFindingController::SaveOutcome::Created:
    case HcFindingController::SaveOutcome::Failed: notify(outcome.notice); break;
    case HcFindingController::SaveOutcome::Updated:
      // Closes only a route that exists and is still active; in any other state the finding is
      // stored and the screen is left as it is.
      if (Route* route = Route::of(this); route && route->isActive()) route->close();
      break;
  }
}

// Offers the damage catalogue in a sheet and passes the picked id to the controller, which also
// drops a component that no longer fits. Dismissing the sheet changes nothing.
QCoro::Task<> HcFindingScreen::pickDamageType() {
  unfocus();
  const std::optional<QString> current = controller_->damageTypeId();
  auto* sheet = new BottomSheet;
  sheet->setHeightShare(80);
  sheet->setObjectName(QStringLiteral("damageTypeSheet"));
  sheet->body()->addWidget(sheetHeading(QStringLiteral("Damage Type"), sheet));
  auto* list = makeColumn(QStringLiteral("damageTypeListWidget"), {0, 0, 0, 8}, 0);
  std::optional<HcDamageCategory> category;
  for (const HcDamageType& type : hcDamageCatalog()) {
    // A heading is added whenever the category differs from the previous entry's, the first entry
    // included. The catalogue must keep its categories together: A, A, B gives two headings, but
    // A, B, A would show A twice.
    if (!category || *category != type.category) {
      category = type.category;
      auto* heading = new QLabel(type.category.labelText(), list);
      heading->setObjectName(QStringLiteral("categoryLabel"));
      setTextStyle(heading, TextStyle::Label);
      setTextColor(heading, colors().primary);
      heading->setContentsMargins(24, 12, 24, 4);
      list->layout()->addWidget(heading);
    }
    auto* row = new HcPickRow(type.label, current && *current == type.id, list);
    row->setObjectName(QStringLiteral("damageType_") + type.id + QStringLiteral("Row"));
    // Copied into the lambda by value, because the click comes long after this loop has ended.
    const QString id = type.id;
    connect(row, &PressableRow::clicked, sheet, [sheet, id]() { sheet->finishWith(id); });
    list->layout()->addWidget(row);
  }
  // QLayout has no addStretch(), hence the cast; it requires makeColumn() to lay out its widget
  // with a QVBoxLayout. The stretch keeps a short list at the top.
  static_cast<QVBoxLayout*>(list->layout())->addStretch(1);
  sheet->body()->addWidget(sheetScroll(list, QStringLiteral("damageTypeScrollArea")), 1);

  // The screen may be destroyed while the sheet is open. The pointer then turns null, and the
  // coroutine must end before it uses any member.
  QPointer<HcFindingScreen> self(this);
  DialogBuilder builder = [sheet](const RouteContext&) { return sheet; };
  QCoro::Task<QVariant> shown = showSheet(this, std::move(builder));
  const QVariant picked = co_await std::move(shown);
  // An invalid variant means that the sheet ended without a row being picked. self is tested
  // first, since the route lookup below needs a living screen.
  if (!self || !picked.isValid()) co_return;
  if (const Route* route = Route::of(this); !route || !route->isActive()) co_return;
  controller_->chooseDamageType(picked.toString());
}

// Like the damage type picker, with a search field that rebuilds the list. Without a damage type
// there are no candidates to offer, so the refusal is shown before a sheet is created.
QCoro::Task<> HcFindingScreen::pickComponent() {
  unfocus();
  if (const std::optional<QString> refusal = controller_->componentPickerRefusal()) {
    notify(*refusal);
    co_return;
  }
  const std::optional<HcSubComponent> current = controller_->component();
  auto* sheet = new BottomSheet;
  sheet->setHeightShare(75);
  sheet->setObjectName(QStringLiteral("componentSheet"));
  auto* search = new QLineEdit(sheet);
  search->setObjectName(QStringLiteral("componentSearchLineEdit"));
  search->setPlaceholderText(QStringLiteral("Search components"));
  search->addAction(Icons::icon(QStringLiteral("search"), colors().onSurfaceVariant), QLineEdit::LeadingPosition);
  search->setMinimumHeight(40);
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 0, 16, 8);
  searchRow->addWidget(search);
  sheet->body()->addLayout(searchRow);
  // The empty widget is only a placeholder; the first fill() below replaces it.
  auto* scroll = sheetScroll(new QWidget, QStringLiteral("componentScrollArea"));
  sheet->body()->addWidget(scroll, 1);

  // The search handler belongs to the sheet and could still run after the screen, and with it the
  // controller, is gone.
  QPointer<HcFindingController> controller(controller_);
  // Builds a new list for each search text. The current choice is captured from before the sheet
  // opened, so its row stays marked however the list is filtered.
  const auto fill = [sheet, scroll, controller, current](const QString& text) {
    if (!controller) return;
    auto* list = makeColumn(QStringLiteral("componentListWidget"), {0, 0, 0, 8}, 0);
    for (HcSubComponent component : controller->componentCandidates(text)) {
      auto* row = new HcPickRow(component.labelText(), current && *current == component, list);
      row->setObjectName(QStringLiteral("component_") + component.codeText() + QStringLiteral("Row"));
      // The enum value travels through the sheet as an int and serves as an index into all() at
      // the end: value 4 comes back as all()[4].
      const int value = static_cast<HcSubComponent::Value>(component);
      connect(row, &PressableRow::clicked, sheet, [sheet, value]() { sheet->finishWith(value); });
      list->layout()->addWidget(row);
    }
    static_cast<QVBoxLayout*>(list->layout())->addStretch(1);
    list->setAutoFillBackground(false);
    scroll->setWidget(list);  // the previous list is deleted
  };
  fill(QString());
  // With the sheet as context the handler is disconnected when the sheet is destroyed, so its
  // captured sheet and scroll pointers are not used afterwards.
  connect(search, &QLineEdit::textChanged, sheet, fill);

  QPointer<HcFindingScreen> self(this);
  DialogBuilder builder = [sheet](const RouteContext&) { return sheet; };
  QCoro::Task<QVariant> shown = showSheet(this, std::move(builder));
  const QVariant picked = co_await std::move(shown);
  if (!self || !picked.isValid()) co_return;
  if (const Route* route = Route::of(this); !route || !route->isActive()) co_return;
  controller_->chooseComponent(HcSubComponent::all()[static_cast<std::size_t>(picked.toInt())]);
}

// Runs one of the two captures and reports only a failure. Success and an abandoned capture both
// return no text and stay silent; the grid is refreshed through render(), not here.
QCoro::Task<> HcFindingScreen::addPhoto(bool multiShot) {
  QPointer<HcFindingScreen> self(this);
  HcFindingController* controller = controller_;
  QCoro::Task<std::optional<QString>> adding =
      multiShot ? controller->addPhotosMultiShot(this) : controller->addPhoto(this);
  const std::optional<QString> failure = co_await std::move(adding);
  if (!self || !failure) co_return;
  notify(*failure);
}

QCoro::Task<> HcFindingScreen::deletePhoto(int position) {
  // The grid's position is checked against the controller's list before the question is asked, so
  // a position outside the list opens no dialog.
  if (position < 0 || position >= static_cast<int>(controller_->photos().size())) co_return;
  QPointer<HcFindingScreen> self(this);
  ConfirmRequest request{QStringLiteral("Delete photo?"), QStringLiteral("This cannot be undone."),
                         QStringLiteral("Delete")};
  QCoro::Task<bool> asked = confirm(this, std::move(request));
  const bool yes = co_await std::move(asked);
  // A "no" and a screen destroyed during the question both end here, with the photo untouched.
  if (!yes || !self) co_return;
  HcFindingController* controller = controller_;
  const std::optional<QString> failure = co_await controller->deletePhoto(position);
  if (!self || !failure) co_return;
  notify(*failure);
}

void HcFindingScreen::viewPhoto(int position) {
  const QStringList paths = controller_->photoPaths();
  if (position < 0 || position >= paths.size()) return;
  // The viewer gets one optional text per path, all left empty: three paths go with three empty
  // entries. The tapped position is the one it opens at.
  showPhotoViewer(this, paths, QList<std::optional<QString>>(paths.size()), position);
}

}  // namespace tw
