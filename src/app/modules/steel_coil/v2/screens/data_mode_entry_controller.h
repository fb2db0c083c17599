#pragma once
// The data-mode coil entry screen's state without widgets. In create mode the
// first label photo creates the coil row, the label is read by the
// extraction server and its fields are shown for checking; a save fills the
// row, either going on to the next coil or leaving. In edit mode the same
// form rewrites an existing coil. Questions to the surveyor and the camera
// are reached through the prompts the screen installs.
//
// The controller lives as long as its screen: every step after a wait first
// checks that it still exists, so a closed screen ends the step quietly.

#include "modules/steel_coil/v2/models/coil.h"
#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/ocr/ocr_result.h"
#include "modules/steel_coil/v2/screens/coil_entry_controller.h"
#include "shared/input/typed_number.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tw {
class CrashLogger;
class PhotoStorageService;
class VesselDetailsRepository;
}  // namespace tw

namespace tw::coil {

class CoilRepository;
class JobRepository;

// What the controller asks the surveyor; the screen fills them in.
struct DataModePrompts {
  // The single-shot camera: the temporary image of the shot, none when left.
  std::function<QCoro::Task<std::optional<QString>>()> captureLabel;
  std::function<QCoro::Task<std::optional<CoilDuplicateChoice>>(Coil existing)> askDuplicate;
  // "Re-run OCR?"; true for "Re-run".
  std::function<QCoro::Task<bool>()> confirmRerun;
  std::function<QCoro::Task<bool>()> confirmDeletePhoto;
  // The silver nitrate reminder for a save count, while the screen stays for
  // the next coil: it must not take the keyboard.
  std::function<QCoro::Task<>(int count)> reminder;
  // The reminder as the screen closes ("Save & Exit"); completes once closed.
  // reminder is used when this is unset.
  std::function<QCoro::Task<>(int count)> reminderOnLeaving;
  std::function<QCoro::Task<QStringList>(QString folder)> capturePhotos;
  std::function<QCoro::Task<std::optional<QList<SelectedIssue>>>(QList<SelectedIssue> current)> pickIssues;
};

class DataModeEntryController : public QObject {
  Q_OBJECT
 public:
  // The ten text fields of the form.
  enum class Field {
    coilId,
    netMass,
    grossMass,
    manufacturer,
    specification,
    size,
    coating,
    heatNumber,
    productOther,
    notes,
  };
  static constexpr std::array<Field, 8> kLabelFields{Field::coilId,       Field::netMass,       Field::grossMass,
                                                     Field::manufacturer, Field::specification, Field::size,
                                                     Field::coating,      Field::heatNumber};

  using LabelReader = std::function<QCoro::Task<OcrResult>(QString imagePath)>;

  static inline const QString kNoLabelNotice = QStringLiteral("Capture the label photo first");
  static inline const QString kNextCoilNotice = QStringLiteral("Saved. Ready for next coil.");
  static inline const QString kOtherMissing = QStringLiteral("Specify product type");
  // Under a mass no coil can have (above Coil::kMaxMassKg); the save waits
  // until it is corrected.
  static inline const QString kCheckValue = QString::fromUtf8(kCheckThisValueText);
  // How a mass field reads its text: a point marks the decimals, and a "-"
  // in front is read so that a negative mass is named as such.
  static constexpr NumberFormat kMassFormat{NumberFieldKind::SignedDecimal, CommaReading::NotRead};

  // arguments: a Job, or {"job": Job, "coilId": id or none}. reader reads a
  // label photo (the shared label reader when empty).
  DataModeEntryController(const QVariant& arguments, JobRepository& jobs, CoilRepository& coils,
                          PhotoStorageService& storage, CrashLogger& crashLogger, LabelReader reader = {},
                          QObject* parent = nullptr);
  // The program's database, photo store, label reader and crash log.
  explicit DataModeEntryController(const QVariant& arguments, QObject* parent = nullptr);
  ~DataModeEntryController() override;

  void setPrompts(DataModePrompts prompts) { prompts_ = std::move(prompts); }
  DataModePrompts& prompts() { return prompts_; }

  // Re-reads the job and, in edit mode, the coil; once.
  void load();

  bool isLoading() const { return loading_; }
  bool hasJob() const { return job_.has_value(); }
  const std::optional<Job>& job() const { return job_; }
  bool isCreateMode() const { return !coilId_.has_value(); }
  QString title() const;
  const std::optional<long long>& pendingCoilId() const { return pendingCoilId_; }
  const std::optional<long long>& sequenceNum() const { return sequenceNum_; }
  const std::optional<CoilPhoto>& labelPhoto() const { return labelPhoto_; }
  const QList<CoilPhoto>& additionalPhotos() const { return additionalPhotos_; }
  std::optional<ProductType> productType() const { return productType_; }
  const QList<SelectedIssue>& issues() const { return issues_; }
  SilverNitrateResult silverNitrate() const { return silverNitrate_; }
  CaptureStatus captureStatus() const { return captureStatus_; }
  const QList<Coil>& duplicates() const { return duplicates_; }
  bool isSaving() const { return saving_; }
  bool isCapturingLabel() const { return capturingLabel_; }
  bool isExtracting() const { return extracting_; }
  bool isDirty() const { return dirty_; }
  int sessionSaveCount() const { return sessionSaveCount_; }
  // The failed reading's banner text; none when no banner shows.
  const std::optional<QString>& banner() const { return banner_; }

  QString text(Field field) const { return texts_.value(field); }
  // Typing in the label fields and the notes marks the form changed; the
  // Other text does not.
  void setText(Field field, const QString& text);

  bool canRerun() const;
  QString rerunToolTip() const;  // "Go online to re-run OCR" for an offline job
  bool canRecapture() const { return !extracting_ && !capturingLabel_; }
  bool canAddPhoto() const { return labelPhoto_.has_value(); }
  QString photosPlaceholder() const;
  QString discardText() const;

  // The check of a field (masses, the Other text); none when it passes.
  std::optional<QString> fieldError(Field field) const;

  void chooseProductType(ProductType type);
  void chooseSilverNitrate(SilverNitrateResult result);
  void removeIssue(const QString& issueId);
  void hideBanner();

  QCoro::Task<> captureOrRecaptureLabel();
  QCoro::Task<> rerunOcr();
  QCoro::Task<> editDamages();
  QCoro::Task<> saveAndScanNext();
  QCoro::Task<> saveAndExit();
  QCoro::Task<> saveEdit();
  QCoro::Task<> addAdditionalPhoto();
  QCoro::Task<> deleteAdditionalPhoto(int index);
  void viewAdditionalPhoto(int index);
  // Deletes a coil row started in create mode (with its photos), then asks to close.
  QCoro::Task<> discard();

  // 12.0 -> "12", 12.5 -> "12.5", never with an exponent (1e308 is written
  // out, so the field reads back what a label gave); none -> "".
  static QString formatMass(std::optional<double> mass);
  // The trimmed text as a decimal number: a point only, a "-" in front read
  // (the check then says "Must be non-negative"); none for blank or any
  // other text ("12,5", "1e5").
  static std::optional<double> parseMass(const QString& text);
  // Blank passes; "Enter a number"; "Must be non-negative"; "Check this
  // value" above Coil::kMaxMassKg.
  static std::optional<QString> validateMass(const QString& text);
  // "This Coil ID is also on Coil 3, Coil 7".
  static QString formatDuplicateNote(const QList<Coil>& duplicates);

 Q_SIGNALS:
  void changed();
  // The field texts were replaced (loading, a reading, a reset): redraw them.
  void textsReplaced();
  // A save ran the form's checks: show every field's message.
  void formValidated();
  void notice(const QString& text);
  void closeRequested();
  void openExistingRequested(long long coilId);
  void scrollToTopRequested();
  // The keyboard belongs in the Coil ID field (or the field a refused save
  // names) now: a label was captured, the form is ready for the next coil, or
  // a save was refused, so what is scanned or typed next lands there.
  void coilIdFocusRequested();
  void viewPhotosRequested(const QStringList& paths, const QList<std::optional<QString>>& captions, int index);

 private:
  enum class SaveKind { edit, exit, next };
  void readArguments(const QVariant& arguments);
  void applyJobDefaultSeed();
  QCoro::Task<> runOcrExtraction(QString imagePath);
  void applyOcrResult(const OcrResult& result);
  QCoro::Task<bool> validateAndCheckDuplicate();
  CaptureStatus resolveSaveCaptureStatus() const;
  void persistPending();
  QCoro::Task<> runSave(SaveKind kind);
  void resetFormForNext();
  void markDirty();
  void fail(const QString& prefix, std::exception_ptr error);
  // fail for a write: the reason in the surveyor's words, the detail logged.
  void failWrite(const QString& prefix, std::exception_ptr error);
  QString coilFolder(long long coilId) const;

  std::unique_ptr<VesselDetailsRepository> ownedParticulars_;
  std::unique_ptr<JobRepository> ownedJobs_;
  std::unique_ptr<CoilRepository> ownedCoils_;
  JobRepository& jobs_;
  CoilRepository& coils_;
  PhotoStorageService& storage_;
  CrashLogger& crashLogger_;
  LabelReader reader_;
  DataModePrompts prompts_;

  std::optional<Job> argumentJob_;
  std::optional<Job> job_;
  std::optional<long long> coilId_;
  std::optional<long long> pendingCoilId_;
  std::optional<long long> sequenceNum_;
  std::optional<CoilPhoto> labelPhoto_;
  QList<CoilPhoto> additionalPhotos_;
  std::optional<ProductType> productType_;
  QList<SelectedIssue> issues_;
  SilverNitrateResult silverNitrate_ = SilverNitrateResult::notTested;
  CaptureStatus captureStatus_ = CaptureStatus::manual;
  QList<Coil> duplicates_;
  QMap<Field, QString> texts_;
  std::optional<QString> banner_;
  bool loading_ = true;
  bool loaded_ = false;
  bool saving_ = false;
  bool capturingLabel_ = false;
  bool extracting_ = false;
  bool dirty_ = false;
  int sessionSaveCount_ = 0;
  SaveNextPressGate pressGate_;
};

}  // namespace tw::coil
