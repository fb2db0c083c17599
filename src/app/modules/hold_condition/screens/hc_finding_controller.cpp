/*
 * Holds the edited state of one finding, new or existing, and writes it and its photos.
 * takeArgument has to come first: it fills the fields and takes the snapshot that later edits are
 * compared with. The first save of a new issue creates the row and keeps it in finding_, after
 * which saves update it and photos can be added. Photo work is written at once, apart from save,
 * and runs in coroutines that may outlast the controller. Caught errors pass through fail, which
 * logs them and makes the text to show.
 */
#include "modules/hold_condition/screens/hc_finding_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/constants/hc_damage_catalog.h"
#include "modules/hold_condition/repository/hc_finding_repository.h"

#include <QPointer>

#include <algorithm>

namespace tw {

HcFindingController::HcFindingController(AppDatabase& database, PhotoStorageService& storage, CrashLogger& crashLogger,
                                         QObject* parent)
    : QObject(parent), database_(database), storage_(storage), crashLogger_(crashLogger) {}

HcFindingController::HcFindingController(QObject* parent)
    : HcFindingController(AppDatabase::instance(), PhotoStorageService::instance(), CrashLogger::instance(), parent) {}

// Takes one argument in its lifetime, and only of the exact type. Later calls return false and
// change nothing, so edits already made are not overwritten.
bool HcFindingController::takeArgument(const QVariant& argument) {
  if (args_ || argument.metaType() != QMetaType::fromType<HcFindingScreenArgs>()) return false;
  args_ = argument.value<HcFindingScreenArgs>();
  if (const auto& finding = args_->finding) {
    finding_ = finding;
    damageTypeId_ = finding->damageTypeId;
    component_ = finding->subComponent;
    position_ = finding->position;
    severity_ = finding->severity;
    extent_ = finding->extent;
    action_ = finding->actionRequired;
    notes_ = finding->notes.value_or(QString());
    frameFrom_ = finding->frameFrom ? QString::number(*finding->frameFrom) : QString();
    frameTo_ = finding->frameTo ? QString::number(*finding->frameTo) : QString();
    loadPhotos();
  }
  // Taken after the fields are filled, and for a new issue too, so that its default values do not
  // count as edits.
  stored_ = form();
  Q_EMIT changed();
  return true;
}

// The fields that count as unsaved edits. An editable field left out here would be lost without a
// question on leaving; photos are left out because they are stored as they are added.
HcFindingController::Form HcFindingController::form() const {
  return {damageTypeId_, component_, position_, severity_, extent_, action_, notes_, frameFrom_, frameTo_};
}

bool HcFindingController::hasUnsavedEdits() const { return args_ && !saving_ && form() != stored_; }

QString HcFindingController::title() const {
  return finding_ ? QStringLiteral("Edit Issue") : QStringLiteral("New Issue");
}

QString HcFindingController::saveLabel() const {
  return finding_ ? QStringLiteral("Save Changes") : QStringLiteral("Save Issue");
}

QString HcFindingController::areaLabel() const { return args_ ? args_->area.displayLabel() : QString(); }

QString HcFindingController::damageTypeLabel() const {
  return damageTypeId_ ? hcDamageTypeById(*damageTypeId_).label : QString();
}

QString HcFindingController::componentPlaceholder() const {
  return damageTypeId_ ? QStringLiteral("Select component") : QStringLiteral("Select damage type first");
}

QStringList HcFindingController::photoPaths() const {
  QStringList paths;
  for (const HcFindingPhoto& photo : photos_) paths << photo.filepath;
  return paths;
}

// A component already chosen survives the change only if the new damage type allows it; otherwise
// it is cleared and save refuses until another is picked.
void HcFindingController::chooseDamageType(const QString& id) {
  damageTypeId_ = id;
  if (component_) {
    const auto allowed = hcDamageTypeById(id).allowedComponents;
    if (std::find(allowed.begin(), allowed.end(), *component_) == allowed.end()) component_.reset();
  }
  Q_EMIT changed();
}

void HcFindingController::chooseComponent(HcSubComponent component) {
  component_ = component;
  Q_EMIT changed();
}

std::optional<QString> HcFindingController::componentPickerRefusal() const {
  if (damageTypeId_) return std::nullopt;
  return QString::fromLatin1(kSelectDamageTypeFirst);
}

// Matches the search anywhere in the label, ignoring case. An empty search gives all components
// the damage type allows, and no damage type gives an empty list.
std::vector<HcSubComponent> HcFindingController::componentCandidates(const QString& search) const {
  std::vector<HcSubComponent> result;
  if (!damageTypeId_) return result;
  const QString needle = search.toLower();
  for (HcSubComponent component : hcDamageTypeById(*damageTypeId_).allowedComponents) {
    if (component.labelText().toLower().contains(needle)) result.push_back(component);
  }
  return result;
}

void HcFindingController::setPosition(std::optional<HcPosition> position) { position_ = position; }
void HcFindingController::setSeverity(HcSeverity severity) { severity_ = severity; }
void HcFindingController::setExtent(HcExtent extent) { extent_ = extent; }
void HcFindingController::setActionRequired(HcActionRequired action) { action_ = action; }
void HcFindingController::setNotes(const QString& notes) { notes_ = notes; }
void HcFindingController::setFrameFromText(const QString& text) { frameFrom_ = text; }
void HcFindingController::setFrameToText(const QString& text) { frameTo_ = text; }

std::optional<long long> HcFindingController::frameNumber(const QString& text) { return readWholeNumber(text); }

HcFindingValues HcFindingController::values() const {
  HcFindingValues v;
  // save refuses a missing damage type or component before it calls this, so the fallbacks here
  // and on the next line do not reach a row from there.
  v.damageTypeId = damageTypeId_.value_or(QString());
  v.subComponent = component_.value_or(HcSubComponent::shellPlating);
  v.position = position_;
  v.frameFrom = frameNumber(frameFrom_);
  v.frameTo = frameNumber(frameTo_);
  v.severity = severity_;
  v.extent = extent_;
  v.actionRequired = action_;
  v.notes = notes_;
  return v;
}

// Tests in the order the form is filled, so with both choices missing the damage type is asked for
// first. Refused carries a text to show, while Ignored carries none.
HcFindingController::SaveOutcome HcFindingController::save() {
  if (!args_ || saving_) return {};
  if (!damageTypeId_) return {SaveOutcome::Refused, QString::fromLatin1(kSelectDamageTypeFirst)};
  if (!component_) return {SaveOutcome::Refused, QString::fromLatin1(kSelectComponentFirst)};
  // A frame field saying "Not a number" (a number too long to be a frame)
  // holds the save, so the stored frame is not lost.
  if (isRefusedNumberText(frameFrom_, kHcFrameFormat) || isRefusedNumberText(frameTo_, kHcFrameFormat))
    return {SaveOutcome::Ignored, {}};
  // Set before the signal, so listeners see the saving state and a second save started from one of
  // them returns at the top.
  saving_ = true;
  Q_EMIT changed();
  SaveOutcome outcome;
  try {
    HcFindingRepository findings(database_, storage_);
    if (!finding_) {
      // From here on the issue counts as existing: the next save updates this row, and the photo
      // methods have an id to work with.
      finding_ = findings.createFinding(args_->area.id, values());
      stored_ = form();
      photos_.clear();
      outcome = {SaveOutcome::Created, QString::fromLatin1(kCreatedNotice)};
    } else {
      findings.updateFinding(finding_->id, values());
      // The snapshot moves only after the write has succeeded. If it throws, the old one stays and
      // the edits still count as unsaved.
      stored_ = form();
      outcome = {SaveOutcome::Updated, {}};
    }
  } catch (...) {
    outcome = {SaveOutcome::Failed,
               fail(QStringLiteral("Could not save issue: "), QStringLiteral("save"), std::current_exception())};
  }
  saving_ = false;
  Q_EMIT changed();
  return outcome;
}

void HcFindingController::loadPhotos() {
  if (!finding_) return;
  try {
    photos_ = HcFindingRepository(database_, storage_).listPhotosForFinding(finding_->id);
  } catch (...) {
    // The grid keeps what it showed; the failure is on record.
    fail(QString(), QStringLiteral("photo load"), std::current_exception());
    return;
  }
  Q_EMIT changed();
}

// The zeros stand in for a missing job or finding; storeShots makes sure both are there before it
// asks for the folder.
QString HcFindingController::photoFolder() const {
  return hc::findingPhotoFolder(args_ ? args_->jobId : 0, finding_ ? finding_->id : 0);
}

QCoro::Task<std::optional<QString>> HcFindingController::addPhoto(QObject* screen) { return storeShots(screen, false); }

QCoro::Task<std::optional<QString>> HcFindingController::addPhotosMultiShot(QObject* screen) {
  return storeShots(screen, true);
}

// Captures one or several photos, stores the files, then writes their rows. A call during a
// running capture, or before the issue has been saved once, does nothing.
QCoro::Task<std::optional<QString>> HcFindingController::storeShots(QObject* screen, bool multiShot) {
  if (!finding_ || !args_ || photoBusy_) co_return std::nullopt;
  QPointer<HcFindingController> self(this);
  // What the work needs is copied into locals, because the controller may be destroyed during a
  // wait and the code up to the self test must not touch members.
  const long long findingId = finding_->id;
  const QString folder = photoFolder();
  PhotoStorageService& storage = storage_;
  AppDatabase& database = database_;
  photoBusy_ = true;
  QStringList stored;
  // co_await is not allowed inside a catch handler, so the error is kept here and the files are
  // removed after the block.
  std::exception_ptr error;
  try {
    if (multiShot) {
      stored = co_await storage.captureMultipleAndSave(screen, folder);
    } else if (std::optional<QString> path = co_await storage.captureAndSave(screen, folder)) {
      stored << *path;
    }
    // The files are stored: their rows are written even when the screen has
    // closed meanwhile, so no photo is left without its row.
    HcFindingRepository(database, storage).insertPhotos(findingId, stored);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // Rows are all or none: files the failed insert left behind go again.
    for (const QString& path : stored) {
      try {
        co_await storage.deleteFile(path);
      } catch (...) {
        // An orphan file is all that is left; the add's error is the one to tell.
      }
    }
  }
  if (!self) co_return std::nullopt;
  photoBusy_ = false;
  if (error) co_return fail(QStringLiteral("Could not add photos: "), QStringLiteral("photo add"), error);
  // A capture that gave no photo leaves the list empty, and there is nothing to reload.
  if (!stored.isEmpty()) loadPhotos();
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> HcFindingController::deletePhoto(int position) {
  if (position < 0 || position >= static_cast<int>(photos_.size())) co_return std::nullopt;
  QPointer<HcFindingController> self(this);
  // Copied, because the list may be reloaded during the wait and the position could then mean
  // another photo.
  const HcFindingPhoto photo = photos_[static_cast<std::size_t>(position)];
  HcFindingRepository findings(database_, storage_);
  std::exception_ptr error;
  try {
    co_await findings.deletePhoto(photo);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  std::optional<QString> failure;
  if (error) failure = fail(QStringLiteral("Could not delete photo: "), QStringLiteral("photo delete"), error);
  // Reloads after a failure as well, so the grid shows what the database holds and not what the
  // delete was meant to leave.
  loadPhotos();
  co_return failure;
}

// Logs the error and returns the text for the user. The prefix also decides the kind: loadPhotos
// passes an empty one and drops the text, while "Could not save issue: " is put in front of the
// reason.
QString HcFindingController::fail(const QString& prefix, const QString& what, std::exception_ptr error) {
  crashLogger_.recordHandledException(error, captureStack(),
                                      QStringLiteral("Hold condition finding: ") + what + QStringLiteral(" failed"));
  // A read (no lead-in) shows the error as it is; a write the reason in the
  // surveyor's words.
  if (prefix.isEmpty()) return describeException(error);
  logWriteFailure(QStringLiteral("[HoldCondition]"), error);
  return prefix + writeFailureReason(error);
}

}  // namespace tw
