#include "modules/steel_coil/v2/screens/coil_entry_controller.h"

#include "core/barcodes/live_barcode_scanner.h"
#include "core/logging/crash_logger.h"
#include "core/photos/photo_route_arguments.h"
#include "core/storage/photo_storage_service.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_entry_common_controller.h"
#include "platform/platform_registry.h"

namespace tw::coil {

namespace {

LiveBarcodeScanner* platformScanner(QObject* parent) {
  return new LiveBarcodeScanner(PlatformRegistry::instance().shared<CameraService>(), {}, parent);
}

std::optional<QString> textOrNone(const QString& text) {
  return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

CoilEntryController::CoilEntryController(const QVariant& arguments, CoilRepository& coils, CrashLogger& crashLogger,
                                         ScannerFactory scanners, QObject* parent)
    : QObject(parent),
      coils_(coils),
      crashLogger_(crashLogger),
      scanners_(scanners ? std::move(scanners) : ScannerFactory(platformScanner)) {
  readArguments(arguments);
}

CoilEntryController::CoilEntryController(const QVariant& arguments, QObject* parent)
    : QObject(parent),
      ownedCoils_(std::make_unique<CoilRepository>()),
      coils_(*ownedCoils_),
      crashLogger_(CrashLogger::instance()),
      scanners_(platformScanner) {
  readArguments(arguments);
}

void CoilEntryController::readArguments(const QVariant& arguments) {
  std::optional<CoilEntryArguments> read = coilEntryArgumentsOf(arguments);
  if (!read) return;
  job_ = std::move(read->job);
  editCoilId_ = read->coilId;
}

CoilEntryController::~CoilEntryController() { dropScanner(); }

void CoilEntryController::load() {
  if (loaded_) return;
  loaded_ = true;
  if (!job_) {
    loading_ = false;
    Q_EMIT changed();
    return;
  }
  if (!editCoilId_) {
    startScanner();
    applyStickyProductType();
    loading_ = false;
    Q_EMIT changed();
    return;
  }
  const std::optional<Coil> coil = coils_.getCoilById(*editCoilId_);
  if (coil) {
    photos_ = coils_.listPhotosForCoil(coil->id);
    barcode_ = coil->barcode.value_or(QString());
    productOther_ = coil->productTypeOther.value_or(QString());
    notes_ = coil->notes.value_or(QString());
    const QString trimmed = barcode_.trimmed();
    barcodeWasEmpty_ = trimmed.isEmpty();
    if (!barcodeWasEmpty_) sameBarcode_ = coils_.findCoilsByBarcode(trimmed, coil->id, job_->id);
    coilId_ = coil->id;
    sequenceNum_ = coil->sequenceNum;
    productType_ = coil->productType;
    issues_ = coil->issues;
    silverNitrate_ = coil->silverNitrateTest;
    loadedStatus_ = coil->captureStatus;
  }
  loading_ = false;
  Q_EMIT changed();
}

QString CoilEntryController::title() const {
  if (!job_) return QString();
  return coilEntryTitle(*job_, editCoilId_.has_value(), sequenceNum_.has_value(), sequenceNum_);
}

std::optional<QString> CoilEntryController::productTypeError() const {
  return productTypeMissing_ ? std::optional<QString>(kProductTypeMissing) : std::nullopt;
}

bool CoilEntryController::isBarcodeLocked() const {
  if (!editCoilId_) return coilId_.has_value();
  return !(barcodeWasEmpty_ || loadedStatus_ == CaptureStatus::duplicate || loadedStatus_ == CaptureStatus::failed);
}

QString CoilEntryController::lockedBarcodeReason() const {
  return editCoilId_ ? kBarcodeLockedNotice : kBarcodeSetNotice;
}

QString CoilEntryController::duplicateNote() const {
  if (!editCoilId_ || sameBarcode_.isEmpty()) return QString();
  return coilNamesNote(QStringLiteral("This barcode is also on "), sameBarcode_);
}

QString CoilEntryController::photosPlaceholder() const {
  return coilId_ ? QStringLiteral("No photos yet — tap Add to capture")
                 : QStringLiteral("Commit a barcode first to enable photos");
}

QString CoilEntryController::discardText() const { return coilEntryDiscardText(editCoilId_.has_value()); }

void CoilEntryController::setBarcodeText(const QString& text) { barcode_ = text; }

void CoilEntryController::setProductOtherText(const QString& text) { productOther_ = text; }

void CoilEntryController::setNotesText(const QString& text) {
  if (notes_ == text) return;
  notes_ = text;
  markChanged();
}

void CoilEntryController::chooseProductType(ProductType type) {
  productType_ = type;
  productTypeMissing_ = false;
  if (type != ProductType::other) productOtherError_.reset();
  changed_ = true;
  Q_EMIT changed();
}

void CoilEntryController::chooseSilverNitrate(SilverNitrateResult result) {
  silverNitrate_ = result;
  changed_ = true;
  Q_EMIT changed();
}

void CoilEntryController::removeIssue(const QString& issueId) {
  issues_.removeIf([&](const SelectedIssue& issue) { return issue.id == issueId; });
  changed_ = true;
  Q_EMIT changed();
}

void CoilEntryController::markChanged() {
  if (changed_) return;
  changed_ = true;
  Q_EMIT changed();
}

void CoilEntryController::startScanner() {
  dropScanner();
  scanner_ = scanners_(this);
  ++scannerGeneration_;
}

void CoilEntryController::dropScanner() {
  if (!scanner_) return;
  LiveBarcodeScanner* scanner = scanner_;
  scanner_ = nullptr;
  scanner->release();
  scanner->deleteLater();
}

void CoilEntryController::applyStickyProductType() {
  const QList<std::pair<Coil, int>> coils = coils_.listCoilsForJob(job_->id);
  std::optional<ProductType> seedType;
  std::optional<QString> seedText;
  if (!coils.isEmpty()) {
    // Highest number first: the last coil of the job.
    seedType = coils.front().first.productType;
    seedText = coils.front().first.productTypeOther;
  } else {
    seedType = job_->defaultProductType;
    seedText = job_->defaultProductTypeOther;
  }
  if (!seedType) return;
  productType_ = seedType;
  productOther_ = *seedType == ProductType::other && seedText ? *seedText : QString();
}

void CoilEntryController::fail(const QString& prefix, std::exception_ptr error) {
  Q_EMIT notice(coilEntryFailureNotice(crashLogger_, QStringLiteral("Coil entry"), prefix, error));
}

void CoilEntryController::failWrite(const QString& prefix, std::exception_ptr error) {
  Q_EMIT notice(coilEntryWriteFailureNotice(crashLogger_, QStringLiteral("Coil entry"), prefix, error));
}

QCoro::Task<> CoilEntryController::commitBarcode(QString value) {
  if (editCoilId_ || coilId_ || committing_ || !job_) co_return;
  const QString trimmed = value.trimmed();
  if (trimmed.isEmpty()) co_return;
  QPointer<CoilEntryController> self(this);
  committing_ = true;
  Q_EMIT changed();
  try {
    const std::optional<Coil> existing = coils_.findByBarcodeInJob(trimmed, job_->id);
    if (existing) {
      std::optional<CoilDuplicateChoice> choice;
      if (prompts_.askDuplicate) {
        QCoro::Task<std::optional<CoilDuplicateChoice>> asked = prompts_.askDuplicate(*existing);
        choice = co_await std::move(asked);
      }
      if (!self) co_return;
      if (choice == CoilDuplicateChoice::viewExisting) {
        committing_ = false;
        Q_EMIT openExistingRequested(existing->id);
        co_return;
      }
      if (choice != CoilDuplicateChoice::addAnyway) {
        committing_ = false;
        barcode_.clear();
        Q_EMIT changed();
        Q_EMIT barcodeFocusRequested();
        co_return;
      }
    }
    const Coil coil = coils_.createCoil(job_->id, trimmed);
    coilId_ = coil.id;
    sequenceNum_ = coil.sequenceNum;
    barcode_ = coil.barcode.value_or(trimmed);
    changed_ = true;
    pressGate_.coilStarted();
    dropScanner();
  } catch (...) {
    if (!self) co_return;
    committing_ = false;
    failWrite(QStringLiteral("Could not add coil: "), std::current_exception());
    Q_EMIT changed();
    Q_EMIT barcodeFocusRequested();
    co_return;
  }
  committing_ = false;
  Q_EMIT changed();
}

QCoro::Task<> CoilEntryController::editDamages() {
  QPointer<CoilEntryController> self(this);
  QCoro::Task<bool> picking = pickCoilIssuesInto(this, issues_, prompts_.pickIssues);
  const bool picked = co_await std::move(picking);
  if (!self || !picked) co_return;
  changed_ = true;
  Q_EMIT changed();
}

bool CoilEntryController::checkBeforeSave() {
  if (!coilId_) {
    Q_EMIT notice(kNoCoilNotice);
    return false;
  }
  const bool otherOk = !(productType_ == ProductType::other && productOther_.trimmed().isEmpty());
  productOtherError_ = otherOk ? std::nullopt : std::optional<QString>(kProductOtherMissing);
  if (!productType_) {
    productTypeMissing_ = true;
    Q_EMIT changed();
    return false;
  }
  Q_EMIT changed();
  return otherOk;
}

CaptureStatus CoilEntryController::editSaveStatus() const {
  return coilEditSaveStatus(coils_, barcode_, coilId_, job_, loadedStatus_);
}

void CoilEntryController::store() {
  if (!coilId_ || !job_) return;
  CoilFields fields;
  fields.barcode = textOrNone(barcode_);
  if (editCoilId_) fields.captureStatus = editSaveStatus();
  fields.issues = issues_;
  fields.notes = textOrNone(notes_);
  fields.productType = productType_;
  if (productType_ == ProductType::other) fields.productTypeOther = textOrNone(productOther_);
  fields.silverNitrateTest = silverNitrate_;
  coils_.updateCoilFields(*coilId_, fields);
}

QCoro::Task<> CoilEntryController::save() { return runSave(SaveKind::edit); }
QCoro::Task<> CoilEntryController::saveAndExit() { return runSave(SaveKind::exit); }
QCoro::Task<> CoilEntryController::saveAndScanNext() { return runSave(SaveKind::next); }

QCoro::Task<> CoilEntryController::runSave(SaveKind kind) {
  if (saving_) co_return;
  if (kind == SaveKind::next && !coilId_ && pressGate_.joinsLastSave()) {
    // The same press as the save just made: nothing to refuse.
    Q_EMIT barcodeFocusRequested();
    co_return;
  }
  if (!checkBeforeSave()) {
    Q_EMIT barcodeFocusRequested();
    co_return;
  }
  QPointer<CoilEntryController> self(this);
  saving_ = true;
  Q_EMIT changed();
  try {
    store();
  } catch (...) {
    saving_ = false;
    failWrite(QStringLiteral("Could not save coil: "), std::current_exception());
    Q_EMIT changed();
    co_return;
  }
  if (kind == SaveKind::edit) {
    changed_ = false;
    Q_EMIT closeRequested();
    co_return;
  }
  ++saveCount_;
  if (kind == SaveKind::exit) {
    if (const auto& reminder = prompts_.reminderOnLeaving ? prompts_.reminderOnLeaving : prompts_.reminder) {
      QCoro::Task<> reminded = reminder(saveCount_);
      co_await std::move(reminded);
      if (!self) co_return;
    }
    changed_ = false;
    Q_EMIT closeRequested();
    co_return;
  }
  coilId_.reset();
  sequenceNum_.reset();
  issues_.clear();
  silverNitrate_ = SilverNitrateResult::notTested;
  photos_.clear();
  productTypeMissing_ = false;
  productOtherError_.reset();
  changed_ = false;
  saving_ = false;
  startScanner();
  barcode_.clear();
  productOther_.clear();
  notes_.clear();
  try {
    applyStickyProductType();
  } catch (...) {
    fail(QStringLiteral("Could not read the last coil: "), std::current_exception());
  }
  pressGate_.saved();
  Q_EMIT changed();
  Q_EMIT scrollToTopRequested();
  Q_EMIT barcodeFocusRequested();
  if (prompts_.reminder) {
    QCoro::Task<> reminded = prompts_.reminder(saveCount_);
    co_await std::move(reminded);
    if (!self) co_return;
  }
  Q_EMIT notice(kNextCoilNotice);
}

QCoro::Task<> CoilEntryController::addPhotos() {
  if (!coilId_ || !job_ || !prompts_.capturePhotos) co_return;
  QPointer<CoilEntryController> self(this);
  const long long coilId = *coilId_;
  QStringList paths;
  try {
    QCoro::Task<QStringList> captured = prompts_.capturePhotos(coilPhotoFolder(job_->id, coilId));
    paths = co_await std::move(captured);
  } catch (...) {
    // None of the shots was kept (a full disk).
    if (self) fail(QStringLiteral("Could not add photos: "), std::current_exception());
    co_return;
  }
  if (!self || paths.isEmpty()) co_return;
  for (const QString& path : paths) {
    if (!self) co_return;
    photos_.append(coils_.addPhoto(coilId, path, CoilPhotoType::general));
  }
  changed_ = true;
  Q_EMIT changed();
}

QCoro::Task<> CoilEntryController::deletePhoto(int index) {
  QPointer<CoilEntryController> self(this);
  QCoro::Task<bool> deleting = deleteCoilPhotoAt(this, coils_, photos_, index, prompts_.confirmDeletePhoto);
  const bool deleted = co_await std::move(deleting);
  if (!self || !deleted) co_return;
  changed_ = true;
  Q_EMIT changed();
}

void CoilEntryController::viewPhoto(int index) {
  if (index < 0 || index >= photos_.size()) return;
  const CoilPhotoPages pages = photoPagesOf(photos_);
  Q_EMIT viewPhotosRequested(pages.paths, pages.captions, index);
}

QCoro::Task<> CoilEntryController::discard() {
  QPointer<CoilEntryController> self(this);
  if (!editCoilId_ && coilId_) {
    const long long coilId = *coilId_;
    co_await coils_.deleteCoil(coilId);
    if (!self) co_return;
    coilId_.reset();
  }
  changed_ = false;
  Q_EMIT closeRequested();
}

}  // namespace tw::coil
