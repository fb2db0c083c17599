/*
 * Takes one steel coil from label photo to saved row for a form that displays this state and
 * redraws on its signals. A capture creates the row if none exists, stores the photo and sends it
 * to the reader, whose result fills the text map and product type. Photos are written to the
 * repository at once, while the form's fields reach the row only through a save. The three saves
 * share one routine that validates, asks about duplicates, persists, then closes or resets for the
 * next coil. load() must run first, because it sets the job that captures and saves depend on.
 */
#include "modules/steel_coil/v2/screens/data_mode_entry_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/photos/photo_route_arguments.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/log.h"
#include "core/utils/number_text.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/steel_coil/v2/ocr/cloud_ocr_client.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/repository/job_repository.h"
#include "modules/steel_coil/v2/screens/coil_entry_common_controller.h"
#include "modules/steel_coil/v2/utils/product_type_matcher.h"
#include "shared/input/typed_number.h"

#include <QFile>
#include <QPointer>

#include <cmath>

namespace tw::coil {

namespace {

const QString kDataEntryTag = QStringLiteral("[DATA-ENTRY]");
const QString kOcrTag = QStringLiteral("[OCR]");

QString idText(const std::optional<long long>& id) { return id ? QString::number(*id) : QStringLiteral("null"); }

// The path is taken by value so that it lives in the coroutine's own frame while the reading is
// awaited.
QCoro::Task<OcrResult> sharedReader(QString imagePath) {
  QCoro::Task<OcrResult> reading = CloudOcrClient::instance().extract(std::move(imagePath));
  co_return co_await std::move(reading);
}

}  // namespace

// An empty reader falls back to sharedReader, so reader_ can be called without a check.
DataModeEntryController::DataModeEntryController(const QVariant& arguments, JobRepository& jobs, CoilRepository& coils,
                                                 PhotoStorageService& storage, CrashLogger& crashLogger,
                                                 LabelReader reader, QObject* parent)
    : QObject(parent),
      jobs_(jobs),
      coils_(coils),
      storage_(storage),
      crashLogger_(crashLogger),
      reader_(reader ? std::move(reader) : LabelReader(sharedReader)) {
  readArguments(arguments);
}

// The owned repositories are declared before the references in the class, so they exist by the
// time jobs_ and coils_ bind to them. ownedParticulars_ comes first because the job repository is
// built on it, and it is destroyed after that repository for the same reason.
DataModeEntryController::DataModeEntryController(const QVariant& arguments, QObject* parent)
    : QObject(parent),
      ownedParticulars_(std::make_unique<VesselDetailsRepository>()),
      ownedJobs_(std::make_unique<JobRepository>(AppDatabase::instance(), JobIdentity::shared(), *ownedParticulars_)),
      ownedCoils_(std::make_unique<CoilRepository>()),
      jobs_(*ownedJobs_),
      coils_(*ownedCoils_),
      storage_(PhotoStorageService::instance()),
      crashLogger_(CrashLogger::instance()),
      reader_(sharedReader) {
  readArguments(arguments);
}

// Defined here because the header only forward-declares the repositories, and unique_ptr needs
// their full types to delete them.
DataModeEntryController::~DataModeEntryController() = default;

// A bare Job leaves coilId_ empty, which is what create mode means; the other form may carry a
// coil id and so select edit mode. Arguments that fit neither leave argumentJob_ empty, and load()
// then finishes without a job.
void DataModeEntryController::readArguments(const QVariant& arguments) {
  if (arguments.metaType() == QMetaType::fromType<Job>()) {
    argumentJob_ = arguments.value<Job>();
    return;
  }
  std::optional<CoilEntryArguments> read = coilEntryArgumentsOf(arguments);
  if (!read) return;
  argumentJob_ = std::move(read->job);
  coilId_ = read->coilId;
}

void DataModeEntryController::load() {
  // A second run would overwrite what has been typed since the first with the stored values.
  if (loaded_) return;
  loaded_ = true;
  if (!argumentJob_) {
    loading_ = false;
    Q_EMIT changed();
    return;
  }
  Job job = *argumentJob_;
  try {
    // The stored job wins over the one passed in, which may be out of date. If the row is gone or
    // the read throws, the passed copy is used, so the form still opens.
    if (std::optional<Job> reread = jobs_.getJobById(job.id)) job = *reread;
  } catch (...) {
    logLine(kDataEntryTag,
            QStringLiteral("getJobById failed, using route arg: ") + describeException(std::current_exception()));
  }
  job_ = job;
  // A new coil has no row yet: only the job's default product is filled in, and the row waits for
  // the first label photo.
  if (!coilId_) {
    applyJobDefaultSeed();
    loading_ = false;
    Q_EMIT textsReplaced();
    Q_EMIT changed();
    return;
  }
  const std::optional<Coil> coil = coils_.getCoilById(*coilId_);
  if (coil) {
    const QList<CoilPhoto> photos = coils_.listPhotosForCoil(coil->id);
    texts_[Field::coilId] = coil->barcode.value_or(QString());
    texts_[Field::netMass] = formatMass(coil->netMassKg);
    texts_[Field::grossMass] = formatMass(coil->grossMassKg);
    texts_[Field::manufacturer] = coil->manufacturer.value_or(QString());
    texts_[Field::specification] = coil->specification.value_or(QString());
    texts_[Field::size] = coil->sizeMm.value_or(QString());
    texts_[Field::coating] = coil->coatingCode.value_or(QString());
    texts_[Field::heatNumber] = coil->heatNumber.value_or(QString());
    texts_[Field::productOther] = coil->productTypeOther.value_or(QString());
    texts_[Field::notes] = coil->notes.value_or(QString());
    // The first label photo found becomes the label; later ones of that type are put in neither
    // place. Photos of other types go to the additional list in the order they were returned.
    for (const CoilPhoto& photo : photos) {
      if (photo.photoType == CoilPhotoType::label && !labelPhoto_)
        labelPhoto_ = photo;
      else if (photo.photoType != CoilPhotoType::label)
        additionalPhotos_.append(photo);
    }
    const QString trimmed = texts_[Field::coilId].trimmed();
    // A blank ID is not looked up, since coils without an ID are not duplicates of each other. The
    // list is filled here only and does not follow later typing; a save makes its own check.
    if (!trimmed.isEmpty()) duplicates_ = coils_.findCoilsByBarcode(trimmed, coil->id, job_->id);
    // From here on an existing coil is handled like one started by a capture: photos and saves go
    // to pendingCoilId_ in both modes. coilId_ remains the mark of edit mode.
    pendingCoilId_ = coil->id;
    sequenceNum_ = coil->sequenceNum;
    productType_ = coil->productType;
    issues_ = coil->issues;
    silverNitrate_ = coil->silverNitrateTest;
    captureStatus_ = coil->captureStatus;
  }
  loading_ = false;
  Q_EMIT textsReplaced();
  Q_EMIT changed();
}

// Without a job default the current product type stays as it is. With one, the Other text is
// replaced too: a default of "other" brings the job's own wording, and a different default clears
// the text so that no old wording is left behind it.
void DataModeEntryController::applyJobDefaultSeed() {
  if (!job_ || !job_->defaultProductType) return;
  productType_ = job_->defaultProductType;
  texts_[Field::productOther] =
      *productType_ == ProductType::other ? job_->defaultProductTypeOther.value_or(QString()) : QString();
}

QString DataModeEntryController::title() const {
  if (!job_) return QString();
  return coilEntryTitle(*job_, !isCreateMode(), pendingCoilId_.has_value(), sequenceNum_);
}

void DataModeEntryController::setText(Field field, const QString& text) {
  // A field that reports back the text it was just given must not mark the form changed. A field
  // with no entry yet reads as empty, so setting it to "" also stops here.
  if (texts_.value(field) == text) return;
  texts_[field] = text;
  if (field != Field::productOther) markDirty();
}

bool DataModeEntryController::canRerun() const {
  return !extracting_ && !capturingLabel_ && !(job_ && job_->offlineMode);
}

QString DataModeEntryController::rerunToolTip() const {
  return job_ && job_->offlineMode ? QStringLiteral("Go online to re-run OCR") : QString();
}

QString DataModeEntryController::photosPlaceholder() const {
  return labelPhoto_ ? QStringLiteral("No photos yet — tap Add to capture")
                     : QStringLiteral("Capture the label first to enable photos");
}

QString DataModeEntryController::discardText() const { return coilEntryDiscardText(!isCreateMode()); }

// The Other text is required only while the product type is "other", and spaces alone count as
// missing. Fields without a rule pass, so callers may ask about any field.
std::optional<QString> DataModeEntryController::fieldError(Field field) const {
  switch (field) {
    case Field::netMass:
    case Field::grossMass: return validateMass(text(field));
    case Field::productOther:
      if (productType_ == ProductType::other && text(field).trimmed().isEmpty()) return kOtherMissing;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Signals only on the first change, so typing does not trigger a redraw for each letter. The
// choose methods signal each time because the selection itself has to be redrawn.
void DataModeEntryController::markDirty() {
  if (dirty_) return;
  dirty_ = true;
  Q_EMIT changed();
}

void DataModeEntryController::chooseProductType(ProductType type) {
  productType_ = type;
  dirty_ = true;
  Q_EMIT changed();
}

void DataModeEntryController::chooseSilverNitrate(SilverNitrateResult result) {
  silverNitrate_ = result;
  dirty_ = true;
  Q_EMIT changed();
}

void DataModeEntryController::removeIssue(const QString& issueId) {
  issues_.removeIf([&](const SelectedIssue& issue) { return issue.id == issueId; });
  dirty_ = true;
  Q_EMIT changed();
}

void DataModeEntryController::hideBanner() {
  if (!banner_) return;
  banner_.reset();
  Q_EMIT changed();
}

// Only reports the error. The caller clears its own busy flags and emits changed().
void DataModeEntryController::fail(const QString& prefix, std::exception_ptr error) {
  Q_EMIT notice(coilEntryFailureNotice(crashLogger_, QStringLiteral("Data-mode coil entry"), prefix, error));
}

void DataModeEntryController::failWrite(const QString& prefix, std::exception_ptr error) {
  Q_EMIT notice(coilEntryWriteFailureNotice(crashLogger_, QStringLiteral("Data-mode coil entry"), prefix, error));
}

// Reads job_ without a check, so callers make sure there is a job first.
QString DataModeEntryController::coilFolder(long long coilId) const { return coilPhotoFolder(job_->id, coilId); }

QCoro::Task<> DataModeEntryController::captureOrRecaptureLabel() {
  if (capturingLabel_ || !job_ || !prompts_.captureLabel) co_return;
  QPointer<DataModeEntryController> self(this);
  // Set before the first wait so that a second press returns at the top. Each way out below that
  // still has a controller must clear it, or the label could not be captured again.
  capturingLabel_ = true;
  Q_EMIT changed();
  // Remembers whether this call made the row. Only such a row may be deleted when the image is
  // lost; one from an earlier capture already holds the surveyor's work.
  std::optional<long long> createdHere;
  try {
    QCoro::Task<std::optional<QString>> shot = prompts_.captureLabel();
    const std::optional<QString> image = co_await std::move(shot);
    if (!self) co_return;
    if (!image) {
      capturingLabel_ = false;
      Q_EMIT changed();
      Q_EMIT coilIdFocusRequested();
      co_return;
    }
    // The row has to come before the copy, because the photo folder is named from the coil's id. A
    // recapture finds the id set and keeps using the same row.
    if (!pendingCoilId_) {
      const Coil coil = coils_.createCoil(job_->id);
      createdHere = coil.id;
      pendingCoilId_ = coil.id;
      sequenceNum_ = coil.sequenceNum;
    }
    const long long coilId = *pendingCoilId_;
    QCoro::Task<std::optional<QString>> copying = storage_.copyFile(*image, coilFolder(coilId));
    const std::optional<QString> stored = co_await std::move(copying);
    if (!self) co_return;
    QFile::remove(*image);  // the camera's temporary shot; the stored copy is read from now on
    if (!stored) {
      // The image vanished: a row made for it alone would be a coil nobody can see or discard.
      if (createdHere) {
        co_await coils_.deleteCoil(*createdHere);
        if (!self) co_return;
        pendingCoilId_.reset();
        sequenceNum_.reset();
      }
      capturingLabel_ = false;
      Q_EMIT changed();
      co_return;
    }
    // The new label is recorded before the old one is deleted. If recording it throws, the
    // previous label is still in place.
    const CoilPhoto photo = coils_.addPhoto(coilId, *stored, CoilPhotoType::label);
    if (labelPhoto_) {
      const CoilPhoto previous = *labelPhoto_;
      co_await coils_.deletePhoto(previous);
      if (!self) co_return;
    }
    labelPhoto_ = photo;
    // Tells the press gate that work on a new coil has begun; its counterpart is saved() in
    // runSave.
    pressGate_.coilStarted();
    dirty_ = true;
    // Signalled before the reading starts so that the new photo shows during the wait.
    // capturingLabel_ stays set until the reading has ended.
    Q_EMIT changed();
    co_await runOcrExtraction(storage_.absolutePath(*stored));
    if (!self) co_return;
  } catch (...) {
    if (!self) co_return;
    capturingLabel_ = false;
    extracting_ = false;
    fail(QStringLiteral("Could not capture label: "), std::current_exception());
    Q_EMIT changed();
    Q_EMIT coilIdFocusRequested();
    co_return;
  }
  capturingLabel_ = false;
  Q_EMIT changed();
  Q_EMIT coilIdFocusRequested();
}

QCoro::Task<> DataModeEntryController::runOcrExtraction(QString imagePath) {
  if (extracting_) co_return;
  // An offline job sends nothing to the reader. The coil is marked pending instead, and the texts
  // already in the form stay untouched.
  if (job_->offlineMode) {
    logLine(kOcrTag, QStringLiteral("Offline mode: skipping extraction for coil ") + idText(pendingCoilId_));
    captureStatus_ = CaptureStatus::pending;
    dirty_ = true;
    Q_EMIT changed();
    co_return;
  }
  QPointer<DataModeEntryController> self(this);
  logLine(kOcrTag, QStringLiteral("Starting extraction for coil ") + idText(pendingCoilId_));
  banner_.reset();
  extracting_ = true;
  Q_EMIT changed();
  OcrResult result;
  try {
    QCoro::Task<OcrResult> reading = reader_(std::move(imagePath));
    result = co_await std::move(reading);
  } catch (...) {
    if (self) extracting_ = false;
    throw;
  }
  if (!self) co_return;
  extracting_ = false;
  applyOcrResult(result);
  Q_EMIT changed();
}

void DataModeEntryController::applyOcrResult(const OcrResult& result) {
  logLine(kOcrTag, QStringLiteral("Applying result: status=") + result.status.codeText());
  // A success or partial reading replaces all the label fields, including those it could not read,
  // so values from two readings are not mixed. For example, a partial result with only a coil ID
  // leaves both masses empty. Notes, damages and the silver nitrate result are kept.
  if (result.status == CaptureStatus::success || result.status == CaptureStatus::partial) {
    texts_[Field::coilId] = result.coilId.value_or(QString());
    texts_[Field::netMass] = formatMass(result.netMassKg);
    texts_[Field::grossMass] = formatMass(result.grossMassKg);
    texts_[Field::manufacturer] = result.manufacturer.value_or(QString());
    texts_[Field::specification] = result.specification.value_or(QString());
    texts_[Field::size] = result.sizeMm.value_or(QString());
    texts_[Field::coating] = result.coatingCode.value_or(QString());
    texts_[Field::heatNumber] = result.heatNumber.value_or(QString());
    const auto [type, otherText] = matchProductType(result.productType);
    // The reading's product also replaces the job default that was filled in earlier.
    productType_ = type;
    texts_[Field::productOther] = type == ProductType::other ? otherText.value_or(QString()) : QString();
    captureStatus_ = result.status;
    dirty_ = true;
    Q_EMIT textsReplaced();
    return;
  }
  // Any status other than success, partial or failed changes nothing in the form.
  if (result.status == CaptureStatus::failed) {
    logLine(kOcrTag, QStringLiteral("Setting _captureStatus to failed (was %1); detail=%2")
                         .arg(captureStatus_.codeText(), result.detail.value_or(QStringLiteral("null"))));
    applyJobDefaultSeed();
    captureStatus_ = CaptureStatus::failed;
    dirty_ = true;
    // The reader's own message is preferred; a missing or empty one gives the general text, so the
    // banner does not start with a blank.
    const QString message =
        result.message && !result.message->isEmpty() ? *result.message : QStringLiteral("OCR failed. Try rescanning.");
    banner_ = message + QStringLiteral(" Fields left empty — enter manually or save and rescan later.");
    Q_EMIT textsReplaced();
  }
}

QCoro::Task<> DataModeEntryController::rerunOcr() {
  if (isCreateMode() || extracting_ || !prompts_.confirmRerun) co_return;
  QPointer<DataModeEntryController> self(this);
  QCoro::Task<bool> asked = prompts_.confirmRerun();
  const bool rerun = co_await std::move(asked);
  if (!self || !rerun) co_return;
  // Looked up after the question has been answered, so the label in place at that moment is the
  // one read.
  if (!labelPhoto_) {
    Q_EMIT notice(QStringLiteral("Label photo not found"));
    co_return;
  }
  const QString path = storage_.absolutePath(labelPhoto_->filepath);
  // The photo record can outlive its file. Checking here gives the surveyor a clear reason instead
  // of a reading error.
  if (!QFile::exists(path)) {
    Q_EMIT notice(QStringLiteral("Label photo not found on disc"));
    co_return;
  }
  // This path has no capture flag to clear, and runOcrExtraction has already reset extracting_
  // before passing the error on.
  try {
    co_await runOcrExtraction(path);
  } catch (...) {
    if (!self) co_return;
    fail(QStringLiteral("Could not read label: "), std::current_exception());
    Q_EMIT changed();
  }
}

QCoro::Task<> DataModeEntryController::editDamages() {
  QPointer<DataModeEntryController> self(this);
  // The helper is given issues_ itself, so this method only has to mark the form changed when it
  // reports true.
  QCoro::Task<bool> picking = pickCoilIssuesInto(this, issues_, prompts_.pickIssues);
  const bool picked = co_await std::move(picking);
  if (!self || !picked) co_return;
  dirty_ = true;
  Q_EMIT changed();
}

// Returns true only when the save may go on. The checks run from cheapest to the one that needs an
// answer: label photo, field rules, then a coil in the same job with the same ID.
QCoro::Task<bool> DataModeEntryController::validateAndCheckDuplicate() {
  if (!labelPhoto_) {
    Q_EMIT notice(kNoLabelNotice);
    co_return false;
  }
  // Emitted before the checks below so that every field can show its message, not just the first
  // one that fails.
  Q_EMIT formValidated();
  for (Field field : {Field::netMass, Field::grossMass, Field::productOther})
    if (fieldError(field)) co_return false;
  const QString coilId = text(Field::coilId).trimmed();
  // A coil may be saved without an ID, and there is then nothing to compare.
  if (!job_ || coilId.isEmpty()) co_return true;
  // The coil being saved already has a row in this job, so its id is handed to the search along
  // with the ID text.
  const std::optional<Coil> found = coils_.findByBarcodeInJob(coilId, job_->id, pendingCoilId_);
  if (!found) co_return true;
  // With no way to ask, the save is refused rather than storing a duplicate unasked. Closing the
  // question without a choice refuses it as well; only "add anyway" lets it through.
  if (!prompts_.askDuplicate) co_return false;
  QPointer<DataModeEntryController> self(this);
  QCoro::Task<std::optional<CoilDuplicateChoice>> asked = prompts_.askDuplicate(*found);
  const std::optional<CoilDuplicateChoice> choice = co_await std::move(asked);
  if (!self) co_return false;
  if (choice == CoilDuplicateChoice::addAnyway) co_return true;
  if (choice == CoilDuplicateChoice::viewExisting) Q_EMIT openExistingRequested(found->id);
  co_return false;
}

CaptureStatus DataModeEntryController::resolveSaveCaptureStatus() const {
  return coilEditSaveStatus(coils_, text(Field::coilId), pendingCoilId_, job_, captureStatus_);
}

void DataModeEntryController::persistPending() {
  if (!pendingCoilId_ || !job_) return;
  // In create mode the status set by the last reading is stored as it stands. An edit works it out
  // again from the current ID, the row and the job.
  const CaptureStatus status = isCreateMode() ? captureStatus_ : resolveSaveCaptureStatus();
  logLine(kOcrTag, QStringLiteral("Persisting with captureStatus=") + status.codeText());
  CoilFields fields;
  fields.barcode = text(Field::coilId);
  fields.captureStatus = status;
  fields.issues = issues_;
  fields.notes = text(Field::notes);
  fields.productType = productType_;
  fields.productTypeOther = text(Field::productOther);
  fields.silverNitrateTest = silverNitrate_;
  // Text that is not a number parses to none, the same as a blank field. The checks before a save
  // have refused such text: "12,5" would otherwise be stored as no mass at all.
  fields.netMassKg = parseMass(text(Field::netMass));
  fields.grossMassKg = parseMass(text(Field::grossMass));
  fields.manufacturer = text(Field::manufacturer);
  fields.specification = text(Field::specification);
  fields.sizeMm = text(Field::size);
  fields.coatingCode = text(Field::coating);
  fields.heatNumber = text(Field::heatNumber);
  coils_.updateCoilFields(*pendingCoilId_, fields);
}

QCoro::Task<> DataModeEntryController::saveAndScanNext() { return runSave(SaveKind::next); }
QCoro::Task<> DataModeEntryController::saveAndExit() { return runSave(SaveKind::exit); }
QCoro::Task<> DataModeEntryController::saveEdit() { return runSave(SaveKind::edit); }

// Shared path of the three save buttons. All validate and persist alike; an edit then closes, an
// exit shows the reminder and closes, and a next clears the form and stays open.
QCoro::Task<> DataModeEntryController::runSave(SaveKind kind) {
  if (saving_) co_return;
  // After a save the form has no label, so a repeated press would be answered with the notice to
  // capture one first. The gate recognises that press and it ends quietly.
  if (kind == SaveKind::next && !labelPhoto_ && pressGate_.joinsLastSave()) {
    // The same press as the save just made: nothing to refuse.
    Q_EMIT coilIdFocusRequested();
    co_return;
  }
  QPointer<DataModeEntryController> self(this);
  QCoro::Task<bool> checked = validateAndCheckDuplicate();
  const bool go = co_await std::move(checked);
  // saving_ is checked again because it is not yet set during the duplicate question. Two presses
  // could both wait there, and only the first to return may write.
  if (!self || saving_) co_return;
  if (!go) {
    Q_EMIT coilIdFocusRequested();
    co_return;
  }
  saving_ = true;
  Q_EMIT changed();
  try {
    // A failed write leaves the texts, photos and row id in place, so the surveyor can press save
    // again.
    persistPending();
  } catch (...) {
    saving_ = false;
    failWrite(QStringLiteral("Could not save coil: "), std::current_exception());
    Q_EMIT changed();
    co_return;
  }
  if (kind == SaveKind::edit) {
    // saving_ stays set on the closing paths, so another press while the screen closes does
    // nothing.
    dirty_ = false;
    Q_EMIT closeRequested();
    co_return;
  }
  // Counts next and exit saves but not edits. Two coils saved with next and a third with exit give
  // the reminder the count 3.
  ++sessionSaveCount_;
  if (kind == SaveKind::exit) {
    // The exit waits for the reminder before asking to close, since closing first would end this
    // step. With neither prompt installed it closes at once.
    if (const auto& reminder = prompts_.reminderOnLeaving ? prompts_.reminderOnLeaving : prompts_.reminder) {
      QCoro::Task<> reminded = reminder(sessionSaveCount_);
      co_await std::move(reminded);
      if (!self) co_return;
    }
    dirty_ = false;
    Q_EMIT closeRequested();
    co_return;
  }
  // The order matters: the reset clears the product type and texts, so the job default has to be
  // filled in after it.
  resetFormForNext();
  applyJobDefaultSeed();
  pressGate_.saved();
  Q_EMIT textsReplaced();
  Q_EMIT changed();
  Q_EMIT scrollToTopRequested();
  Q_EMIT coilIdFocusRequested();
  // The form is already cleared and focused while the reminder shows, so the next coil can be
  // started during this wait. The "ready" notice follows once the reminder is done.
  if (prompts_.reminder) {
    QCoro::Task<> reminded = prompts_.reminder(sessionSaveCount_);
    co_await std::move(reminded);
    if (!self) co_return;
  }
  Q_EMIT notice(kNextCoilNotice);
}

// Forgetting the row id is the vital part: with it left in place, the next label and save would
// overwrite the coil just stored. The job and the session's save count are kept.
void DataModeEntryController::resetFormForNext() {
  pendingCoilId_.reset();
  sequenceNum_.reset();
  labelPhoto_.reset();
  productType_.reset();
  additionalPhotos_.clear();
  issues_.clear();
  silverNitrate_ = SilverNitrateResult::notTested;
  captureStatus_ = CaptureStatus::manual;
  dirty_ = false;
  // Ends the save that led here; the form accepts the next one from now on.
  saving_ = false;
  texts_.clear();
  // The failed reading's banner belongs to the coil that was read.
  banner_.reset();
}

QCoro::Task<> DataModeEntryController::addAdditionalPhoto() {
  if (!pendingCoilId_ || !job_ || !prompts_.capturePhotos) co_return;
  QPointer<DataModeEntryController> self(this);
  // Taken before the wait so that the folder the shots go into and the row they are recorded on
  // belong to the same coil.
  const long long coilId = *pendingCoilId_;
  QStringList paths;
  try {
    QCoro::Task<QStringList> captured = prompts_.capturePhotos(coilFolder(coilId));
    paths = co_await std::move(captured);
  } catch (...) {
    // None of the shots was kept (a full disk).
    if (self) fail(QStringLiteral("Could not add photos: "), std::current_exception());
    co_return;
  }
  if (!self || paths.isEmpty()) co_return;
  // The camera prompt was given the coil's folder, so the paths are recorded as returned, without
  // the copy a label shot needs.
  for (const QString& path : paths) additionalPhotos_.append(coils_.addPhoto(coilId, path, CoilPhotoType::general));
  dirty_ = true;
  Q_EMIT changed();
}

QCoro::Task<> DataModeEntryController::deleteAdditionalPhoto(int index) {
  QPointer<DataModeEntryController> self(this);
  QCoro::Task<bool> deleting = deleteCoilPhotoAt(this, coils_, additionalPhotos_, index, prompts_.confirmDeletePhoto);
  const bool deleted = co_await std::move(deleting);
  if (!self || !deleted) co_return;
  dirty_ = true;
  Q_EMIT changed();
}

void DataModeEntryController::viewAdditionalPhoto(int index) {
  // The index comes from the screen and may no longer fit the list.
  if (index < 0 || index >= additionalPhotos_.size()) return;
  const CoilPhotoPages pages = photoPagesOf(additionalPhotos_);
  Q_EMIT viewPhotosRequested(pages.paths, pages.captions, index);
}

QCoro::Task<> DataModeEntryController::discard() {
  QPointer<DataModeEntryController> self(this);
  // Only a row started on this form is deleted. In edit mode the coil stays, and just the unsaved
  // field changes are dropped.
  if (isCreateMode() && pendingCoilId_) {
    const long long coilId = *pendingCoilId_;
    co_await coils_.deleteCoil(coilId);
    if (!self) co_return;
    // With the id cleared, a second discard does not try to delete the same row again.
    pendingCoilId_.reset();
  }
  dirty_ = false;
  Q_EMIT closeRequested();
}

QString DataModeEntryController::formatMass(std::optional<double> mass) {
  return mass ? QString::fromStdString(numberTextWithoutExponent(*mass)) : QString();
}

std::optional<double> DataModeEntryController::parseMass(const QString& text) {
  return readTypedNumber(text, kMassFormat);
}

std::optional<QString> DataModeEntryController::validateMass(const QString& text) {
  // Blank is let through first, because parseMass returns none for it and it would be reported as
  // not a number. The sign is tested before the upper limit: "-3" reads as -3 and gets the message
  // about negative values.
  if (text.trimmed().isEmpty()) return std::nullopt;
  const std::optional<double> value = parseMass(text);
  if (!value) return QStringLiteral("Enter a number");
  if (*value < 0) return QStringLiteral("Must be non-negative");
  // No coil weighs this much: a misread label, never to be stored or summed.
  if (!Coil::isPlausibleMassKg(*value)) return kCheckValue;
  return std::nullopt;
}

QString DataModeEntryController::formatDuplicateNote(const QList<Coil>& duplicates) {
  return coilNamesNote(QStringLiteral("This Coil ID is also on "), duplicates);
}

}  // namespace tw::coil
