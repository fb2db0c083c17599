#pragma once
// The state of the tank form without its widgets: the opener's inputs, every
// field's text, the "auto" flags of the correction and quantity fields, and
// the tables section's open and busy flags. From them it works out the
// sounding correction, the adjusted sounding, the table rows and trims, the
// two table readings, the ballast weight and the result handed back on
// submission. The screen only binds its fields to it.

#include "modules/draft_survey/models/ds_deductible_tank.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/repository/ds_deductible_tank_repository.h"
#include "shared/input/typed_number.h"

#include <qcoro/qcorotask.h>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;

// The job's tank table settings once known: the unit is mm where the mode
// needs none.
struct DsTankTableSettings {
  DsTankCorrectionMode mode;
  DsTankCorrectionUnit unit;
};

// Makes the job's tank table settings known, asking the user where they are
// missing; none when a question was dismissed.
using DsEnsureTankTableSettings = std::function<QCoro::Task<std::optional<DsTankTableSettings>>()>;

struct DsTankFormResult;

// Stores what the form hands back while it is still open: none when stored,
// else the notice to show ("Couldn't save — …"), and the form stays.
using DsStoreTank = std::function<std::optional<QString>(const DsTankFormResult& result)>;

// What the opener gives the form; fixed while it is shown.
struct DsTankFormInputs {
  long long jobId = 0;
  QString categoryLabel;
  // A fresh-water table gives tonnes and the form's quantity is the weight;
  // a ballast table gives m3 and the quantity is the volume.
  bool freshWater = false;
  std::optional<DsTankCorrectionMode> correctionMode;
  std::optional<DsTankCorrectionUnit> correctionUnit;
  DsEnsureTankTableSettings ensureTableSettings;
  // None when a tank is added.
  std::optional<DsDeductibleTank> existingTank;
  // The job's remembered table division and trim interval, metres.
  std::optional<double> jobSoundingInterval;
  std::optional<double> jobTrimInterval;
  // The survey's trim on perpendiculars, metres, positive by the stern.
  std::optional<double> surveyTrim;
  // One ballast density for every tank of the survey, entered elsewhere.
  bool commonDensityMode = false;
  std::optional<double> commonDensity;
  // The same-named tank's density on the job's latest earlier survey.
  std::optional<double> inheritedDensity;
  // Stores the result before the form closes; empty: the form only hands it back.
  DsStoreTank store;
};

// What the form hands back: the trimmed name and the reading to store.
struct DsTankFormResult {
  QString tankName;
  DsTankReading reading;
};

// A table's two rows (or two trim columns) around a value: (floor, ceiling).
using DsTableRows = std::pair<double, double>;

// A table trim as the form prints it: 3 decimals, then trailing zeros dropped
// down to one after the point ("0.5", "1.0", "-0.25"); zero and negative
// zero give "0.0".
QString dsFormatTrim(double value);
// A table row position: 2 decimals, "—" without one.
QString dsFormatTableRow(std::optional<double> value);

class DsTankFormController : public QObject {
  Q_OBJECT
 public:
  enum class Field {
    name,
    sounding,
    soundingCorrection,
    volume,
    density,
    weight,
    soundingInterval,
    trimInterval,
    volFloorT1,
    volFloorT2,
    volCeilT1,
    volCeilT2,
    corrFloorT1,
    corrFloorT2,
    corrCeilT1,
    corrCeilT2,
  };
  static constexpr int kFieldCount = 16;

  // The interval writes go through database; failures to crashLogger.
  DsTankFormController(DsTankFormInputs inputs, AppDatabase& database, CrashLogger& crashLogger,
                       QObject* parent = nullptr);
  // The program's database and crash log.
  explicit DsTankFormController(DsTankFormInputs inputs, QObject* parent = nullptr);

  const DsTankFormInputs& inputs() const { return inputs_; }
  bool isEditing() const { return inputs_.existingTank.has_value(); }

  const QString& text(Field field) const { return texts_[index(field)]; }
  // A user's edit of a field: stores the text and does what that edit does to
  // the auto flags and the auto-filled fields, then emits changed().
  void edit(Field field, const QString& text);
  // The first number field, in field order, holding text that is not a
  // number ("Not a number" under it): submit() refuses until it is corrected
  // or emptied.
  std::optional<Field> firstRefusedNumber() const;
  // How a field reads its text: the correction and its cells take a sign.
  static NumberFormat formatOf(Field field);
  // The field the table's quantity fills: the weight for fresh water, else
  // the volume.
  Field quantityField() const { return inputs_.freshWater ? Field::weight : Field::volume; }

  // Table settings, from the inputs until the settings question answers.
  std::optional<DsTankCorrectionMode> correctionMode() const { return mode_; }
  std::optional<DsTankCorrectionUnit> correctionUnit() const { return unit_; }
  bool settingsResolved() const;
  // The tables carry a sounding correction.
  bool hasCorrectionStage() const;
  // The quantity table has trim columns (otherwise it is even-keel).
  bool quantityHasTrimColumns() const;

  bool tablesExpanded() const { return tablesExpanded_; }
  bool settingsBusy() const { return settingsBusy_; }
  bool correctionAuto() const { return correctionAuto_; }
  bool quantityAuto() const { return quantityAuto_; }
  bool densityInherited() const { return densityInherited_; }

  // Opens or closes the tables section; while the settings are unknown it
  // asks for them first and opens only when they come back.
  QCoro::Task<> toggleTables();

  // Sounding and correction, metres.
  std::optional<double> observedSounding() const;
  std::optional<double> correctionMetres() const;
  std::optional<double> adjustedSounding() const;
  // Rows of the correction table (at the observed sounding), of the quantity
  // table (at the adjusted sounding), and the table trims around the survey
  // trim.
  std::optional<DsTableRows> correctionRows() const;
  std::optional<DsTableRows> quantityRows() const;
  std::optional<DsTableRows> trimBracket() const;
  // The table readings.
  std::optional<double> interpolatedCorrection() const;
  std::optional<double> interpolatedQuantity() const;

  // A ballast tank's weight from its volume and density; none for fresh water.
  std::optional<double> derivedWeight() const;
  bool awaitingCommonDensity() const;
  std::optional<double> densityToStore() const;
  std::optional<double> volumeToStore() const;
  // Whether the weight is typed (fresh water, or ballast without a derived
  // weight) rather than shown as derived.
  bool weightIsTyped() const { return !derivedWeight(); }

  // The correction cells and the quantity cells on screen, in their order
  // (two or four each).
  std::vector<Field> correctionCells() const;
  std::vector<Field> quantityCells() const;
  QString cellLabel(Field cell) const;
  // The lines of the table cards.
  QString observedSoundingText() const;
  QString surveyTrimText() const;
  QString tableTrimsText() const;
  QString adjustedSoundingText() const;

  // Validation messages of the last submission (empty when satisfied).
  const QString& nameError() const { return nameError_; }
  const QString& weightError() const { return weightError_; }

  // Validates; when the form is complete remembers the intervals on the job
  // and gives the result to hand back, else none (messages set).
  std::optional<DsTankFormResult> submit();

  // Any field differs from what the form opened with.
  bool hasUnsavedEdits() const;

 Q_SIGNALS:
  void changed();

 private:
  static constexpr int index(Field field) { return static_cast<int>(field); }
  std::optional<double> number(Field field) const;
  // Fills the auto fields from the table readings, correction first.
  void syncAutoFields();
  void rememberIntervals();

  DsTankFormInputs inputs_;
  AppDatabase& database_;
  CrashLogger& crashLogger_;
  std::array<QString, kFieldCount> texts_;
  std::array<QString, kFieldCount> initialTexts_;
  std::optional<DsTankCorrectionMode> mode_;
  std::optional<DsTankCorrectionUnit> unit_;
  bool tablesExpanded_ = false;
  bool settingsBusy_ = false;
  bool correctionAuto_ = false;
  bool quantityAuto_ = false;
  bool densityInherited_ = false;
  QString nameError_;
  QString weightError_;
};

}  // namespace tw

Q_DECLARE_METATYPE(tw::DsTankFormResult)
