/*
 * Builds the coil entry form once and then keeps it in step with a DataModeEntryController. The
 * constructor creates the pages, the form, the blocking layer and the prompts, connects the
 * controller's signals, and only then loads and draws. Edits and button presses go to the
 * controller, which answers through signals: render() copies its state into the widgets, while
 * renderTexts() writes the text fields, so that an ordinary state change does not disturb typing.
 * Both use widget pointers set during construction, so neither may run before the form and the
 * layer exist.
 */
#include "modules/steel_coil/v2/screens/data_mode_entry_screen.h"

#include "core/async/tasks.h"
#include "modules/steel_coil/v2/screens/coil_entry_form.h"
#include "modules/steel_coil/v2/screens/data_mode_entry_controller.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "modules/steel_coil/v2/widgets/coil_duplicate_dialog.h"
#include "modules/steel_coil/v2/widgets/coil_entry_style.h"
#include "modules/steel_coil/v2/widgets/damages_section.h"
#include "modules/steel_coil/v2/widgets/extracted_field_row.h"
#include "modules/steel_coil/v2/widgets/label_photo_capture.h"
#include "modules/steel_coil/v2/widgets/product_type_selector.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_reminder.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_selector.h"
#include "shared/widgets/photos_grid.h"
#include "shared/widgets/progress_circle.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/notice_area.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tw::coil {

namespace {

using Field = DataModeEntryController::Field;

// The layer over the screen while a label is read: it keeps the keyboard and
// swallows every key, so nothing under it (fields, Tab, Esc) can be reached.
class InputBlockingLayer : public QWidget {
 public:
  // Strong focus lets a click on the layer give it the keyboard, as well as setFocus() in
  // render().
  explicit InputBlockingLayer(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

 protected:
  bool event(QEvent* event) override {
    // Accepting ShortcutOverride tells Qt that the focused widget wants the key, so it arrives as
    // a key press instead of firing a shortcut, and that press ends here too. Returning before
    // QWidget::event() also skips its handling of Tab.
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride: event->accept(); return true;
      default: return QWidget::event(event);
    }
  }
  // Refuses to pass the focus to a neighbour, so the keyboard stays on the layer when Qt itself
  // asks for the next widget.
  bool focusNextPrevChild(bool) override { return false; }
  // An unaccepted press would travel on to the screen, whose mousePressEvent() calls
  // clearFocusWithin() and could take the keyboard from the layer.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// Describes one row of the extracted fields: the controller's key, the visible label, the name
// handed to the row, and how typing behaves. With mass set, buildForm() adds the decimal keyboard
// and the validateMass check.
struct FieldSpec {
  Field field;
  const char* label;
  const char* name;
  FieldCapitalisation capitalisation;
  bool mass;
};

// The order here is the order of the rows on the form. Field::productOther and Field::notes are
// absent because they have widgets of their own. The size must follow the entries: with too few of
// them the array still compiles and ends in a zeroed spec whose label is null.
constexpr std::array<FieldSpec, 8> kFieldSpecs{{
    {Field::coilId, "Coil ID", "coilId", FieldCapitalisation::characters, false},
    {Field::netMass, "Net weight (kg)", "netMass", FieldCapitalisation::none, true},
    {Field::grossMass, "Gross weight (kg)", "grossMass", FieldCapitalisation::none, true},
    {Field::manufacturer, "Manufacturer", "manufacturer", FieldCapitalisation::words, false},
    {Field::specification, "Specification", "specification", FieldCapitalisation::none, false},
    {Field::size, "Size", "size", FieldCapitalisation::none, false},
    {Field::coating, "Coating", "coating", FieldCapitalisation::characters, false},
    {Field::heatNumber, "Heat number", "heatNumber", FieldCapitalisation::characters, false},
}};

QPushButton* bigButton(const QString& text, const QString& name, ButtonStyle style, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  setButtonStyle(button, style);
  button->setFixedHeight(52);
  keepKeyboardOnClick(button);
  return button;
}

}  // namespace

DataModeEntryScreen::DataModeEntryScreen(const QVariant& arguments, DataModeEntryController* controller,
                                         QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new DataModeEntryController(arguments)) {
  // A controller passed in is taken over just like one created here, so it is deleted together
  // with the screen.
  controller_->setParent(this);
  setObjectName(QStringLiteral("dataModeEntryScreen"));
  frame_ = ScreenFrame::fill(this, QString());

  pages_ = makeCoilEntryPages(QStringLiteral("dataModeEntryStackedWidget")).pages;

  const CoilEntryFormPage page = makeCoilEntryFormPage(this, frame_);
  QWidget* formPage = page.page;
  QVBoxLayout* formLayout = page.layout;
  reminder_ = page.reminder;
  banner_ = new QFrame(formPage);
  banner_->setObjectName(QStringLiteral("ocrBannerFrame"));
  banner_->setStyleSheet(QStringLiteral("QFrame#ocrBannerFrame { background: %1; border-radius: 12px; }")
                             .arg(colors().errorContainer.name()));
  auto* bannerLayout = new QGridLayout(banner_);
  bannerLayout->setContentsMargins(12, 12, 8, 4);
  bannerLayout->setHorizontalSpacing(8);
  bannerLayout->setVerticalSpacing(0);
  auto* bannerIcon = new QLabel(banner_);
  bannerIcon->setPixmap(Icons::pixmap(QStringLiteral("warning_amber"), 24, colors().onErrorContainer));
  bannerText_ = new QLabel(banner_);
  bannerText_->setObjectName(QStringLiteral("ocrBannerLabel"));
  // Plain text shows the message literally; with automatic detection, markup in it would be
  // rendered.
  bannerText_->setTextFormat(Qt::PlainText);
  bannerText_->setWordWrap(true);
  setTextStyle(bannerText_, TextStyle::Small);
  setTextColor(bannerText_, colors().onErrorContainer);
  auto* bannerOk = new QPushButton(QStringLiteral("OK"), banner_);
  bannerOk->setObjectName(QStringLiteral("ocrBannerOkButton"));
  setButtonStyle(bannerOk, ButtonStyle::Text);
  bannerLayout->addWidget(bannerIcon, 0, 0, Qt::AlignTop);
  bannerLayout->addWidget(bannerText_, 0, 1, Qt::AlignTop);
  bannerLayout->addWidget(bannerOk, 1, 1, Qt::AlignRight | Qt::AlignBottom);
  // The text row takes the spare height, which keeps the OK button at the bottom edge when the
  // banner is taller than its text.
  bannerLayout->setRowStretch(0, 1);
  banner_->hide();
  const ScrollColumn form = makeScrollColumn(QStringLiteral("dataModeEntry"), {16, 12, 16, 100}, 8);
  scroll_ = form.scroll;
  formLayout->addWidget(scroll_, 1);
  // render() addresses the pages by index: 0 while loading, 1 without a job, 2 for this form. The
  // form is therefore added after the pages from makeCoilEntryPages(), and no other page may go
  // before it.
  pages_->addWidget(formPage);
  frame_->setBody(pages_);
  // buildForm() hands banner_ to the label widget and pins the save buttons on frame_, so both
  // have to exist by now.
  buildForm(form.layout, form.column);
  connect(bannerOk, &QPushButton::clicked, controller_, &DataModeEntryController::hideBanner);

  // While the label is read a dark layer covers the whole screen and takes all input.
  overlay_ = new InputBlockingLayer(this);
  // The layer is in no layout, so its geometry is set by hand, in render() when it appears and in
  // resizeEvent() afterwards.
  overlay_->setObjectName(QStringLiteral("extractingOverlayWidget"));
  // A QWidget subclass does not paint a style sheet background without this attribute. The alpha
  // of 115 out of 255 is about 45 percent black, so the form stays visible beneath.
  overlay_->setAttribute(Qt::WA_StyledBackground, true);
  overlay_->setStyleSheet(QStringLiteral("QWidget#extractingOverlayWidget { background: rgba(0, 0, 0, 115); }"));
  auto* overlayLayout = new QVBoxLayout(overlay_);
  overlayLayout->setAlignment(Qt::AlignCenter);
  auto* overlaySpinner = new ProgressCircle(40, overlay_);
  overlaySpinner->setColor(Qt::white);
  auto* overlayText = new QLabel(QStringLiteral("Extracting…"), overlay_);
  overlayText->setObjectName(QStringLiteral("extractingLabel"));
  QFont semi = overlayText->font();
  semi.setWeight(QFont::DemiBold);
  overlayText->setFont(semi);
  overlayText->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  overlayLayout->addWidget(overlaySpinner, 0, Qt::AlignCenter);
  overlayLayout->addWidget(overlayText, 0, Qt::AlignCenter);
  overlay_->hide();

  // discardText() is read once here, before load() has run, whereas isDirty() and discard() sit in
  // lambdas and give the state at the moment the guard calls them.
  guard_ = makeCoilEntryLeaveGuard(
      this, frame_, [this] { return controller_->isDirty(); }, controller_->discardText(),
      [this]() { return controller_->discard(); });

  // The prompts give the controller its dialogs as functions, so it can wait for an answer without
  // knowing any widget. Each one uses this screen as the dialog's context.
  DataModePrompts prompts;
  prompts.captureLabel = [this]() { return coilEntryCaptureLabel(this); };
  prompts.askDuplicate = [this](Coil existing) {
    return showCoilDuplicateDialog(this, std::move(existing), QStringLiteral("Coil ID"));
  };
  prompts.confirmRerun = [this]() {
    return confirm(this, {QStringLiteral("Re-run OCR?"),
                          QStringLiteral("This replaces current field values with fresh OCR results."),
                          QStringLiteral("Re-run"), QStringLiteral("Cancel"), ConfirmStyle::Filled});
  };
  prompts.confirmDeletePhoto = [this]() {
    return confirm(this, {QStringLiteral("Delete photo?"), QStringLiteral("This cannot be undone."),
                          QStringLiteral("Delete"), QStringLiteral("Cancel"), ConfirmStyle::Destructive});
  };
  // This has to come before the std::move below, after which the local set must not be used again.
  setSharedCoilEntryPrompts(prompts, this, reminder_);
  controller_->setPrompts(std::move(prompts));

  // Texts have a signal of their own. If changed also rewrote them, any state update could reach
  // into a field that is being edited.
  connect(controller_, &DataModeEntryController::changed, this, &DataModeEntryScreen::render);
  connect(controller_, &DataModeEntryController::textsReplaced, this, &DataModeEntryScreen::renderTexts);
  connect(controller_, &DataModeEntryController::formValidated, this, &DataModeEntryScreen::validateFields);
  connectCoilEntryRequests(this, controller_, routes::kCoilEntryData);
  connect(controller_, &DataModeEntryController::scrollToTopRequested, this, &DataModeEntryScreen::scrollToTop);
  connect(controller_, &DataModeEntryController::coilIdFocusRequested, this, &DataModeEntryScreen::focusCoilId);
  // Closing the reminder brings the keyboard back to the form, but not when the user is already
  // typing somewhere on this screen.
  connect(reminder_, &SilverNitrateReminderPanel::dismissed, this, [this]() {
    if (!isTypingInto(this)) focusCoilId();
  });

  hideNotice(this);
  // Loading starts after the connections so that signals sent during it are received. The two
  // calls below draw the state as it is at this point, even if load() has not reported anything
  // yet.
  controller_->load();
  renderTexts();
  render();
}

// Adds the sections from top to bottom in the order of the calls and wires each one to the
// controller. It runs once from the constructor, before overlay_ exists, so nothing here may call
// render(), which reads overlay_.
void DataModeEntryScreen::buildForm(QVBoxLayout* column, QWidget* form) {
  label_ = new LabelPhotoCapture(form);
  // The same controller call serves this callback, the photo's recapture callback set in render()
  // and the Re-capture button. It returns a task, and a click handler cannot await one, hence
  // runAndForget().
  label_->setOnCapture([this]() { runAndForget(controller_->captureOrRecaptureLabel()); });
  // The failed reading's banner beside the photo of the label that failed:
  // in room no control takes, so it covers and moves nothing.
  label_->setBesidePhoto(banner_);
  column->addWidget(label_);

  labelActions_ = new QWidget(form);
  auto* actions = new QHBoxLayout(labelActions_);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(8);
  rerun_ = new QPushButton(QStringLiteral("Re-run OCR"), labelActions_);
  rerun_->setObjectName(QStringLiteral("rerunOcrButton"));
  rerun_->setIcon(Icons::icon(QStringLiteral("refresh"), colors().primary));
  setButtonStyle(rerun_, ButtonStyle::Outlined);
  recapture_ = new QPushButton(QStringLiteral("Re-capture"), labelActions_);
  recapture_->setObjectName(QStringLiteral("recaptureButton"));
  recapture_->setIcon(Icons::icon(QStringLiteral("photo_camera"), colors().primary));
  setButtonStyle(recapture_, ButtonStyle::Outlined);
  actions->addWidget(rerun_, 1);
  actions->addWidget(recapture_, 1);
  column->addWidget(labelActions_);
  connect(rerun_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->rerunOcr()); });
  connect(recapture_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->captureOrRecaptureLabel()); });

  column->addWidget(
      makeEntrySectionHeading(QStringLiteral("Extracted from label"), QStringLiteral("extractedHeadingLabel"), form));
  for (const FieldSpec& spec : kFieldSpecs) {
    auto* row = new ExtractedFieldRow(QString::fromUtf8(spec.label), QString::fromLatin1(spec.name), form);
    row->setCapitalisation(spec.capitalisation);
    if (spec.mass) {
      row->setDecimalKeyboard(true);
      // Only the mass rows get a check here. It is what validate() on the row runs, both from
      // validateFields() and from renderTexts().
      row->setCheck(&DataModeEntryController::validateMass);
    }
    const Field field = spec.field;
    // This is the way from widget to controller; renderTexts() is the way back.
    connect(row, &ExtractedFieldRow::edited, this,
            [this, field](const QString& text) { controller_->setText(field, text); });
    // The key is the enum's number, which renderTexts() casts back to Field. A QMap iterates by
    // key, so loops over rows_ follow the enum's order and not that of kFieldSpecs.
    rows_.insert(static_cast<int>(field), row);
    column->addWidget(row);
    // The duplicate note belongs directly under the Coil ID row, so it is added in the middle of
    // the loop. render() fills and shows it.
    if (field == Field::coilId) {
      duplicateNote_ = makeDuplicateNoteLabel(form);
      column->addWidget(duplicateNote_);
    }
  }

  column->addWidget(
      makeEntrySectionHeading(QStringLiteral("Product type"), QStringLiteral("productTypeHeadingLabel"), form));
  productType_ = new ProductTypeSelector(form);
  // The check ignores the text it is given and asks the controller, so the controller must already
  // hold what was typed. The textEdited connection below sees to that.
  productType_->setOtherCheck([this](const QString&) { return controller_->fieldError(Field::productOther); });
  column->addWidget(productType_);
  connect(productType_, &ProductTypeSelector::productTypeChosen, controller_,
          &DataModeEntryController::chooseProductType);
  // textEdited is emitted for user input but not for setText(), so the text written by
  // renderTexts() does not come back here.
  connect(productType_->otherLineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { controller_->setText(Field::productOther, text); });

  damages_ = addCoilEntryDamages(
      column, form, [this]() { runAndForget(controller_->editDamages()); },
      [this](const QString& id) { controller_->removeIssue(id); });

  silverNitrate_ = addCoilEntrySilverNitrate(column, form);
  connect(silverNitrate_, &SilverNitrateSelector::resultChosen, controller_,
          &DataModeEntryController::chooseSilverNitrate);

  const CoilEntryPhotos photos = addCoilEntryPhotos(column, form, QStringLiteral("add_a_photo"));
  photos_ = photos.grid;
  photosEmpty_ = photos.placeholder;
  addPhoto_ = photos.add;
  // The index counts in the list that render() last gave the grid, so the grid and the
  // controller's additional photos must keep the same order.
  photos_->setOnTap([this](int index) { controller_->viewAdditionalPhoto(index); });
  photos_->setOnLongPress([this](int index) { runAndForget(controller_->deleteAdditionalPhoto(index)); });
  connect(addPhoto_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->addAdditionalPhoto()); });

  notes_ = addCoilEntryNotes(column, form);
  // Unlike textEdited on a line edit, textChanged is also emitted when the program sets the text,
  // which is why renderTexts() blocks the signals of notes_ while writing.
  connect(notes_, &QPlainTextEdit::textChanged, this,
          [this]() { controller_->setText(Field::notes, notes_->toPlainText()); });

  // All three buttons are created whatever the mode; render() shows the first two for a new coil
  // and the third for an existing one.
  saveNext_ =
      bigButton(QStringLiteral("Save & Scan Next"), QStringLiteral("saveAndScanNextButton"), ButtonStyle::Filled, form);
  saveExit_ =
      bigButton(QStringLiteral("Save & Exit"), QStringLiteral("saveAndExitButton"), ButtonStyle::Outlined, form);
  save_ = bigButton(QStringLiteral("Save"), QStringLiteral("saveButton"), ButtonStyle::Filled, form);
  // Side by side under the form, in reach at any window height.
  frame_->pinAction(saveNext_);
  frame_->pinAction(saveExit_);
  frame_->pinAction(save_);
  column->addStretch(1);
  connect(saveNext_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->saveAndScanNext()); });
  connect(saveExit_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->saveAndExit()); });
  connect(save_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->saveEdit()); });
}

// Writes a text only where the widget differs from the controller. A row that already shows "1250"
// is left alone when the controller also holds "1250", so its cursor and selection survive.
void DataModeEntryScreen::renderTexts() {
  for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
    const Field field = static_cast<Field>(it.key());
    const QString text = controller_->text(field);
    const bool mass = field == Field::netMass || field == Field::grossMass;
    if (it.value()->text() != text) it.value()->setText(text);
    // A mass that a reading (or the stored coil) gives and that fails its
    // check says so at once, not only at the save.
    if (mass && !text.trimmed().isEmpty()) it.value()->validate();
  }
  QLineEdit* other = productType_->otherLineEdit();
  if (other->text() != controller_->text(Field::productOther)) other->setText(controller_->text(Field::productOther));
  if (notes_->toPlainText() != controller_->text(Field::notes)) {
    // Without the blocker, setPlainText() would emit textChanged and send the notes back to the
    // controller's setText() as if they had been typed.
    const QSignalBlocker block(notes_);
    notes_->setPlainText(controller_->text(Field::notes));
  }
}

// Makes the rows and the product type show their errors when the controller emits formValidated.
// It only displays them and returns no verdict.
void DataModeEntryScreen::validateFields() {
  for (ExtractedFieldRow* row : rows_) row->validate();
  productType_->validate();
}

// Brings the widgets to the controller's present state and can be called repeatedly. The layer is
// handled first, ahead of the early return, so that it is right on every page. The text fields are
// left to renderTexts().
void DataModeEntryScreen::render() {
  const DataModeEntryController& c = *controller_;
  // The layer's own visibility serves as the previous state. While the screen is showing, a second
  // changed signal during the same reading finds the layer visible and does nothing, so the focus
  // is taken once.
  if (c.isExtracting() && !overlay_->isVisible()) {
    // The layer gets its size and its place above the frame before it is shown, and then takes the
    // keyboard from whichever field had it.
    overlay_->setGeometry(rect());
    overlay_->raise();
    overlay_->show();
    overlay_->setFocus();
  } else if (!c.isExtracting() && overlay_->isVisible()) {
    overlay_->hide();
    // Clears the child that this screen still counts as focused, so the end of a reading does not
    // leave the keyboard on the hidden layer or in an arbitrary field. focusCoilId() picks the
    // field when asked.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
  }
  // The bar appears under the same condition as the form page, the opposite of the early return
  // below.
  frame_->actionBar()->setVisible(!c.isLoading() && c.hasJob());
  if (c.isLoading() || !c.hasJob()) {
    frame_->setTitle(QString());
    pages_->setCurrentIndex(c.isLoading() ? 0 : 1);
    return;
  }
  pages_->setCurrentIndex(2);
  frame_->setTitle(c.title());
  banner_->setVisible(c.banner().has_value());
  bannerText_->setText(c.banner().value_or(QString()));

  label_->setPhotoPath(c.labelPhoto() ? std::optional<QString>(c.labelPhoto()->filepath) : std::nullopt);
  // For a new coil the photo itself offers the recapture. For an existing one the buttons in
  // labelActions_ do, so the callback is removed from the photo.
  if (c.isCreateMode())
    label_->setOnRecapture([this]() { runAndForget(controller_->captureOrRecaptureLabel()); });
  else
    label_->setOnRecapture(nullptr);
  label_->setBusy(c.isCapturingLabel());
  // An existing coil without a photo shows neither button; the capture callback set in buildForm()
  // remains for it.
  labelActions_->setVisible(!c.isCreateMode() && c.labelPhoto().has_value());
  rerun_->setEnabled(c.canRerun());
  rerun_->setToolTip(c.rerunToolTip());
  recapture_->setEnabled(c.canRecapture());

  // The note is emptied as well as hidden when no duplicates are left, and formatDuplicateNote()
  // is called only with a list that has entries.
  duplicateNote_->setVisible(!c.duplicates().isEmpty());
  duplicateNote_->setText(c.duplicates().isEmpty() ? QString()
                                                   : DataModeEntryController::formatDuplicateNote(c.duplicates()));
  productType_->setProductType(c.productType());
  damages_->setIssues(c.issues());
  silverNitrate_->setResult(c.silverNitrate());

  photos_->setPhotos(gridPhotosOf(c.additionalPhotos()));
  photosEmpty_->setText(c.photosPlaceholder());
  addPhoto_->setEnabled(c.canAddPhoto());

  const bool create = c.isCreateMode();
  saveNext_->setVisible(create);
  saveExit_->setVisible(create);
  save_->setVisible(!create);
  // The buttons are disabled together, including hidden ones, so a second press cannot start
  // another save while one is running.
  for (QPushButton* button : {saveNext_, saveExit_, save_}) button->setEnabled(!c.isSaving());
}

void DataModeEntryScreen::focusCoilId() {
  if (overlay_->isVisible()) return;  // the reading keeps the keyboard
  // The typing goes to the Coil ID (a scanner types there too); a save
  // refused for a field's check sends it to the first such field instead.
  QWidget* target = rows_.value(static_cast<int>(Field::coilId))->lineEdit();
  // The checks run from the net weight down and the first failure wins. If the gross weight and
  // the other product type both fail, the gross weight gets the keyboard; if none fails, the
  // target stays the Coil ID.
  if (controller_->fieldError(Field::netMass)) {
    target = rows_.value(static_cast<int>(Field::netMass))->lineEdit();
  } else if (controller_->fieldError(Field::grossMass)) {
    target = rows_.value(static_cast<int>(Field::grossMass))->lineEdit();
  } else if (controller_->fieldError(Field::productOther) && productType_->otherLineEdit()->isVisible()) {
    target = productType_->otherLineEdit();
  }
  // Qt remembers setFocus() on a hidden widget and applies it once the widget is shown, which
  // could move the keyboard much later; such a target is skipped instead.
  if (target->isVisible() && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

void DataModeEntryScreen::scrollToTop() {
  // A request that arrives while the screen is not showing is dropped, not kept for later.
  if (!isVisible()) return;
  animateScrollToTop(scroll_, this);
}

void DataModeEntryScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  overlay_->setGeometry(rect());
}

// A press that no child accepted arrives here, so pressing an empty part of the form ends the
// typing. The base class then ignores the event, which lets a parent still receive it.
void DataModeEntryScreen::mousePressEvent(QMouseEvent* event) {
  clearFocusWithin(this);
  QWidget::mousePressEvent(event);
}

}  // namespace tw::coil
