#pragma once
// The state of a stowage job's setup page without its widgets: the holds and
// grades as last read, the unit values are shown and typed in, the settings
// texts as last loaded, and whether the first load or a save is running.
// Capacities and stowage factors are stored in m3 and m3/mt; they are
// converted at this edge with the one cubic feet constant when the unit is
// cuft. Every number is written in the trimmed three-decimal form, and every
// decimal text is read with a point as the decimal mark (kStowNumberFormat).

#include "modules/stowage/models/stow_enums.h"
#include "modules/stowage/models/stow_grade.h"
#include "modules/stowage/models/stow_hold.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
class JobIdentity;

// The texts of the "Job Settings" fields.
struct StowSetupFields {
  QString vessel;
  QString refNo;
  QString loadport;
  QString dischargePort;
  QString cargoDescription;
  QString contractQty;
  QString tolerance;

  bool operator==(const StowSetupFields&) const = default;
};

// What the grade dialog gives back: the trimmed name, the colour and the
// stowage factor in the job's unit (none when its field was empty).
struct StowGradeInput {
  QString name;
  std::uint32_t colour = 0;
  std::optional<double> sf;
};

class StowSetupController : public QObject {
  Q_OBJECT
 public:
  StowSetupController(AppDatabase& database, JobIdentity& identity, CrashLogger& crashLogger,
                      QObject* parent = nullptr);
  // The program's database, job identity and crash log.
  explicit StowSetupController(QObject* parent = nullptr);

  // Takes the route argument once: an integer while no job id is held. True
  // when it was taken.
  bool takeArgument(const QVariant& argument);
  std::optional<long long> jobId() const { return jobId_; }

  // Reads the settings row (made when missing), the job's vessel, the holds and
  // the grades, then shows them all at once; the unit and the field texts are
  // refilled from storage every time (fieldsReloaded).
  QCoro::Task<> load();
  // Changes the unit on screen only; "Save Settings" stores it.
  void setUnit(StowUnitSystem unit);
  // Writes the unit, the settings texts and the vessel in one transaction,
  // announces "Settings saved" and loads again. False when nothing was
  // written, as for a number text that is not a number (the screen names
  // the field first).
  QCoro::Task<bool> saveSettings(StowSetupFields fields);
  // The program ends with nobody to ask (the session's end, the display
  // gone): settings typed and not saved are written as "Save Settings" would,
  // without a notice and without a reload. Settings with a number field that
  // holds no number are not kept (logged). Failures are logged only.
  void keepSettingsAtExit(const StowSetupFields& fields);
  // Whether the settings shown differ from those last loaded (or the unit
  // chosen from the stored one): leaving then asks first.
  bool hasUnsavedSettings(const StowSetupFields& shown) const;

  // Appends hold number highest + 1 (1 for the first) without capacity.
  QCoro::Task<> addHold();
  // The capacity dialog's text in the job's unit: empty clears the capacity, a
  // number above zero is stored in m3, anything else stores nothing. The text
  // the dialog was opened with stores nothing either, so a capacity with more
  // digits than are shown is never rewritten rounded.
  QCoro::Task<> applyCapacity(long long holdId, QString text);
  // The hold goes with its entries of both datasets.
  QCoro::Task<> removeHold(long long holdId);
  // Inserts a new grade (gradeId none) or updates one; an empty factor clears
  // the stored one of an existing grade, and a factor that reads as the one
  // shown for it keeps the stored value exactly.
  QCoro::Task<> saveGrade(std::optional<long long> gradeId, StowGradeInput input);
  QCoro::Task<> removeGrade(long long gradeId);
  // Entries of both datasets; none when the count failed (already announced).
  std::optional<long long> entryCountForGrade(long long gradeId);

  const std::vector<StowHold>& holds() const { return holds_; }
  const std::vector<StowGrade>& grades() const { return grades_; }
  StowUnitSystem unit() const { return unit_; }
  const StowSetupFields& fields() const { return fields_; }
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }

  // "cuft" or "m3"; the factor's unit adds "/mt".
  QString unitLabel() const;
  QString sfUnitLabel() const { return unitLabel() + QStringLiteral("/mt"); }
  std::optional<double> capacityInUnit(const StowHold& hold) const;
  std::optional<double> sfInUnit(const StowGrade& grade) const;
  // A value typed in the job's unit, in m3 (or m3/mt).
  double toM3(double value) const;
  // "Capacity: 4500 cuft" or "Capacity not set".
  QString capacityText(const StowHold& hold) const;
  // "Assumed SF: 48.5 cuft/mt" or "No assumed SF".
  QString sfText(const StowGrade& grade) const;
  // The colour a new grade starts with: the first palette colour not in use.
  std::uint32_t nextGradeColour() const;

  // The grade dialog's save: the trimmed name must not be empty and a factor
  // text, when given, must read as a number above zero; none refuses it.
  static std::optional<StowGradeInput> readGradeInput(const QString& name, std::uint32_t colour, const QString& sf);
  static QString holdTitle(long long holdNo);  // "Hold No.3"
  static QString removeGradeMessage(long long entries);

 Q_SIGNALS:
  void changed();
  // A load finished: the screen refills the unit and the field texts.
  void fieldsReloaded();
  void notice(const QString& text, int milliseconds);

 private:
  // Reads the holds and grades again after one of them changed. The settings
  // fields and the unit stay as shown: what the surveyor typed there and has
  // not saved yet is not thrown away by a hold or grade edit.
  QCoro::Task<> reloadLists();
  static bool hasRefusedNumber(const StowSetupFields& fields);
  // The unit, the settings texts and the vessel in one transaction; throws.
  void writeSettings(long long jobId, const StowSetupFields& fields);
  // Runs one write; a failure is logged and announced. True when it succeeded.
  bool write(const std::function<void()>& work);
  void fail(const QString& what, std::exception_ptr error);

  AppDatabase& database_;
  JobIdentity& identity_;
  CrashLogger& crashLogger_;
  std::optional<long long> jobId_;
  std::vector<StowHold> holds_;
  std::vector<StowGrade> grades_;
  StowUnitSystem unit_ = StowUnitSystem::cuft;
  StowUnitSystem loadedUnit_ = StowUnitSystem::cuft;
  StowSetupFields fields_;
  std::optional<double> loadedContractQty_;
  std::optional<double> loadedTolerance_;
  bool loading_ = true;
  bool saving_ = false;
};

}  // namespace tw
