#include "modules/steel_coil/v2/screens/coil_entry_screen.h"

#include "core/async/tasks.h"
#include "core/storage/photo_storage_service.h"
#include "core/widgets/photo_viewer.h"
#include "modules/steel_coil/v2/screens/coil_entry_controller.h"
#include "modules/steel_coil/v2/screens/issue_selector_screen.h"
#include "modules/steel_coil/v2/screens/steel_coil_routes.h"
#include "modules/steel_coil/v2/widgets/coil_duplicate_dialog.h"
#include "modules/steel_coil/v2/widgets/coil_entry_style.h"
#include "modules/steel_coil/v2/widgets/damages_section.h"
#include "modules/steel_coil/v2/widgets/inline_barcode_scanner.h"
#include "modules/steel_coil/v2/widgets/product_type_selector.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_reminder.h"
#include "modules/steel_coil/v2/widgets/silver_nitrate_selector.h"
#include "shared/widgets/photos_grid.h"
#include "shared/widgets/progress_circle.h"
#include "shell/confirm_dialog.h"
#include "shell/icons.h"
#include "shell/leave_guard.h"
#include "shell/navigator.h"
#include "shell/notice_area.h"
#include "shell/route.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QAction>
#include <QEasingCurve>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace tw::coil {

namespace {

constexpr std::chrono::milliseconds kShortNotice{2000};

QPushButton* bigButton(const QString& text, const QString& name, const QString& icon, ButtonStyle style,
                       QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setIcon(Icons::icon(icon, style == ButtonStyle::Filled ? colors().onPrimary : colors().primary));
  setButtonStyle(button, style);
  button->setFixedHeight(52);
  return button;
}

}  // namespace

CoilEntryScreen::CoilEntryScreen(const QVariant& arguments, CoilEntryController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller ? controller : new CoilEntryController(arguments)) {
  controller_->setParent(this);
  setObjectName(QStringLiteral("coilEntryScreen"));
  frame_ = ScreenFrame::fill(this, QString());

  pages_ = new QStackedWidget;
  pages_->setObjectName(QStringLiteral("coilEntryStackedWidget"));
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new ProgressCircle(36, loading), 0, Qt::AlignCenter);
  pages_->addWidget(loading);
  notFound_ = new QLabel(QStringLiteral("Job not found"));
  notFound_->setObjectName(QStringLiteral("jobNotFoundLabel"));
  notFound_->setAlignment(Qt::AlignCenter);
  pages_->addWidget(notFound_);
  const ScrollColumn form = makeScrollColumn(QStringLiteral("coilEntry"), {16, 12, 16, 100}, 8);
  scroll_ = form.scroll;
  pages_->addWidget(scroll_);
  frame_->setBody(pages_);
  buildForm(form.layout, form.column);

  guard_ = new LeaveGuard(this, frame_, [this] { return controller_->hasChanges(); },
                          {QStringLiteral("Discard changes?"), controller_->discardText(), QStringLiteral("Discard"),
                           QStringLiteral("Keep editing"), ConfirmStyle::Filled});
  guard_->setOnDiscard([this]() { return controller_->discard(); });

  CoilEntryPrompts prompts;
  prompts.askDuplicate = [this](Coil existing) {
    return showCoilDuplicateDialog(this, std::move(existing), QStringLiteral("Barcode"));
  };
  prompts.confirmDeletePhoto = [this]() {
    return confirm(this, {QStringLiteral("Delete photo?"), QStringLiteral("This cannot be undone."),
                          QStringLiteral("Delete"), QStringLiteral("Cancel"), ConfirmStyle::Filled});
  };
  prompts.reminder = [this](int count) { return maybeShowSilverNitrateReminder(this, count); };
  prompts.capturePhotos = [this](QString folder) {
    return PhotoStorageService::instance().captureMultipleAndSave(this, std::move(folder));
  };
  prompts.pickIssues = [this](QList<SelectedIssue> current) {
    return IssueSelectorScreen::pick(this, std::move(current));
  };
  controller_->setPrompts(std::move(prompts));

  connect(controller_, &CoilEntryController::changed, this, &CoilEntryScreen::render);
  connect(controller_, &CoilEntryController::notice, this,
          [this](const QString& text) { showNotice(this, text, std::nullopt, kShortNotice); });
  connect(controller_, &CoilEntryController::closeRequested, this, [this]() {
    if (Route* route = Route::of(this); route && route->isActive()) route->close();
  });
  connect(controller_, &CoilEntryController::openExistingRequested, this, [this](long long coilId) {
    Navigator* nav = Navigator::of(this);
    if (!nav || !controller_->job()) return;
    const QVariantMap arguments{{QStringLiteral("job"), QVariant::fromValue(*controller_->job())},
                                {QStringLiteral("coilId"), coilId}};
    nav->pushReplacementNamed(routes::kCoilEntryBarcode, arguments);
  });
  connect(controller_, &CoilEntryController::scrollToTopRequested, this, &CoilEntryScreen::scrollToTop);
  connect(controller_, &CoilEntryController::viewPhotosRequested, this,
          [this](const QStringList& paths, const QList<std::optional<QString>>& captions, int index) {
            showPhotoViewer(this, paths, captions, index);
          });

  hideNotice(this);
  controller_->load();
  render();
}

void CoilEntryScreen::buildForm(QVBoxLayout* column, QWidget* form) {
  scannerHolder_ = new QWidget(form);
  scannerHolder_->setObjectName(QStringLiteral("scannerHolderWidget"));
  auto* holderLayout = new QVBoxLayout(scannerHolder_);
  holderLayout->setContentsMargins(0, 0, 0, 8);
  column->addWidget(scannerHolder_);

  auto* barcodeLabel = new QLabel(QStringLiteral("Barcode"), form);
  setTextStyle(barcodeLabel, TextStyle::Label);
  setTextColor(barcodeLabel, colors().onSurfaceVariant);
  barcode_ = new QLineEdit(form);
  barcode_->setObjectName(QStringLiteral("barcodeLineEdit"));
  barcode_->setPlaceholderText(QStringLiteral("Scan above or type and press Enter"));
  barcode_->setMinimumHeight(40);
  barcodeLabel->setBuddy(barcode_);
  column->addWidget(barcodeLabel);
  column->addWidget(barcode_);
  duplicateNote_ = new QLabel(form);
  duplicateNote_->setObjectName(QStringLiteral("duplicateNoteLabel"));
  duplicateNote_->setTextFormat(Qt::PlainText);
  duplicateNote_->setWordWrap(true);
  setTextStyle(duplicateNote_, TextStyle::Small);
  setTextColor(duplicateNote_, tertiaryColor());
  column->addWidget(duplicateNote_);

  column->addWidget(
      makeEntrySectionHeading(QStringLiteral("Product type *"), QStringLiteral("productTypeHeadingLabel"), form));
  productType_ = new ProductTypeSelector(form);
  productType_->setOtherCheck([](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty()) return CoilEntryController::kProductOtherMissing;
    return std::nullopt;
  });
  column->addWidget(productType_);

  column->addWidget(makeEntrySectionHeading(QStringLiteral("Damages"), QStringLiteral("damagesHeadingLabel"), form));
  damages_ = new DamagesSection(form);
  damages_->setOnEdit([this]() { runAndForget(controller_->editDamages()); });
  damages_->setOnRemove([this](const QString& id) { controller_->removeIssue(id); });
  column->addWidget(damages_);

  column->addWidget(makeEntrySectionHeading(QStringLiteral("Silver Nitrate Test"),
                                            QStringLiteral("silverNitrateHeadingLabel"), form));
  silverNitrate_ = new SilverNitrateSelector(form);
  column->addWidget(silverNitrate_);

  column->addWidget(makeEntrySectionHeading(QStringLiteral("Photos"), QStringLiteral("photosHeadingLabel"), form));
  photos_ = new PhotosGrid(form);
  photos_->setObjectName(QStringLiteral("coilPhotosGrid"));
  photos_->setShrinkWrap(true);
  photosEmpty_ = new QLabel;
  photosEmpty_->setObjectName(QStringLiteral("photosPlaceholderLabel"));
  QFont italic = photosEmpty_->font();
  italic.setItalic(true);
  photosEmpty_->setFont(italic);
  setTextColor(photosEmpty_, colors().onSurfaceVariant);
  photos_->setEmptyWidget(photosEmpty_);
  photos_->setOnTap([this](int index) { controller_->viewPhoto(index); });
  photos_->setOnLongPress([this](int index) { runAndForget(controller_->deletePhoto(index)); });
  column->addWidget(photos_);
  addPhoto_ = new QPushButton(QStringLiteral("Add Photo"), form);
  addPhoto_->setObjectName(QStringLiteral("addPhotoButton"));
  addPhoto_->setIcon(Icons::icon(QStringLiteral("photo_camera"), colors().primary));
  setButtonStyle(addPhoto_, ButtonStyle::Outlined);
  addPhoto_->setFixedHeight(44);
  column->addWidget(addPhoto_);

  column->addWidget(makeEntrySectionHeading(QStringLiteral("Notes"), QStringLiteral("notesHeadingLabel"), form));
  notes_ = new QPlainTextEdit(form);
  notes_->setObjectName(QStringLiteral("notesPlainTextEdit"));
  notes_->setPlaceholderText(QStringLiteral("Add inspection notes…"));
  notes_->setTabChangesFocus(true);
  notes_->setMinimumHeight(notes_->fontMetrics().lineSpacing() * 3 + 24);
  notes_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  column->addWidget(notes_);
  column->addSpacing(16);

  saveNext_ = bigButton(QStringLiteral("Save & Scan Next"), QStringLiteral("saveAndScanNextButton"),
                        QStringLiteral("qr_code_scanner"), ButtonStyle::Filled, form);
  saveExit_ = bigButton(QStringLiteral("Save & Exit"), QStringLiteral("saveAndExitButton"), QStringLiteral("check"),
                        ButtonStyle::Outlined, form);
  save_ = bigButton(QStringLiteral("Save"), QStringLiteral("saveButton"), QStringLiteral("check"), ButtonStyle::Filled,
                    form);
  column->addWidget(saveNext_);
  column->addWidget(saveExit_);
  column->addWidget(save_);
  column->addStretch(1);

  connect(barcode_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_->setBarcodeText(text); });
  connect(barcode_, &QLineEdit::returnPressed, this, [this]() {
    if (controller_->canCommitTyped()) runAndForget(controller_->commitBarcode(barcode_->text()));
  });
  connect(productType_, &ProductTypeSelector::productTypeChosen, controller_, &CoilEntryController::chooseProductType);
  connect(productType_->otherLineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { controller_->setProductOtherText(text); });
  connect(silverNitrate_, &SilverNitrateSelector::resultChosen, controller_, &CoilEntryController::chooseSilverNitrate);
  connect(notes_, &QPlainTextEdit::textChanged, this, [this]() { controller_->setNotesText(notes_->toPlainText()); });
  connect(addPhoto_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->addPhotos()); });
  connect(saveNext_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->saveAndScanNext()); });
  connect(saveExit_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->saveAndExit()); });
  connect(save_, &QPushButton::clicked, this, [this]() { runAndForget(controller_->save()); });
}

void CoilEntryScreen::render() {
  const CoilEntryController& c = *controller_;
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
    delete scanner_;
    scanner_ = new InlineBarcodeScanner(
        c.scanner(), [this](const QString& value) { runAndForget(controller_->commitBarcode(value)); }, 220,
        scannerHolder_);
    scannerHolder_->layout()->addWidget(scanner_);
    shownScannerGeneration_ = c.scannerGeneration();
  } else if (!c.scanner() && scanner_) {
    delete scanner_;
    scanner_ = nullptr;
  }
  scannerHolder_->setVisible(scanner_ != nullptr);

  if (barcode_->text() != c.barcodeText()) barcode_->setText(c.barcodeText());
  const bool locked = c.isBarcodeLocked();
  barcode_->setReadOnly(locked);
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

  QList<GridPhoto> grid;
  for (const CoilPhoto& photo : c.photos()) grid.append({photo.filepath, photo.id});
  photos_->setPhotos(grid);
  photosEmpty_->setText(c.photosPlaceholder());
  addPhoto_->setEnabled(c.canAddPhoto());

  if (notes_->toPlainText() != c.notesText()) {
    const QSignalBlocker block(notes_);
    notes_->setPlainText(c.notesText());
  }
  const bool edit = c.isEditMode();
  saveNext_->setVisible(!edit);
  saveExit_->setVisible(!edit);
  save_->setVisible(edit);
  for (QPushButton* button : {saveNext_, saveExit_, save_}) button->setEnabled(!c.isSaving());
}

void CoilEntryScreen::scrollToTop() {
  if (!isVisible()) return;
  auto* animation = new QPropertyAnimation(scroll_->verticalScrollBar(), "value", this);
  animation->setDuration(300);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setEndValue(0);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CoilEntryScreen::mousePressEvent(QMouseEvent* event) {
  if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}

}  // namespace tw::coil
