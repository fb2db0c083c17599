#pragma once
// The barcode coil entry screen's state without widgets. In new-coil mode a
// committed barcode (scanned or typed) creates the coil, then the form fills
// it on save, either going on to the next coil or leaving; in edit mode the
// same form rewrites an existing coil. Questions to the surveyor (the
// duplicate dialog, the photo delete, the reminder, the camera, the issue
// selector) are asked through the prompts the screen installs.
//
// The controller lives as long as its screen: every step after a wait first
// checks that it still exists, so a closed screen ends the step quietly.

#include "modules/steel_coil/v2/models/coil.h"
#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/screens/coil_entry_common_controller.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace tw {
class CrashLogger;
class LiveBarcodeScanner;
class PhotoStorageService;
}  // namespace tw

namespace tw::coil {

class CoilRepository;

// The answers of the duplicate dialog.
enum class CoilDuplicateChoice { cancel, addAnyway, viewExisting };

// What the controller asks the surveyor; the screen fills them in.
struct CoilEntryPrompts {
  // The duplicate dialog for the coil that already carries the value; none
  // when it was closed without a choice.
  std::function<QCoro::Task<std::optional<CoilDuplicateChoice>>(Coil existing)> askDuplicate;
  // "Delete photo?"; true for "Delete".
  std::function<QCoro::Task<bool>()> confirmDeletePhoto;
  // The silver nitrate reminder for a save count, while the screen stays for
  // the next coil: it must not take the next scan.
  std::function<QCoro::Task<>(int count)> reminder;
  // The reminder as the screen closes ("Save & Exit"); completes once closed.
  // reminder is used when this is unset.
  std::function<QCoro::Task<>(int count)> reminderOnLeaving;
  // The multi-shot camera, storing into folder; the stored paths.
  std::function<QCoro::Task<QStringList>(QString folder)> capturePhotos;
  // The issue selector over the current list; none after going back.
  std::function<QCoro::Task<std::optional<QList<SelectedIssue>>>(QList<SelectedIssue> current)> pickIssues;
};

class CoilEntryController : public QObject {
  Q_OBJECT
 public:
  using ScannerFactory = std::function<LiveBarcodeScanner*(QObject* parent)>;

  static inline const QString kNoCoilNotice = QStringLiteral("Scan or enter a barcode first");
  static inline const QString kProductTypeMissing = QStringLiteral("Select a product type");
  static inline const QString kProductOtherMissing = QStringLiteral("Specify product type");
  static inline const QString kNextCoilNotice = QStringLiteral("Saved. Ready for next coil.");
  static inline const QString kBarcodeSetNotice =
      QStringLiteral("This coil already has its barcode: “Save & Scan Next” saves it and starts the next one.");
  static inline const QString kBarcodeLockedNotice = QStringLiteral("The barcode of this coil cannot be changed.");

  // arguments: {"job": Job, "coilId": id or none}. scanners makes each live
  // scanner (the back camera of the platform when empty).
  CoilEntryController(const QVariant& arguments, CoilRepository& coils, CrashLogger& crashLogger,
                      ScannerFactory scanners = {}, QObject* parent = nullptr);
  // The program's repository, crash log and camera.
  explicit CoilEntryController(const QVariant& arguments, QObject* parent = nullptr);
  ~CoilEntryController() override;

  void setPrompts(CoilEntryPrompts prompts) { prompts_ = std::move(prompts); }

  // Reads the coil in edit mode, applies the sticky product type in new-coil
  // mode; once.
  void load();

  bool isLoading() const { return loading_; }
  bool hasJob() const { return job_.has_value(); }
  const std::optional<Job>& job() const { return job_; }
  bool isEditMode() const { return editCoilId_.has_value(); }
  const std::optional<long long>& coilId() const { return coilId_; }
  const std::optional<long long>& sequenceNum() const { return sequenceNum_; }
  QString title() const;

  const QString& barcodeText() const { return barcode_; }
  const QString& productOtherText() const { return productOther_; }
  const QString& notesText() const { return notes_; }
  std::optional<ProductType> productType() const { return productType_; }
  // "Select a product type" after a save without one, until a type is chosen.
  std::optional<QString> productTypeError() const;
  // "Specify product type" after a save check found the Other text blank.
  const std::optional<QString>& productOtherError() const { return productOtherError_; }
  const QList<SelectedIssue>& issues() const { return issues_; }
  SilverNitrateResult silverNitrate() const { return silverNitrate_; }
  const QList<CoilPhoto>& photos() const { return photos_; }

  bool isBarcodeLocked() const;
  // Enter in the barcode field commits only before the coil exists in new-coil mode.
  bool canCommitTyped() const { return !editCoilId_ && !coilId_; }
  // What the screen says when a key is typed into the locked barcode field:
  // the typing is not lost in silence, and the barcode stays as it is.
  QString lockedBarcodeReason() const;
  // "This barcode is also on Coil 3, Coil 7"; empty without such coils.
  QString duplicateNote() const;
  QString photosPlaceholder() const;
  bool canAddPhoto() const { return coilId_.has_value(); }

  bool isSaving() const { return saving_; }
  bool isCommitting() const { return committing_; }
  bool hasChanges() const { return changed_; }
  int saveCount() const { return saveCount_; }
  // The live scanner while one is on screen; null otherwise.
  LiveBarcodeScanner* scanner() const { return scanner_; }
  // Changes whenever a fresh scanner replaces the last one.
  int scannerGeneration() const { return scannerGeneration_; }
  // The text of the "Discard changes?" question for this mode.
  QString discardText() const;

  // Typing in the barcode and Other fields does not mark the screen changed;
  // typing notes does.
  void setBarcodeText(const QString& text);
  void setProductOtherText(const QString& text);
  void setNotesText(const QString& text);
  void chooseProductType(ProductType type);
  void chooseSilverNitrate(SilverNitrateResult result);
  void removeIssue(const QString& issueId);

  QCoro::Task<> commitBarcode(QString value);
  QCoro::Task<> editDamages();
  QCoro::Task<> save();             // edit mode
  QCoro::Task<> saveAndExit();      // new-coil mode
  QCoro::Task<> saveAndScanNext();  // new-coil mode
  QCoro::Task<> addPhotos();
  QCoro::Task<> deletePhoto(int index);
  void viewPhoto(int index);
  // Deletes the coil started in new-coil mode, then asks to close.
  QCoro::Task<> discard();

  // The capture status an edit save writes now.
  CaptureStatus editSaveStatus() const;

 Q_SIGNALS:
  void changed();
  void notice(const QString& text);
  void closeRequested();
  // Replace the screen with the edit form of that coil.
  void openExistingRequested(long long coilId);
  void scrollToTopRequested();
  // The keyboard belongs in the barcode field now: the form is ready for the
  // next coil, or a save or a barcode was refused, so the next scan lands
  // there.
  void barcodeFocusRequested();
  void viewPhotosRequested(const QStringList& paths, const QList<std::optional<QString>>& captions, int index);

 private:
  enum class SaveKind { edit, exit, next };
  void readArguments(const QVariant& arguments);
  QCoro::Task<> runSave(SaveKind kind);
  bool checkBeforeSave();
  void store();
  void applyStickyProductType();
  void startScanner();
  void dropScanner();
  void markChanged();
  void fail(const QString& prefix, std::exception_ptr error);
  // fail for a write: the reason in the surveyor's words, the detail logged.
  void failWrite(const QString& prefix, std::exception_ptr error);

  std::unique_ptr<CoilRepository> ownedCoils_;  // the program's, when none was given
  CoilRepository& coils_;
  CrashLogger& crashLogger_;
  ScannerFactory scanners_;
  CoilEntryPrompts prompts_;

  std::optional<Job> job_;
  std::optional<long long> editCoilId_;
  std::optional<long long> coilId_;
  std::optional<long long> sequenceNum_;
  std::optional<ProductType> productType_;
  QList<SelectedIssue> issues_;
  SilverNitrateResult silverNitrate_ = SilverNitrateResult::notTested;
  QList<CoilPhoto> photos_;
  QString barcode_;
  QString productOther_;
  QString notes_;
  CaptureStatus loadedStatus_ = CaptureStatus::manual;
  bool barcodeWasEmpty_ = false;
  QList<Coil> sameBarcode_;
  bool loading_ = true;
  bool loaded_ = false;
  bool saving_ = false;
  bool committing_ = false;
  bool changed_ = false;
  bool productTypeMissing_ = false;
  std::optional<QString> productOtherError_;
  int saveCount_ = 0;
  SaveNextPressGate pressGate_;
  LiveBarcodeScanner* scanner_ = nullptr;  // a child of this controller
  int scannerGeneration_ = 0;
};

}  // namespace tw::coil
