/*
 * Puts a coil form over a controller that holds the data. The constructor builds and wires the
 * widgets once, their handlers pass edits and requests to the controller, and render() copies the
 * controller's state back into the widgets when it signals a change. A barcode reaches the
 * controller by three ways: the live scanner panel, Enter in the barcode field, and the scan input
 * that holds codes back while the form cannot take them. render() ends by refreshing that scan
 * input, so a held scan can go on as soon as a change has made the form ready.
 */
#include "modules/steel_coil/v2/screens/coil_entry_screen.h"

#include "core/async/tasks.h"
#include "modules/steel_coil/v2/screens/coil_entry_controller.h"
#include "modules/steel_coil/v2/screens/coil_entry_form.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "modules/steel_coil/v2/widgets/coil_duplicate_dialog.h"
#include "modules/steel_coil/v2/widgets/coil_entry_style.h"
#include "modules/steel_coil/v2/widgets/damages_section.h"
#include "modules/steel_coil/v2/widgets/inline_barcode_scanner.h"
#include "modules/steel_coil/v2/widgets/product_type_selector.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_reminder.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_selector.h"
#include "modules/steel_coil/v2/widgets/waiting_scans_button.h"
#include "shared/widgets/photos_grid.h"
#include "shell/confirm_dialog.h"
#include "shell/first_focus.h"
#include "shell/icons.h"
#include "shell/leave_guard.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/route_keyboard.h"
#include "shell/scan_input.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleHints>
#include <QVBoxLayout>

namespace tw::coil {

namespace {

// Passed to the scanner panel and to the box that takes its place, so both must go on sharing it.
constexpr int kScannerHeight = 220;

// The icon's colour is fixed here from the style, onPrimary on a filled button and primary
// otherwise, so a button restyled later would need a new icon too.
QPushButton* bigButton(const QString& text, const QString& name, const QString& icon, ButtonStyle style,
                       QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setIcon(Icons::icon(icon, style == ButtonStyle::Filled ? colors().onPrimary : colors().primary));
  setButtonStyle(button, style);
  button->setFixedHeight(52);
  keepKeyboardOnClick(button);
  return button;
}

}  // namespace

// The order matters: guard_, waiting_ and frame_ must exist before buildForm() uses them, and the
// prompts and signal connections must be in place before load() runs. The arguments are read only
// when no controller is passed in.
CoilEntryScreen::CoilEntryScreen(const QVariant& arguments, CoilEntryController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new CoilEntryController(arguments)) {
  // The screen owns the controller from here on, also one passed in by the caller, and it is
  // destroyed with the screen.
  controller_->setParent(this);
  setObjectName(QStringLiteral("coilEntryScreen"));
  frame_ = ScreenFrame::fill(this, QString());

  const CoilEntryPages pages = makeCoilEntryPages(QStringLiteral("coilEntryStackedWidget"));
  pages_ = pages.pages;
  notFound_ = pages.notFound;
  const CoilEntryFormPage formPage = makeCoilEntryFormPage(this, frame_);
  reminder_ = formPage.reminder;
  waiting_ = new WaitingScansButton;
  frame_->addActionWidget(waiting_);
  const ScrollColumn form = makeScrollColumn(QStringLiteral("coilEntry"), {16, 12, 16, 100}, 8);
  scroll_ = form.scroll;
  formPage.layout->addWidget(scroll_, 1);
  // render() selects the form by index 2, so no page may be added ahead of this one.
  pages_->addWidget(formPage.page);
  frame_->setBody(pages_);
  // hasChanges() is asked through the callback, but the discard text is read once, now. For a new
  // coil buildForm() replaces it with a text made at the moment of asking.
  guard_ = makeCoilEntryLeaveGuard(
      this, frame_, [this] { return controller_->hasChanges(); }, controller_->discardText(),
      [this]() { return controller_->discard(); });
  buildForm(form.layout, form.column);

  CoilEntryPrompts prompts;
  prompts.askDuplicate = [this](Coil existing) {
    return showCoilDuplicateDialog(this, std::move(existing), QStringLiteral("Barcode"));
  };
  prompts.confirmDeletePhoto = [this]() {
    return confirm(this, {QStringLiteral("Delete photo?"), QStringLiteral("This cannot be undone."),
                          QStringLiteral("Delete"), QStringLiteral("Cancel"), ConfirmStyle::Filled});
  };
  setSharedCoilEntryPrompts(prompts, this, reminder_);
  controller_->setPrompts(std::move(prompts));

  connect(controller_, &CoilEntryController::changed, this, &CoilEntryScreen::render);
  connectCoilEntryRequests(this, controller_, routes::kCoilEntryBarcode);
  connect(controller_, &CoilEntryController::scrollToTopRequested, this, &CoilEntryScreen::scrollToTop);
  connect(controller_, &CoilEntryController::barcodeFocusRequested, this, &CoilEntryScreen::focusBarcode);
  // Putting the reminder away hands the keyboard back to the barcode field, unless the user is
  // already typing in some text field of the screen.
  connect(reminder_, &SilverNitrateReminderPanel::dismissed, this, [this]() {
    if (!isTypingInto(this)) focusBarcode();
  });

  // Hidden before load(), so that a notice raised by the loading itself is not taken down again.
  hideNotice(this);
  controller_->load();
  // Drawn once directly, so the right page shows whether or not load() signalled a change. The
  // focus check after it reads the controller straight away and so counts on the job being known
  // by then.
  render();
  // A new coil starts at its barcode: typed or scanned (a scanner types too)
  // as soon as the screen opens.
  if (controller_->hasJob() && !controller_->isEditMode()) focusWhenFirstShown(this, barcode_);
}

// Adds the sections in the order they are shown and connects them to the controller. The live
// scanner is not made here but in render(), because it comes and goes with the controller's
// scanner; only its holder is prepared.
void CoilEntryScreen::buildForm(QVBoxLayout* column, QWidget* form) {
  scannerHolder_ = new QWidget(form);
  scannerHolder_->setObjectName(QStringLiteral("scannerHolderWidget"));
  auto* holderLayout = new QVBoxLayout(scannerHolder_);
  holderLayout->setContentsMargins(0, 0, 0, 8);
  committed_ = new CommittedBarcodeBox(kScannerHeight, scannerHolder_);
  committed_->hide();
  holderLayout->addWidget(committed_);
  column->addWidget(scannerHolder_);

  auto* barcodeLabel = new QLabel(QStringLiteral("Barcode"), form);
  setTextStyle(barcodeLabel, TextStyle::Label);
  setTextColor(barcodeLabel, colors().onSurfaceVariant);
  barcode_ = new QLineEdit(form);
  barcode_->setObjectName(QStringLiteral("barcodeLineEdit"));
  barcode_->setPlaceholderText(QStringLiteral("Scan above or type and press Enter"));
  barcode_->setMinimumHeight(40);
  barcodeLabel->setBuddy(barcode_);
  // Lets eventFilter() see key presses before the field does, which a read-only field would
  // otherwise ignore without a word.
  barcode_->installEventFilter(this);
  column->addWidget(barcodeLabel);
  column->addWidget(barcode_);
  duplicateNote_ = makeDuplicateNoteLabel(form);
  column->addWidget(duplicateNote_);

  column->addWidget(
      makeEntrySectionHeading(QStringLiteral("Product type *"), QStringLiteral("productTypeHeadingLabel"), form));
  productType_ = new ProductTypeSelector(form);
  // Text of spaces alone counts as missing, since it is trimmed before the test; no value means
  // the text is accepted.
  productType_->setOtherCheck([](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty()) return CoilEntryController::kProductOtherMissing;
    return std::nullopt;
  });
  column->addWidget(productType_);

  damages_ = addCoilEntryDamages(
      column, form, [this]() { runAndForget(controller_->editDamages()); },
      [this](const QString& id) { controller_->removeIssue(id); });

  silverNitrate_ = addCoilEntrySilverNitrate(column, form);

  const CoilEntryPhotos photos = addCoilEntryPhotos(column, form, QStringLiteral("photo_camera"));
  photos_ = photos.grid;
  photosEmpty_ = photos.placeholder;
  addPhoto_ = photos.add;
  photos_->setOnTap([this](int index) { controller_->viewPhoto(index); });
  photos_->setOnLongPress([this](int index) { runAndForget(controller_->deletePhoto(index)); });

  notes_ = addCoilEntryNotes(column, form);
  // Minimum makes the editor's size hint its least height, so the layout may stretch the notes but
  // not squeeze them.
  notes_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

  saveNext_ = bigButton(QStringLiteral("Save & Scan Next"), QStringLiteral("saveAndScanNextButton"),
                        QStringLiteral("qr_code_scanner"), ButtonStyle::Filled, form);
  saveExit_ = bigButton(QStringLiteral("Save & Exit"), QStringLiteral("saveAndExitButton"), QStringLiteral("check"),
                        ButtonStyle::Outlined, form);
  // Stands in for the other two buttons when an existing coil is edited; render() shows either
  // that pair or this one.
  save_ = bigButton(QStringLiteral("Save"), QStringLiteral("saveButton"), QStringLiteral("check"), ButtonStyle::Filled,
                    form);
  // Side by side under the form, in reach at any window height.
  frame_->pinAction(saveNext_);
  frame_->pinAction(saveExit_);
  frame_->pinAction(save_);
  column->addStretch(1);

  // textEdited fires for the user's typing but not for setText(), so the text render() writes into
  // the field does not come back to the controller as an edit.
  connect(barcode_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_->setBarcodeText(text); });
  // The screen owns the scanner's input: a scan caught wherever it was typed
  // (the screen's own text fields and the pages opened from it included)
  // comes here, and waits, in sight, while the barcode is taken by an unsaved
  // coil, a question or a page stands over the screen, or a save runs.
  ScanInput::Hooks scanHooks;
  // All four conditions must hold before a scan is taken. Without the last two, a second scan
  // could start while the one before it is still being committed or the coil is being saved.
  scanHooks.ready = [this]() {
    return !controller_->isLoading() && controller_->canCommitTyped() && !controller_->isCommitting() &&
           !controller_->isSaving();
  };
  scanHooks.commit = [this](const QString& code, bool waited) {
    // Set for every scan that comes through this hook, waited or not; the "Save & Scan Next"
    // handler reads it to recognise a double click.
    keptScanSinceSaveClick_ = true;
    controller_->setBarcodeText(code);
    runAndForget(commitScan(code, waited));
  };
  scanHooks.kept = [this](const QString& code) { showNotice(this, waitingNotice(code)); };
  // An existing coil gets no scan input, so scans_ stays null in edit mode and code outside this
  // block has to check it first.
  if (!controller_->isEditMode()) {
    scans_ = new ScanInput(this, barcode_, std::move(scanHooks));
    connect(scans_, &ScanInput::waitingChanged, this, &CoilEntryScreen::showWaitingScans);
    connect(waiting_, &WaitingScansButton::dropRequested, this, [this](int index) { scans_->dropWaiting(index); });
    // Built when the question is asked, so it names the scans waiting at that moment. With two of
    // them the discard text is followed by a blank line and both quoted codes, joined by a comma,
    // before "are waiting and will not be stored."; with one it reads "is waiting".
    guard_->setTextAtAsking([this]() {
      const QStringList waiting = scans_->waitingScans();
      if (waiting.isEmpty()) return controller_->discardText();
      QStringList quoted;
      for (const QString& code : waiting) quoted << quotedBarcode(code);
      return controller_->discardText() + QStringLiteral("\n\n") + quoted.join(QStringLiteral(", ")) +
             (waiting.size() == 1 ? QStringLiteral(" is waiting and will not be stored.")
                                  : QStringLiteral(" are waiting and will not be stored."));
    });
  }
  // Enter commits only while canCommitTyped() holds, a condition the scan input's ready hook tests
  // as well.
  connect(barcode_, &QLineEdit::returnPressed, this, [this]() {
    if (controller_->canCommitTyped()) runAndForget(controller_->commitBarcode(barcode_->text()));
  });
  connect(productType_, &ProductTypeSelector::productTypeChosen, controller_, &CoilEntryController::chooseProductType);
  connect(productType_->otherLineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { controller_->setProductOtherText(text); });
  connect(silverNitrate_, &SilverNitrateSelector::resultChosen, controller_, &CoilEntryController::chooseSilverNitrate);
  // Unlike textEdited, textChanged also fires when the text is set by code, which is why render()
  // blocks the editor's signals while it writes the notes.
  connect(notes_, &QPlainTextEdit::textChanged, this, [this]() { controller_->setNotesText(notes_->toPlainText()); });
  connect(addPhoto_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->addPhotos()); });
  connect(saveNext_, &QPushButton::clicked, this, [this]() {
    // The second click of a double click that saved the last coil: the scan
    // kept meanwhile became the coil on the form, which nobody has looked at.
    const quint64 press = inputPressCount();
    // The click is dropped only if it is the very next press after the last accepted one, falls
    // within the double-click time, and a scan was committed in between. If the accepted click was
    // press 7, press 8 can be dropped but press 9 goes through, because something else was pressed
    // meanwhile. isValid() lets the first click of all pass.
    if (keptScanSinceSaveClick_ && press == saveNextPress_ + 1 && saveNextClicked_.isValid() &&
        saveNextClicked_.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval())
      return;
    saveNextClicked_.start();
    saveNextPress_ = press;
    // Cleared before the save starts: a waiting scan may be committed in the course of it, and
    // clearing the flag afterwards would wipe out that mark.
    keptScanSinceSaveClick_ = false;
    runAndForget(controller_->saveAndScanNext());
  });
  connect(saveExit_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->saveAndExit()); });
  connect(save_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->save()); });
}

// Safe to repeat with unchanged state, because it runs on every change signal: texts are compared
// before they are written and the scanner panel is rebuilt only for a new generation.
void CoilEntryScreen::render() {
  const CoilEntryController& c = *controller_;
  frame_->actionBar()->setVisible(!c.isLoading() && c.hasJob());
  // While loading, and likewise without a job, the function returns early: the form's widgets keep
  // their old contents and waiting scans are not refreshed.
  if (c.isLoading()) {
    frame_->setTitle(QString());
    pages_->setCurrentIndex(0);
    return;
  }
  if (!c.hasJob()) {
    frame_->setTitle(QString());
    pages_->setCurrentIndex(1);
    return;
  }
  pages_->setCurrentIndex(2);
  frame_->setTitle(c.title());

  // A fresh scanner (after loading or "Save & Scan Next") gets a fresh panel.
  if (c.scanner() && shownScannerGeneration_ != c.scannerGeneration()) {
    // The generation number tells a new scanner from the one already shown, so ordinary changes do
    // not rebuild the panel. The shown number starts at 0, so the first scanner needs a different
    // one to appear.
    delete scanner_;
    scanner_ = new InlineBarcodeScanner(
        c.scanner(), [this](const QString& value) { runAndForget(controller_->commitBarcode(value)); }, kScannerHeight,
        scannerHolder_);
    scannerHolder_->layout()->addWidget(scanner_);
    shownScannerGeneration_ = c.scannerGeneration();
  } else if (!c.scanner() && scanner_) {
    // The pointer must be cleared, as the visibility of the committed box is decided by it just
    // below. The shown generation is kept, so a scanner that comes back needs a new number.
    delete scanner_;
    scanner_ = nullptr;
  }
  // Once the coil exists its barcode takes the scanner's place, of the same
  // height: committing a scan and saving move nothing on the form.
  committed_->setVisible(!scanner_);
  committed_->setBarcode(c.barcodeText());
  // In edit mode the whole holder is hidden, so neither the scanner nor the committed box takes up
  // room.
  scannerHolder_->setVisible(!c.isEditMode());

  // Setting even the same text would move the cursor to the end, which would disturb someone
  // correcting a character in the middle.
  if (barcode_->text() != c.barcodeText()) barcode_->setText(c.barcodeText());
  const bool locked = c.isBarcodeLocked();
  barcode_->setReadOnly(locked);
  // The previous icon is taken off first; otherwise each render would put one more leading icon
  // into the field.
  if (barcodeIcon_) barcode_->removeAction(barcodeIcon_);
  barcodeIcon_ = barcode_->addAction(locked ? Icons::icon(QStringLiteral("check_circle"), QColor(0x4C, 0xAF, 0x50))
                                            : Icons::icon(QStringLiteral("code"), colors().onSurfaceVariant),
                                     QLineEdit::LeadingPosition);
  barcodeIcon_->setObjectName(locked ? QStringLiteral("lockedBarcodeAction") : QStringLiteral("editableBarcodeAction"));
  barcode_->setProperty("locked", locked);
  duplicateNote_->setText(c.duplicateNote());
  duplicateNote_->setVisible(!c.duplicateNote().isEmpty());

  productType_->setProductType(c.productType());
  productType_->setErrorText(c.productTypeError());
  if (productType_->otherLineEdit()->text() != c.productOtherText())
    productType_->otherLineEdit()->setText(c.productOtherText());
  productType_->showOtherError(c.productOtherError());
  damages_->setIssues(c.issues());
  silverNitrate_->setResult(c.silverNitrate());

  photos_->setPhotos(gridPhotosOf(c.photos()));
  photosEmpty_->setText(c.photosPlaceholder());
  addPhoto_->setEnabled(c.canAddPhoto());

  // Equal text is left alone, since setPlainText() resets the cursor and the undo history while
  // the user types.
  if (notes_->toPlainText() != c.notesText()) {
    const QSignalBlocker block(notes_);
    notes_->setPlainText(c.notesText());
  }
  const bool edit = c.isEditMode();
  saveNext_->setVisible(!edit);
  saveExit_->setVisible(!edit);
  save_->setVisible(edit);
  // Disabled during a save, so a further click cannot ask for another one until it has ended.
  for (QPushButton* button : {saveNext_, saveExit_, save_}) button->setEnabled(!c.isSaving());
  // Scans kept meanwhile go on once the form is ready for them.
  if (scans_) scans_->refresh();
  // Called here as well as on waitingChanged, because the subtitle also depends on whether the
  // barcode is locked, and that can change while the list of scans stays the same.
  showWaitingScans();
}

void CoilEntryScreen::showWaitingScans() {
  if (!scans_) return;
  const QStringList waiting = scans_->waitingScans();
  if (waiting_->scans() != waiting) waiting_->setScans(waiting);
  frame_->setSubtitle(waitingScansLine(waiting, controller_->isBarcodeLocked()));
}

// Says what the scan is waiting for, testing the outermost obstacle first: a page over this
// screen, then anything else over it, which counts as a question, then a coil not yet saved. With
// a question open over a locked coil, the notice speaks of the question.
QString CoilEntryScreen::waitingNotice(const QString& code) const {
  const QString quoted = quotedBarcode(code);
  // Without a navigator there is no top route, and the form's own state alone decides the text.
  const Route* top = Navigator::of(this) ? Navigator::of(this)->currentRoute() : nullptr;
  if (top && top->widget() != this && top->isPage())
    return quoted + QStringLiteral(" waits for the coil entry: it becomes a coil when you are back there.");
  if (top && top->widget() != this)
    return quoted + QStringLiteral(" waits: it becomes a coil once the question is answered.");
  if (controller_->isBarcodeLocked())
    return quoted + QStringLiteral(" waits: it becomes the next coil once this one is saved.");
  return quoted + QStringLiteral(" waits: it becomes a coil in a moment.");
}

// Takes the code by value, because the coroutine still needs it after the caller's string may be
// gone.
QCoro::Task<> CoilEntryScreen::commitScan(QString code, bool waited) {
  QPointer<CoilEntryScreen> self(this);
  QCoro::Task<> committing = controller_->commitBarcode(code);
  co_await std::move(committing);
  // The screen may have been closed during the commit, so no member may be touched before this
  // test. A scan that did not wait needs no announcement.
  if (!self || !waited) co_return;
  // A scan that waited is said when it becomes the coil on the form.
  const CoilEntryController& c = *controller_;
  // The commit may have ended without this code becoming the form's coil, so the announcement
  // requires a stored, numbered coil with the same barcode. Outer spaces are ignored on both
  // sides: " A1 " matches "A1".
  if (!c.coilId() || !c.sequenceNum() || c.barcodeText().trimmed() != code.trimmed()) co_return;
  const NoticeArea* notices = NoticeArea::of(this);
  // If the notice about the next coil is still showing, "Saved. " is put in front of the new one,
  // so the news of the save is not lost.
  const bool afterSave =
      notices && notices->currentNotice() && notices->currentNotice()->text == CoilEntryController::kNextCoilNotice;
  showNotice(this, (afterSave ? QStringLiteral("Saved. ") : QString()) + quotedBarcode(code) +
                       QStringLiteral(" is now Coil %1.").arg(*c.sequenceNum()));
}

void CoilEntryScreen::focusBarcode() {
  // The typing goes to the barcode field (a scanner types there too); a save
  // refused for a blank Other text sends it to that text instead.
  QWidget* target = barcode_;
  if (controller_->productOtherError() && productType_->otherLineEdit()->isVisible())
    target = productType_->otherLineEdit();
  // A field on a page that is not showing is not visible, so nothing is focused while the spinner
  // or the not-found page is up.
  if (target->isVisible() && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
}

void CoilEntryScreen::scrollToTop() {
  if (!isVisible()) return;
  animateScrollToTop(scroll_, this);
}

bool CoilEntryScreen::eventFilter(QObject* watched, QEvent* event) {
  // A key typed into the locked barcode of a coil opened for editing is not
  // dropped in silence: the screen says why the barcode stays as it is. (A
  // new coil's screen keeps such typing as the next scan.)
  if (watched == barcode_ && event->type() == QEvent::KeyPress && barcode_->isReadOnly()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Shift+A gives the printable text "A" and counts as typing, while Tab and Backspace give
    // control characters and are passed on. Ctrl+C is a shortcut, so the locked barcode can still
    // be copied.
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (!shortcut && (enter || typed)) {
      const QString reason = controller_->lockedBarcodeReason();
      const NoticeArea* notices = NoticeArea::of(this);
      // One notice for a burst of keys.
      if (!notices || !notices->currentNotice() || notices->currentNotice()->text != reason) showNotice(this, reason);
      // The key stops here, so Enter on the locked field does not go on to returnPressed either.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Reached by presses that no child widget took, such as a click on an empty area, which thereby
// ends typing in a field.
void CoilEntryScreen::mousePressEvent(QMouseEvent* event) {
  clearFocusWithin(this);
  QWidget::mousePressEvent(event);
}

}  // namespace tw::coil
