#pragma once
// The finding screen's state without widgets: one finding ("issue") of an
// area, new or held, with its form values, the damage type and component
// choices, the save, and the finding's photos once it is stored.

#include "modules/hold_condition/models/hc_area.h"
#include "modules/hold_condition/models/hc_finding.h"
#include "modules/hold_condition/models/hc_finding_photo.h"
#include "shared/input/typed_number.h"

#include <qcoro/qcorotask.h>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
class PhotoStorageService;

// The route argument of "/hold-condition/finding": the job (it names the
// photo folder), the area, and the finding to edit or none for a new one.
struct HcFindingScreenArgs {
  long long jobId = 0;
  HcArea area;
  std::optional<HcFinding> finding;
};

// Frame numbers are whole numbers of digits ("1,234.5" is no frame).
inline constexpr NumberFormat kHcFrameFormat{NumberFieldKind::Integer, CommaReading::NotRead};

class HcFindingController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kSelectDamageTypeFirst = "Select a damage type first";
  static constexpr const char* kSelectComponentFirst = "Select a component first";
  static constexpr const char* kCreatedNotice = "Issue saved - you can now add photos";

  struct SaveOutcome {
    enum Kind {
      Ignored,  // no route argument, or a frame field saying "Not a number"
      Refused,  // a validation notice; nothing written
      Created,  // stored; the screen stays as the edit form
      Updated,  // stored; the screen closes
      Failed,   // nothing changed on screen; notice names the error
    };
    Kind kind = Ignored;
    QString notice;
  };

  HcFindingController(AppDatabase& database, PhotoStorageService& storage, CrashLogger& crashLogger,
                      QObject* parent = nullptr);
  // The program's database, photo store and crash log.
  explicit HcFindingController(QObject* parent = nullptr);

  // Takes the route argument once: an HcFindingScreenArgs fills the form from
  // its finding (if any) and reads that finding's photos; anything else leaves
  // the screen without arguments. True when taken.
  bool takeArgument(const QVariant& argument);
  bool hasArguments() const { return args_.has_value(); }

  // "New Issue" until a finding is held, then "Edit Issue".
  QString title() const;
  // "Save Issue" / "Save Changes".
  QString saveLabel() const;
  QString areaLabel() const;

  const std::optional<QString>& damageTypeId() const { return damageTypeId_; }
  // The chosen type's label ("Unknown damage type" for an id outside the
  // catalogue); empty when none is chosen.
  QString damageTypeLabel() const;
  std::optional<HcSubComponent> component() const { return component_; }
  // What the component field shows when none is chosen.
  QString componentPlaceholder() const;
  std::optional<HcPosition> position() const { return position_; }
  HcSeverity severity() const { return severity_; }
  HcExtent extent() const { return extent_; }
  HcActionRequired actionRequired() const { return action_; }
  const QString& notes() const { return notes_; }
  const QString& frameFromText() const { return frameFrom_; }
  const QString& frameToText() const { return frameTo_; }

  // The form holds choices or text that no save has stored: a new form
  // differs from its empty start, an edit form from its finding (as last
  // saved). What closing the window would lose.
  bool hasUnsavedEdits() const;

  const std::optional<HcFinding>& finding() const { return finding_; }
  const std::vector<HcFindingPhoto>& photos() const { return photos_; }
  QStringList photoPaths() const;
  bool isSaving() const { return saving_; }
  bool isPhotoBusy() const { return photoBusy_; }

  // Sets the damage type; a chosen component the new type does not allow is
  // cleared.
  void chooseDamageType(const QString& id);
  void chooseComponent(HcSubComponent component);
  // "Select a damage type first" while no damage type is chosen.
  std::optional<QString> componentPickerRefusal() const;
  // The chosen type's components (catalogue order) whose label contains
  // search, ignoring case; all of them for an empty search.
  std::vector<HcSubComponent> componentCandidates(const QString& search) const;

  void setPosition(std::optional<HcPosition> position);
  void setSeverity(HcSeverity severity);
  void setExtent(HcExtent extent);
  void setActionRequired(HcActionRequired action);
  void setNotes(const QString& notes);
  void setFrameFromText(const QString& text);
  void setFrameToText(const QString& text);

  // A frame field's text trimmed and read as a whole number of digits
  // (kHcFrameFormat); none when empty or not such a number.
  static std::optional<long long> frameNumber(const QString& text);

  // Creates the finding (then holds it) or updates the held one. A failure
  // ends the saving state, keeps every value and is recorded in the crash
  // log.
  SaveOutcome save();

  // Reads the held finding's photos, oldest first.
  void loadPhotos();
  // Takes one photo (or several) into the finding's folder and records it.
  // None on success or an abandoned capture; else the notice to show.
  QCoro::Task<std::optional<QString>> addPhoto(QObject* screen);
  QCoro::Task<std::optional<QString>> addPhotosMultiShot(QObject* screen);
  // Deletes the photo at that position (row, then file). The screen asks
  // first. None on success; else the notice to show.
  QCoro::Task<std::optional<QString>> deletePhoto(int position);

 Q_SIGNALS:
  void changed();

 private:
  // The form's values as shown, texts as typed.
  struct Form {
    std::optional<QString> damageTypeId;
    std::optional<HcSubComponent> component;
    std::optional<HcPosition> position;
    HcSeverity severity = HcSeverity::minor;
    HcExtent extent = HcExtent::local;
    HcActionRequired action = HcActionRequired::monitor;
    QString notes;
    QString frameFrom;
    QString frameTo;
    bool operator==(const Form&) const = default;
  };
  Form form() const;

  QString photoFolder() const;
  HcFindingValues values() const;
  QCoro::Task<std::optional<QString>> storeShots(QObject* screen, bool multiShot);
  QString fail(const QString& prefix, const QString& what, std::exception_ptr error);

  AppDatabase& database_;
  PhotoStorageService& storage_;
  CrashLogger& crashLogger_;
  std::optional<HcFindingScreenArgs> args_;
  std::optional<QString> damageTypeId_;
  std::optional<HcSubComponent> component_;
  std::optional<HcPosition> position_;
  HcSeverity severity_ = HcSeverity::minor;
  HcExtent extent_ = HcExtent::local;
  HcActionRequired action_ = HcActionRequired::monitor;
  QString notes_;
  QString frameFrom_;
  QString frameTo_;
  std::optional<HcFinding> finding_;
  std::vector<HcFindingPhoto> photos_;
  Form stored_;  // the form as it opened or was last saved
  bool saving_ = false;
  bool photoBusy_ = false;
};

}  // namespace tw

Q_DECLARE_METATYPE(tw::HcFindingScreenArgs)
