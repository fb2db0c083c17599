/*
 * Holds one job's stowage setup in memory, namely its settings, holds and grades, and carries
 * edits to the database. takeArgument must accept a job id before loads and most edits do
 * anything. An edit runs its repository call through write(), which turns an exception into a
 * notice, and then reads the data again, so the lists shown come from the database. Capacities and
 * stowage factors are kept in cubic metres; the chosen unit matters only when they are shown or
 * read. The texts and numbers of the last load are kept to tell what the user really changed.
 */
#include "modules/stowage/screens/stow_setup_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/database/write_failure.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "core/utils/log.h"
#include "modules/stowage/engine/stowage_engine.h"
#include "modules/stowage/models/stow_grade_palette.h"
#include "modules/stowage/presentation/stow_number_text.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "shared/input/typed_number.h"

#include <algorithm>

namespace tw {
namespace {

QString storedText(const std::optional<QString>& value) { return value ? *value : QString(); }

// A missing number becomes an empty field, not a zero.
QString numberField(std::optional<double> value) { return value ? stowTrimmedText(*value) : QString(); }

// The trimmed text, or no value when it is empty.
DbValue textOrNull(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return DbNull{};
  return trimmed;
}

// A number field still showing the text the load put in keeps the stored
// value exactly: the field shows it at three decimals, and saving the other
// settings must not round it.
DbValue numberToStore(const QString& text, const QString& loadedText, std::optional<double> loaded) {
  // No value is stored as null. A text that is no number must therefore be stopped by
  // hasRefusedNumber beforehand.
  const std::optional<double> value = readKeptNumber(text, loadedText, loaded, kStowNumberFormat);
  if (!value) return DbNull{};
  return *value;
}

}  // namespace

// The three services are held by reference and must outlive the controller.
StowSetupController::StowSetupController(AppDatabase& database, JobIdentity& identity, CrashLogger& crashLogger,
                                         QObject* parent)
    : QObject(parent), database_(database), identity_(identity), crashLogger_(crashLogger) {}

StowSetupController::StowSetupController(QObject* parent)
    : StowSetupController(AppDatabase::instance(), JobIdentity::shared(), CrashLogger::instance(), parent) {}

// Takes the first whole-number argument and refuses any later one, so the controller stays with
// one job for life. A text such as "12" or a floating-point value is refused and leaves the way
// open for another argument.
bool StowSetupController::takeArgument(const QVariant& argument) {
  if (jobId_) return false;
  const int type = argument.typeId();
  if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
      type != QMetaType::ULongLong) {
    return false;
  }
  jobId_ = argument.toLongLong();
  return true;
}

QCoro::Task<> StowSetupController::load() {
  if (!jobId_) co_return;
  try {
    // All four reads come before the first member is assigned. If one throws, the previous lists,
    // fields and unit stay as they were.
    const StowJobData data = StowJobDataRepository(database_).ensureRow(*jobId_);
    const std::optional<StowJob> job = StowJobRepository(database_, identity_).jobById(*jobId_);
    std::vector<StowHold> holds = StowHoldRepository(database_).holdsForJob(*jobId_);
    std::vector<StowGrade> grades = StowGradeRepository(database_).gradesForJob(*jobId_);
    holds_ = std::move(holds);
    grades_ = std::move(grades);
    unit_ = loadedUnit_ = data.unitSystem;
    // These texts are the baseline for hasUnsavedSettings and numberToStore. A job that is not
    // found gives an empty vessel.
    fields_ = StowSetupFields{job ? storedText(job->vessel) : QString(),
                              storedText(data.refNo),
                              storedText(data.loadport),
                              storedText(data.dischargePort),
                              storedText(data.cargoDescription),
                              numberField(data.contractQtyMt),
                              numberField(data.tolerancePct)};
    // The unrounded numbers are kept beside their texts, so an untouched field can be saved back
    // exactly.
    loadedContractQty_ = data.contractQtyMt;
    loadedTolerance_ = data.tolerancePct;
    loading_ = false;
  } catch (...) {
    fail(QStringLiteral("load"), std::current_exception());
    co_return;
  }
  // fieldsReloaded comes from this method alone. reloadLists sends just changed(), which tells
  // listeners that the settings texts were not replaced.
  Q_EMIT fieldsReloaded();
  Q_EMIT changed();
}

// Reads the holds and grades but leaves fields_ and unit_ alone, so adding a hold does not discard
// settings typed and not yet saved, as a full load() would.
QCoro::Task<> StowSetupController::reloadLists() {
  if (!jobId_) co_return;
  try {
    std::vector<StowHold> holds = StowHoldRepository(database_).holdsForJob(*jobId_);
    std::vector<StowGrade> grades = StowGradeRepository(database_).gradesForJob(*jobId_);
    holds_ = std::move(holds);
    grades_ = std::move(grades);
  } catch (...) {
    fail(QStringLiteral("load"), std::current_exception());
    co_return;
  }
  Q_EMIT changed();
}

// Changes how volumes are shown and read, not the stored values. The choice itself is stored with
// the other settings, and until then it counts as unsaved.
void StowSetupController::setUnit(StowUnitSystem unit) {
  if (unit == unit_) return;
  unit_ = unit;
  Q_EMIT changed();
}

// Says no while loading, when there is no valid baseline to compare with.
bool StowSetupController::hasUnsavedSettings(const StowSetupFields& shown) const {
  return !loading_ && (shown != fields_ || unit_ != loadedUnit_);
}

QCoro::Task<bool> StowSetupController::saveSettings(StowSetupFields fields) {
  if (!jobId_ || saving_) co_return false;
  // A number field saying "Not a number" holds the save (the screen names
  // it): nothing is stored as empty in its place.
  if (hasRefusedNumber(fields)) co_return false;
  saving_ = true;
  Q_EMIT changed();
  const long long jobId = *jobId_;
  // write() lets no exception through, so saving_ is always cleared below. Otherwise one failed
  // save would block every later one.
  const bool saved = write([&] { writeSettings(jobId, fields); });
  saving_ = false;
  Q_EMIT changed();
  if (!saved) co_return false;
  Q_EMIT notice(QStringLiteral("Settings saved"), 4000);
  // Reading back makes the saved values the new baseline, so hasUnsavedSettings turns false.
  // load() reports its own failure, and the result here stays true because the save itself
  // succeeded.
  co_await load();
  co_return true;
}

// Runs straight through without a coroutine or a signal, so nothing depends on an event loop that
// may be ending. It calls writeSettings directly because write() would report a failure through a
// notice.
void StowSetupController::keepSettingsAtExit(const StowSetupFields& fields) {
  if (!jobId_ || !hasUnsavedSettings(fields)) return;
  if (hasRefusedNumber(fields)) {
    logLine(QStringLiteral("[Stowage]"),
            QStringLiteral("job %1: settings typed were not kept, a number field holds no number").arg(*jobId_));
    return;
  }
  try {
    writeSettings(*jobId_, fields);
    logLine(QStringLiteral("[Stowage]"), QStringLiteral("job %1: settings typed were kept at the end").arg(*jobId_));
  } catch (...) {
    // Nobody is left to tell.
    logWriteFailure(QStringLiteral("[Stowage]"), std::current_exception());
    crashLogger_.recordHandledException(std::current_exception(), captureStack(),
                                        QStringLiteral("Stowage setup: save at the end failed"));
  }
}

// A number field added to the settings must be tested here too, or a text that cannot be read
// would be stored as null.
bool StowSetupController::hasRefusedNumber(const StowSetupFields& fields) {
  return isRefusedNumberText(fields.contractQty, kStowNumberFormat) ||
         isRefusedNumberText(fields.tolerance, kStowNumberFormat);
}

// Lets exceptions out to the caller. fields_ must still hold the texts of the last load, since
// untouched numbers are recognised by comparing with them.
void StowSetupController::writeSettings(long long jobId, const StowSetupFields& fields) {
  std::vector<std::pair<QString, DbValue>> columns{
      {QStringLiteral("unit_system"), unit_.codeText()},
      {QStringLiteral("ref_no"), textOrNull(fields.refNo)},
      {QStringLiteral("loadport"), textOrNull(fields.loadport)},
      {QStringLiteral("discharge_port"), textOrNull(fields.dischargePort)},
      {QStringLiteral("cargo_description"), textOrNull(fields.cargoDescription)},
      {QStringLiteral("contract_qty_mt"), numberToStore(fields.contractQty, fields_.contractQty, loadedContractQty_)},
      {QStringLiteral("tolerance_pct"), numberToStore(fields.tolerance, fields_.tolerance, loadedTolerance_)}};
  const DbRow values(columns);
  // The settings and the vessel belong to two repositories. One transaction makes both changes
  // stand or neither.
  database_.database().transaction([&](SqliteDatabase&) {
    StowJobDataRepository(database_).updateFields(jobId, values);
    StowJobRepository(database_, identity_).updateVessel(jobId, fields.vessel);
  });
}

QCoro::Task<> StowSetupController::addHold() {
  if (!jobId_) co_return;
  long long highest = 0;
  // The new number follows the highest in use, not the count: holds 1, 2 and 4 give 5, where
  // counting would give 4 again. With no holds it is 1.
  for (const StowHold& hold : holds_) highest = std::max(highest, hold.holdNo);
  const long long jobId = *jobId_;
  const auto sortOrder = static_cast<long long>(holds_.size());
  if (!write([&] { StowHoldRepository(database_).insertHold(jobId, highest + 1, sortOrder); })) co_return;
  co_await reloadLists();
}

QCoro::Task<> StowSetupController::applyCapacity(long long holdId, QString text) {
  const QString trimmed = text.trimmed();
  for (const StowHold& hold : holds_) {
    if (hold.id != holdId) continue;
    const std::optional<double> shown = capacityInUnit(hold);
    // Text equal to what is already shown is no edit. Reading it back would replace the stored
    // capacity with its rounded display, and the unit conversion would shift it further.
    if (shown ? trimmed == stowTrimmedText(*shown) : trimmed.isEmpty()) co_return;
  }
  std::optional<double> capacityM3;
  if (!trimmed.isEmpty()) {
    const std::optional<double> typed = readTypedNumber(trimmed, kStowNumberFormat);
    // Zero, a negative number or unreadable text ends here without a write, and the stored
    // capacity stays. Empty text skips this block and clears the capacity.
    if (!typed || *typed <= 0) co_return;
    capacityM3 = toM3(*typed);
  }
  if (!write([&] { StowHoldRepository(database_).updateHold(holdId, capacityM3, !capacityM3); })) co_return;
  co_await reloadLists();
}

QCoro::Task<> StowSetupController::removeHold(long long holdId) {
  if (!write([&] { StowHoldRepository(database_).deleteHold(holdId); })) co_return;
  co_await reloadLists();
}

// Without an id a grade is inserted, with one it is updated. The name and the range of the factor
// are not checked here; readGradeInput does that beforehand.
QCoro::Task<> StowSetupController::saveGrade(std::optional<long long> gradeId, StowGradeInput input) {
  if (!jobId_) co_return;
  std::optional<double> sfM3 = input.sf ? std::optional<double>(toM3(*input.sf)) : std::nullopt;
  if (gradeId && input.sf) {
    for (const StowGrade& grade : grades_) {
      const std::optional<double> shown = grade.id == *gradeId ? sfInUnit(grade) : std::nullopt;
      // A factor that still reads the same as the stored one keeps the stored value. With 1.23456
      // shown as 1.235, saving a new name leaves 1.23456 in place.
      if (shown && stowTrimmedText(*shown) == stowTrimmedText(*input.sf)) sfM3 = grade.assumedSfM3PerMt;
    }
  }
  const long long jobId = *jobId_;
  const auto sortOrder = static_cast<long long>(grades_.size());
  const bool written = write([&] {
    StowGradeRepository grades(database_);
    if (gradeId) {
      grades.updateGrade(*gradeId, input.name, input.colour, sfM3, !sfM3);
    } else {
      grades.insertGrade(jobId, input.name, input.colour, sfM3, sortOrder);
    }
  });
  if (!written) co_return;
  co_await reloadLists();
}

QCoro::Task<> StowSetupController::removeGrade(long long gradeId) {
  if (!write([&] { StowGradeRepository(database_).deleteGrade(gradeId); })) co_return;
  co_await reloadLists();
}

// An empty result means the count could not be read, which differs from a count of 0. Going
// through write() is what catches the exception.
std::optional<long long> StowSetupController::entryCountForGrade(long long gradeId) {
  std::optional<long long> count;
  write([&] { count = StowGradeRepository(database_).entryCountForGrade(gradeId); });
  return count;
}

QString StowSetupController::unitLabel() const {
  return unit_ == StowUnitSystem::m3 ? QStringLiteral("m3") : QStringLiteral("cuft");
}

std::optional<double> StowSetupController::capacityInUnit(const StowHold& hold) const {
  if (!hold.capacityM3) return std::nullopt;
  return unit_ == StowUnitSystem::cuft ? *hold.capacityM3 * kCubicFeetPerCubicMetre : *hold.capacityM3;
}

// The same factor serves capacities and stowage factors, because only the volume changes unit and
// the tonne does not.
std::optional<double> StowSetupController::sfInUnit(const StowGrade& grade) const {
  if (!grade.assumedSfM3PerMt) return std::nullopt;
  return unit_ == StowUnitSystem::cuft ? *grade.assumedSfM3PerMt * kCubicFeetPerCubicMetre : *grade.assumedSfM3PerMt;
}

// The inverse of the two conversions above. It uses the unit in force at the call, so the value
// must have been typed in that unit.
double StowSetupController::toM3(double value) const {
  return unit_ == StowUnitSystem::cuft ? value / kCubicFeetPerCubicMetre : value;
}

QString StowSetupController::capacityText(const StowHold& hold) const {
  const std::optional<double> capacity = capacityInUnit(hold);
  if (!capacity) return QStringLiteral("Capacity not set");
  return QStringLiteral("Capacity: ") + stowTrimmedText(*capacity) + QLatin1Char(' ') + unitLabel();
}

QString StowSetupController::sfText(const StowGrade& grade) const {
  const std::optional<double> sf = sfInUnit(grade);
  if (!sf) return QStringLiteral("No assumed SF");
  return QStringLiteral("Assumed SF: ") + stowTrimmedText(*sf) + QLatin1Char(' ') + sfUnitLabel();
}

std::uint32_t StowSetupController::nextGradeColour() const {
  std::vector<std::uint32_t> used;
  used.reserve(grades_.size());
  for (const StowGrade& grade : grades_) used.push_back(grade.colour);
  return nextStowGradeColour(used);
}

// Gives no value for an empty name or a factor that is unreadable, zero or negative. A blank
// factor is allowed and means none is assumed. The number stays in the unit shown, and saveGrade
// converts it.
std::optional<StowGradeInput> StowSetupController::readGradeInput(const QString& name, std::uint32_t colour,
                                                                  const QString& sf) {
  StowGradeInput input{name.trimmed(), colour, std::nullopt};
  if (input.name.isEmpty()) return std::nullopt;
  if (!sf.trimmed().isEmpty()) {
    input.sf = readTypedNumber(sf, kStowNumberFormat);
    if (!input.sf || *input.sf <= 0) return std::nullopt;
  }
  return input;
}

QString StowSetupController::holdTitle(long long holdNo) {
  return QStringLiteral("Hold No.") + QString::number(holdNo);
}

QString StowSetupController::removeGradeMessage(long long entries) {
  if (entries <= 0) return QStringLiteral("This grade has no tonnage entries.");
  return QStringLiteral("This deletes %1 tonnage %2 with it. This cannot be undone.")
      .arg(entries)
      .arg(entries == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
}

// Runs the work at once and catches whatever it throws. Callers test the result and skip the
// reload when it is false.
bool StowSetupController::write(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (...) {
    fail(QStringLiteral("save"), std::current_exception());
    return false;
  }
}

void StowSetupController::fail(const QString& what, std::exception_ptr error) {
  // The stack is captured here, so it shows who called fail() and not where the exception was
  // thrown.
  crashLogger_.recordHandledException(error, captureStack(), QStringLiteral("Stowage setup: ") + what + " failed");
  if (what == QLatin1String("load")) {
    Q_EMIT notice(QStringLiteral("Could not save: ") + describeException(error), 4000);
    return;
  }
  logWriteFailure(QStringLiteral("[Stowage]"), error);
  Q_EMIT notice(QStringLiteral("Could not save: ") + writeFailureReason(error), 4000);
}

}  // namespace tw
