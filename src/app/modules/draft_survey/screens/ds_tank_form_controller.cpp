/*
 * Holds the state of the form for one deductible tank and works out its figures. Each field is
 * kept as text, and numbers, table rows and interpolated values are computed afresh from those
 * texts whenever they are asked for. An edit stores its text first, then decides whether the
 * correction and the quantity follow their tables, and writes the interpolated figures back into
 * the texts. The order matters: the correction is read at the observed sounding and shifts it, and
 * the quantity is read at the adjusted sounding that results. On submit the texts are checked and
 * turned into the reading to store, and changed table intervals are saved to the job.
 */
#include "modules/draft_survey/screens/ds_tank_form_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/logging/crash_logger.h"
#include "core/utils/number_text.h"
#include "modules/draft_survey/engine/ds_calculation_engine.h"
#include "modules/draft_survey/engine/ds_table_bracket.h"
#include "modules/draft_survey/presentation/ds_field_values.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "shared/input/typed_number.h"

#include <QPointer>

namespace tw {
namespace {

using Field = DsTankFormController::Field;
using Real = std::optional<double>;

const QString kDash = QStringLiteral("—");

// The four cells of one table as the form names them: rows floor and
// ceiling, trim columns T1 (trim floor) and T2 (trim ceiling).
struct TableCells {
  Real floorT1;
  Real floorT2;
  Real ceilT1;
  Real ceilT2;
};

// The engine's table reading, which takes the ceiling row's cells before the
// floor row's.
Real readTable(Real sounding, Real interval, Real trim, std::optional<DsTableRows> trims, const TableCells& cells) {
  const Real trimFloor = trims ? Real(trims->first) : std::nullopt;
  const Real trimCeiling = trims ? Real(trims->second) : std::nullopt;
  // Every argument here has the same type, so a swapped pair would still compile and silently
  // exchange rows or trims.
  return DsCalculationEngine::interpolateTankVolume(sounding, interval, trimFloor, trimCeiling, trim, cells.ceilT1,
                                                    cells.ceilT2, cells.floorT1, cells.floorT2);
}

// A stored correction in metres as the correction field shows it in unit;
// the product is rounded at 9 decimals so that 0.0123 m reads "12.3", not
// "12.299999999999999".
QString correctionFieldText(Real metres, std::optional<DsTankCorrectionUnit> unit) {
  // Without a unit the metres cannot be expressed, so the text stays empty; toggleTables() fills
  // it in once a unit has been chosen.
  if (!metres || !unit) return {};
  return dsFormatForField(roundHalfAwayFromZero(*metres * unit->unitsPerMetre(), 9));
}

bool isCorrectionCell(Field field) {
  return field == Field::corrFloorT1 || field == Field::corrFloorT2 || field == Field::corrCeilT1 ||
         field == Field::corrCeilT2;
}

bool isQuantityCell(Field field) {
  return field == Field::volFloorT1 || field == Field::volFloorT2 || field == Field::volCeilT1 ||
         field == Field::volCeilT2;
}

// A false result means a ceiling cell only if the field is a table cell at all; callers have to
// ensure that. The same holds for isT2Cell() and T1.
bool isFloorCell(Field field) {
  return field == Field::volFloorT1 || field == Field::volFloorT2 || field == Field::corrFloorT1 ||
         field == Field::corrFloorT2;
}

bool isT2Cell(Field field) {
  return field == Field::volFloorT2 || field == Field::volCeilT2 || field == Field::corrFloorT2 ||
         field == Field::corrCeilT2;
}

}  // namespace

QString dsFormatTrim(double value) {
  // Adding 0.0 turns a negative zero into a plain one.
  QString text = fixedQText(value + 0.0, 3);
  while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0"))) text.chop(1);
  return text;
}

QString dsFormatTableRow(std::optional<double> value) { return value ? fixedQText(*value, 2) : kDash; }

// mode_ and unit_ are taken from inputs_ because the parameter has been moved from by then; the
// class must therefore declare inputs_ before them.
DsTankFormController::DsTankFormController(DsTankFormInputs inputs, AppDatabase& database, CrashLogger& crashLogger,
                                           QObject* parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      database_(database),
      crashLogger_(crashLogger),
      mode_(inputs_.correctionMode),
      unit_(inputs_.correctionUnit) {
  const std::optional<DsDeductibleTank>& tank = inputs_.existingTank;
  const auto put = [this](Field field, const QString& text) { texts_[index(field)] = text; };
  if (tank) {
    put(Field::name, tank->tankName);
    put(Field::sounding, dsFormatForField(tank->soundingM));
    put(Field::volume, dsFormatForField(tank->volumeM3));
    put(Field::weight, dsFormatForField(tank->weightMt));
    put(Field::volFloorT1, dsFormatForField(tank->volFloorT1));
    put(Field::volFloorT2, dsFormatForField(tank->volFloorT2));
    put(Field::volCeilT1, dsFormatForField(tank->volCeilT1));
    put(Field::volCeilT2, dsFormatForField(tank->volCeilT2));
    put(Field::corrFloorT1, dsFormatForField(tank->corrFloorT1));
    put(Field::corrFloorT2, dsFormatForField(tank->corrFloorT2));
    put(Field::corrCeilT1, dsFormatForField(tank->corrCeilT1));
    put(Field::corrCeilT2, dsFormatForField(tank->corrCeilT2));
    put(Field::soundingCorrection, correctionFieldText(tank->soundingCorrectionM, inputs_.correctionUnit));
  }
  // A density stored with the tank wins over the inherited one. The flag is set only when the
  // inherited value is the one shown, and the first edit of the field clears it.
  const Real storedDensity = tank ? tank->density : std::nullopt;
  put(Field::density, dsFormatForField(storedDensity ? storedDensity : inputs_.inheritedDensity));
  densityInherited_ = !storedDensity && inputs_.inheritedDensity;
  put(Field::soundingInterval,
      dsFormatForField(tank && tank->tableDivision ? tank->tableDivision : inputs_.jobSoundingInterval));
  // A tank keeps no trim interval of its own.
  put(Field::trimInterval, dsFormatForField(inputs_.jobTrimInterval));

  // submit() stores table cells only when their table gave a value, so a stored floor T1 cell
  // marks a table that was in use. The stored figures are not recomputed here; they stand until an
  // edit triggers syncAutoFields().
  correctionAuto_ = tank && tank->corrFloorT1;
  quantityAuto_ = tank && tank->volFloorT1;
  const bool carriesTableData =
      tank && (tank->tableDivision || tank->corrFloorT1 || tank->corrCeilT1 || tank->volFloorT1 || tank->volCeilT1);
  // The tables open by themselves only if the mode, and the unit where one is needed, are already
  // known; otherwise toggleTables() has to ask first.
  tablesExpanded_ = carriesTableData && settingsResolved();
  // Must follow the last put(), since hasUnsavedEdits() compares against this copy and prefilled
  // values would otherwise count as edits.
  initialTexts_ = texts_;
}

DsTankFormController::DsTankFormController(DsTankFormInputs inputs, QObject* parent)
    : DsTankFormController(std::move(inputs), AppDatabase::instance(), CrashLogger::instance(), parent) {}

// Parsing in number() and the refusal checks both take the format from here, so a text is judged
// and read by the same rule. Only the correction and its table cells use the signed format.
NumberFormat DsTankFormController::formatOf(Field field) {
  switch (field) {
    case Field::soundingCorrection:
    case Field::corrFloorT1:
    case Field::corrFloorT2:
    case Field::corrCeilT1:
    case Field::corrCeilT2: return kDsSignedFormat;
    default: return kDsDecimalFormat;
  }
}

std::optional<double> DsTankFormController::number(Field field) const {
  return readTypedNumber(text(field), formatOf(field));
}

// Editing an interval or a table cell puts the figure back under its table if the table now gives
// a value, even after it was typed by hand. Typing the correction or the quantity itself ends the
// following.
void DsTankFormController::edit(Field field, const QString& text) {
  // Comes first because the interpolations below read texts_, the new text included.
  texts_[index(field)] = text;
  if (field == Field::sounding) {
    // The flags stay as they are: a hand-typed figure survives a new sounding, and a followed one
    // is read again.
    syncAutoFields();
  } else if (field == Field::soundingInterval || field == Field::trimInterval) {
    correctionAuto_ = interpolatedCorrection().has_value();
    quantityAuto_ = interpolatedQuantity().has_value();
    syncAutoFields();
  } else if (isCorrectionCell(field)) {
    correctionAuto_ = interpolatedCorrection().has_value();
    syncAutoFields();
  } else if (isQuantityCell(field)) {
    quantityAuto_ = interpolatedQuantity().has_value();
    syncAutoFields();
  } else if (field == Field::soundingCorrection) {
    correctionAuto_ = false;
    // The correction no longer follows its table, but a followed quantity must still be read again
    // at the newly adjusted sounding.
    syncAutoFields();
  } else if (field == quantityField()) {
    quantityAuto_ = false;
  } else if (field == Field::density) {
    densityInherited_ = false;
  }
  Q_EMIT changed();
}

// Writes to texts_ directly, not through edit(), which would take the figure for a typed one and
// clear its flag. If a table gives no value, the previous text is left in place.
void DsTankFormController::syncAutoFields() {
  if (correctionAuto_) {
    // The rounded text is what later steps read: an interpolated 1.23456 is written as "1.2346",
    // and with 100 units per metre the sounding is adjusted by 0.012346 m.
    if (const Real correction = interpolatedCorrection())
      texts_[index(Field::soundingCorrection)] = fixedQText(*correction, 4);
  }
  // After the correction, so the quantity is read at the sounding it adjusts.
  if (quantityAuto_) {
    if (const Real quantity = interpolatedQuantity()) texts_[index(quantityField())] = fixedQText(*quantity, 3);
  }
}

// Volume mode has no sounding correction, so it needs no unit; the other modes are incomplete
// without one.
bool DsTankFormController::settingsResolved() const {
  if (!mode_) return false;
  return *mode_ == DsTankCorrectionMode::volume || unit_.has_value();
}

bool DsTankFormController::hasCorrectionStage() const {
  return mode_ && (*mode_ == DsTankCorrectionMode::sounding || *mode_ == DsTankCorrectionMode::both);
}

// In sounding mode the trim is already accounted for by the correction table, so the quantity
// table has one value per row.
bool DsTankFormController::quantityHasTrimColumns() const {
  return mode_ && (*mode_ == DsTankCorrectionMode::volume || *mode_ == DsTankCorrectionMode::both);
}

// Closing needs no conditions. Opening with unresolved settings asks for them first, and the
// tables open only if an answer comes back.
QCoro::Task<> DsTankFormController::toggleTables() {
  if (tablesExpanded_) {
    tablesExpanded_ = false;
    Q_EMIT changed();
    co_return;
  }
  if (settingsResolved()) {
    tablesExpanded_ = true;
    Q_EMIT changed();
    co_return;
  }
  if (settingsBusy_ || !inputs_.ensureTableSettings) co_return;
  // Blocks a second question while the first is still open.
  settingsBusy_ = true;
  Q_EMIT changed();
  // The controller may be destroyed during the await, so no member may be touched after it until
  // this pointer has been checked.
  QPointer<DsTankFormController> self(this);
  // A copy in this frame: the callback must outlive the form if it closes
  // while the question is open.
  DsEnsureTankTableSettings ask = inputs_.ensureTableSettings;
  std::optional<DsTankTableSettings> settings;
  // The exception is held back so that the busy flag is cleared and listeners are told before it
  // goes on to the caller; otherwise the tables could not be opened again.
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<DsTankTableSettings>> asking = ask();
    settings = co_await std::move(asking);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the form gone there is nothing left to update, and a caught failure is dropped as well.
  if (!self) co_return;
  settingsBusy_ = false;
  if (settings) {
    mode_ = settings->mode;
    unit_ = settings->unit;
    tablesExpanded_ = true;
    // The field may be empty because the stored metres had no unit to be shown in when the form
    // opened. Text already typed is left alone.
    if (text(Field::soundingCorrection).isEmpty()) {
      const Real stored = inputs_.existingTank ? inputs_.existingTank->soundingCorrectionM : std::nullopt;
      texts_[index(Field::soundingCorrection)] = correctionFieldText(stored, unit_);
    }
  }
  Q_EMIT changed();
  if (failure) std::rethrow_exception(failure);
}

std::optional<double> DsTankFormController::observedSounding() const { return number(Field::sounding); }

// Converts the typed correction from the chosen unit: 12.3 at 1000 units per metre gives 0.0123 m.
// In volume mode the result is empty even if the field holds text.
std::optional<double> DsTankFormController::correctionMetres() const {
  if (!hasCorrectionStage() || !unit_) return std::nullopt;
  const Real typed = number(Field::soundingCorrection);
  if (!typed) return std::nullopt;
  return *typed / unit_->unitsPerMetre();
}

std::optional<double> DsTankFormController::adjustedSounding() const {
  const Real observed = observedSounding();
  if (!observed) return std::nullopt;
  // A missing correction counts as zero, so the quantity can be read without one. An observed 2.5
  // m with a correction of -0.0123 m gives 2.4877 m.
  return *observed + correctionMetres().value_or(0.0);
}

std::optional<DsTableRows> DsTankFormController::correctionRows() const {
  return dsTableBracket(observedSounding(), number(Field::soundingInterval));
}

// Uses the adjusted sounding, so these rows can differ from correctionRows(): 2.49 m corrected by
// 0.02 m becomes 2.51 m, which passes a table row at 2.50 m.
std::optional<DsTableRows> DsTankFormController::quantityRows() const {
  return dsTableBracket(adjustedSounding(), number(Field::soundingInterval));
}

std::optional<DsTableRows> DsTankFormController::trimBracket() const {
  return dsTableBracket(inputs_.surveyTrim, number(Field::trimInterval));
}

// Reads at the observed sounding, as the adjusted one already contains the correction. The result
// is in the unit of the cells, not in metres, which is why it can go into the correction field
// unconverted.
std::optional<double> DsTankFormController::interpolatedCorrection() const {
  const TableCells cells{number(Field::corrFloorT1), number(Field::corrFloorT2), number(Field::corrCeilT1),
                         number(Field::corrCeilT2)};
  return readTable(observedSounding(), number(Field::soundingInterval), inputs_.surveyTrim, trimBracket(), cells);
}

std::optional<double> DsTankFormController::interpolatedQuantity() const {
  if (!mode_) return std::nullopt;
  // Without trim columns the T2 cells, the trim and its bracket are all passed as empty, so texts
  // left in the T2 cells cannot affect the reading.
  const bool acrossTrim = quantityHasTrimColumns();
  const TableCells cells{number(Field::volFloorT1), acrossTrim ? number(Field::volFloorT2) : std::nullopt,
                         number(Field::volCeilT1), acrossTrim ? number(Field::volCeilT2) : std::nullopt};
  return readTable(adjustedSounding(), number(Field::soundingInterval), acrossTrim ? inputs_.surveyTrim : std::nullopt,
                   acrossTrim ? trimBracket() : std::nullopt, cells);
}

// Volume times density: 100 m³ at 1.025 gives 102.5. An empty result makes submit() fall back on
// the weight field, as it does for fresh water.
std::optional<double> DsTankFormController::derivedWeight() const {
  if (inputs_.freshWater) return std::nullopt;
  const Real volume = number(Field::volume);
  if (!volume) return std::nullopt;
  const Real density = inputs_.commonDensityMode ? inputs_.commonDensity : number(Field::density);
  // The zero lets the tank be submitted before the common density is known.
  if (density) return *volume * *density;
  // In common mode the tank waits for the survey's density.
  return inputs_.commonDensityMode ? Real(0.0) : std::nullopt;
}

bool DsTankFormController::awaitingCommonDensity() const { return inputs_.commonDensityMode && !inputs_.commonDensity; }

// The common density is stored only alongside a volume. Otherwise the field's own text counts, so
// an inherited density left unedited is stored with the tank.
std::optional<double> DsTankFormController::densityToStore() const {
  if (inputs_.freshWater) return std::nullopt;
  if (inputs_.commonDensityMode) return number(Field::volume) ? inputs_.commonDensity : std::nullopt;
  return number(Field::density);
}

std::optional<double> DsTankFormController::volumeToStore() const {
  if (inputs_.freshWater) return std::nullopt;
  return number(Field::volume);
}

// Without a trim bracket there are no two trims to label, so only the T1 column is offered.
std::vector<Field> DsTankFormController::correctionCells() const {
  if (!trimBracket()) return {Field::corrFloorT1, Field::corrCeilT1};
  return {Field::corrFloorT1, Field::corrFloorT2, Field::corrCeilT1, Field::corrCeilT2};
}

std::vector<Field> DsTankFormController::quantityCells() const {
  if (!quantityHasTrimColumns() || !trimBracket()) return {Field::volFloorT1, Field::volCeilT1};
  return {Field::volFloorT1, Field::volFloorT2, Field::volCeilT1, Field::volCeilT2};
}

// Builds labels such as "Volume at 2.50 m / trim 1.0"; until the rows can be worked out, a dash
// takes the place of the sounding.
QString DsTankFormController::cellLabel(Field cell) const {
  const bool correction = isCorrectionCell(cell);
  const std::optional<DsTableRows> rows = correction ? correctionRows() : quantityRows();
  const Real row = rows ? Real(isFloorCell(cell) ? rows->first : rows->second) : std::nullopt;
  const std::vector<Field> shown = correction ? correctionCells() : quantityCells();
  const std::optional<DsTableRows> trims = trimBracket();
  QString trimPart;
  // The bracket alone is not enough: in sounding mode it can exist while the quantity table still
  // has a single column.
  if (shown.size() == 4 && trims) {
    trimPart = QStringLiteral(" / trim ") + dsFormatTrim(isT2Cell(cell) ? trims->second : trims->first);
  }
  const QString at = QStringLiteral(" at ") + dsFormatTableRow(row) + QStringLiteral(" m") + trimPart;
  if (correction) {
    const QString unit = unit_ ? unit_->labelText() : QString();
    return QStringLiteral("Correction") + at + QStringLiteral(" (") + unit + QStringLiteral(")");
  }
  return inputs_.freshWater ? QStringLiteral("Quantity") + at + QStringLiteral(" (mt)") : QStringLiteral("Volume") + at;
}

QString DsTankFormController::observedSoundingText() const {
  const Real observed = observedSounding();
  return observed ? fixedQText(*observed, 3) + QStringLiteral(" m") : kDash;
}

QString DsTankFormController::surveyTrimText() const {
  return inputs_.surveyTrim ? fixedQText(*inputs_.surveyTrim, 4) + QStringLiteral(" m") : kDash;
}

QString DsTankFormController::tableTrimsText() const {
  const std::optional<DsTableRows> trims = trimBracket();
  if (!trims) return kDash;
  return dsFormatTrim(trims->first) + QStringLiteral(" / ") + dsFormatTrim(trims->second) + QStringLiteral(" m");
}

QString DsTankFormController::adjustedSoundingText() const {
  const Real adjusted = adjustedSounding();
  return adjusted ? fixedQText(*adjusted, 4) + QStringLiteral(" m") : kDash;
}

// Returns the first refused field in enum order. The cast relies on the Field values running from
// 0 without gaps, in step with texts_. The name is free text and is skipped.
std::optional<DsTankFormController::Field> DsTankFormController::firstRefusedNumber() const {
  for (int i = 0; i < kFieldCount; ++i) {
    const auto field = static_cast<Field>(i);
    if (field != Field::name && isRefusedNumberText(texts_[i], formatOf(field))) return field;
  }
  return std::nullopt;
}

// Both messages are set anew on each call, so a corrected field loses its old one. An empty result
// keeps the form open.
std::optional<DsTankFormResult> DsTankFormController::submit() {
  nameError_ = text(Field::name).trimmed().isEmpty() ? QStringLiteral("A tank name is required") : QString();
  // A weight that is present but unreadable gets no "required" message; firstRefusedNumber() holds
  // the form in that case.
  weightError_ =
      weightIsTyped() && !number(Field::weight) && !isRefusedNumberText(text(Field::weight), formatOf(Field::weight))
          ? QStringLiteral("A weight is required")
          : QString();
  // A field saying "Not a number" holds the form until it is corrected.
  if (!nameError_.isEmpty() || !weightError_.isEmpty() || firstRefusedNumber()) {
    Q_EMIT changed();
    return std::nullopt;
  }
  const Real weight = derivedWeight() ? derivedWeight() : number(Field::weight);
  if (!weight) return std::nullopt;
  // Runs after the checks, so a refused form leaves the job's intervals untouched.
  rememberIntervals();

  // A table counts as used only if it yields a value; the cells of a half-filled one are not
  // stored. The stage check is needed because interpolatedCorrection() does not look at the mode.
  const bool correctionUsed = hasCorrectionStage() && interpolatedCorrection();
  const bool quantityUsed = interpolatedQuantity().has_value();
  const bool anyUsed = correctionUsed || quantityUsed;
  const std::optional<DsTableRows> trims = trimBracket();
  const auto cell = [this, &trims](Field field, bool used) -> Real {
    // A T2 value means nothing without the trim it belongs to, so it is dropped when there is no
    // bracket.
    if (!used || (isT2Cell(field) && !trims)) return std::nullopt;
    return number(field);
  };

  DsTankFormResult result;
  result.tankName = text(Field::name).trimmed();
  DsTankReading& r = result.reading;
  r.soundingM = observedSounding();
  // Stored in metres whatever unit the form uses; correctionFieldText() converts it back on
  // reopening.
  r.soundingCorrectionM = correctionMetres();
  r.volumeM3 = volumeToStore();
  r.density = densityToStore();
  r.weightMt = *weight;
  // Both tables share the division and the trims, so these are kept if either table was used.
  r.tableDivision = anyUsed ? number(Field::soundingInterval) : std::nullopt;
  r.tableTrim1 = anyUsed && trims ? Real(trims->first) : std::nullopt;
  r.tableTrim2 = anyUsed && trims ? Real(trims->second) : std::nullopt;
  r.volFloorT1 = cell(Field::volFloorT1, quantityUsed);
  r.volFloorT2 = cell(Field::volFloorT2, quantityUsed);
  r.volCeilT1 = cell(Field::volCeilT1, quantityUsed);
  r.volCeilT2 = cell(Field::volCeilT2, quantityUsed);
  r.corrFloorT1 = cell(Field::corrFloorT1, correctionUsed);
  r.corrFloorT2 = cell(Field::corrFloorT2, correctionUsed);
  r.corrCeilT1 = cell(Field::corrCeilT1, correctionUsed);
  r.corrCeilT2 = cell(Field::corrCeilT2, correctionUsed);
  return result;
}

// Writes the intervals to the job, from which the constructor prefills a tank without its own
// division. A blank or unchanged interval is left out, and with nothing to save the database is
// not touched.
void DsTankFormController::rememberIntervals() {
  DbRow changedIntervals;
  const Real division = number(Field::soundingInterval);
  if (division && division != inputs_.jobSoundingInterval)
    changedIntervals.append(QStringLiteral("tank_table_division"), *division);
  const Real trimInterval = number(Field::trimInterval);
  if (trimInterval && trimInterval != inputs_.jobTrimInterval)
    changedIntervals.append(QStringLiteral("tank_trim_interval"), *trimInterval);
  if (changedIntervals.columns().empty()) return;
  // Remembering them is a convenience: a failure is logged, the tank still goes back.
  try {
    DsJobDataRepository(database_, nullptr).updateFields(inputs_.jobId, changedIntervals);
  } catch (...) {
    crashLogger_.recordHandledException(std::current_exception(), captureStack(),
                                        QStringLiteral("Remembering the tank table intervals failed"));
  }
}

// Compares texts, not numbers: typing the original text back counts as no edit, while "1.0"
// changed to "1.00" counts as one. Figures filled in from the tables count too.
bool DsTankFormController::hasUnsavedEdits() const { return texts_ != initialTexts_; }

}  // namespace tw
