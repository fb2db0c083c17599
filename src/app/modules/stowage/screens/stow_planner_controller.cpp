#include "modules/stowage/screens/stow_planner_controller.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/write_failure.h"
#include "core/logging/crash_logger.h"
#include "modules/stowage/engine/stowage_engine.h"
#include "modules/stowage/presentation/stow_diagram_data.h"
#include "modules/stowage/presentation/stow_job_id_argument.h"
#include "modules/stowage/presentation/stow_number_text.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "shared/input/typed_number.h"

#include <QDateTime>

#include <chrono>
#include <unordered_map>

namespace tw {
namespace {

std::vector<StowCellInput> cellsOf(const std::vector<StowEntry>& entries) {
  std::vector<StowCellInput> cells;
  cells.reserve(entries.size());
  for (const StowEntry& entry : entries) cells.push_back({entry.holdId, entry.gradeId, entry.tonnageMt});
  return cells;
}

std::vector<StowHoldInput> holdInputsOf(const std::vector<StowHold>& holds) {
  std::vector<StowHoldInput> inputs;
  inputs.reserve(holds.size());
  for (const StowHold& hold : holds) inputs.push_back({hold.id, hold.capacityM3});
  return inputs;
}

QString holdName(const StowHold& hold) { return QStringLiteral("Hold No.") + QString::number(hold.holdNo); }

}  // namespace

StowPlannerController::StowPlannerController(AppDatabase& database, CrashLogger& crashLogger, QObject* parent)
    : QObject(parent), database_(database), crashLogger_(crashLogger) {}

StowPlannerController::StowPlannerController(QObject* parent)
    : StowPlannerController(AppDatabase::instance(), CrashLogger::instance(), parent) {}

bool StowPlannerController::takeArgument(const QVariant& argument) {
  if (jobId_) return false;
  jobId_ = stowJobIdArgument(argument);
  return jobId_.has_value();
}

QCoro::Task<> StowPlannerController::load(bool seedDefaults) {
  if (!jobId_) co_return;
  const long long jobId = *jobId_;
  try {
    StowJobData data = StowJobDataRepository(database_).ensureRow(jobId);
    std::vector<StowHold> holds = StowHoldRepository(database_).holdsForJob(jobId);
    std::vector<StowGrade> grades = StowGradeRepository(database_).gradesForJob(jobId);
    std::vector<StowEntry> entries = StowEntryRepository(database_).entriesForJob(jobId, StowDataset::plan);
    jobData_ = std::move(data);
    holds_ = std::move(holds);
    grades_ = std::move(grades);
    entries_ = std::move(entries);
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    crashLogger_.recordHandledException(error, captureStack(), QStringLiteral("Stowage planner: load failed"));
    loadError_ = describeException(error);
    Q_EMIT changed();
    co_return;
  }
  if (seedDefaults) {
    fields_ = unit() == StowUnitSystem::cuft ? std::array<QString, 4>{QStringLiteral("55"), QStringLiteral("50"),
                                                                      QStringLiteral("60"), QStringLiteral("1")}
                                             : std::array<QString, 4>{QStringLiteral("1.55"), QStringLiteral("1.40"),
                                                                      QStringLiteral("1.70"), QStringLiteral("0.05")};
    ++fieldsGeneration_;
  }
  diagram_ = std::make_shared<const StowDiagramData>(StowDiagramData::build(entries_, grades_, holds_));
  Q_EMIT changed();
}

QCoro::Task<StowPlannerController::SeedOutcome> StowPlannerController::seedFinalFromPlan() {
  if (!jobId_ || seeding_) co_return SeedOutcome{};
  seeding_ = true;
  Q_EMIT changed();
  int copied = 0;
  std::exception_ptr error;
  try {
    copied = StowEntryRepository(database_).seedFinalFromPlan(*jobId_);
  } catch (...) {
    error = std::current_exception();
  }
  seeding_ = false;
  if (error) {
    crashLogger_.recordHandledException(error, captureStack(), QStringLiteral("Stowage planner: seeding failed"));
    logWriteFailure(QStringLiteral("[Stowage]"), error);
    Q_EMIT changed();
    co_return SeedOutcome{QStringLiteral("Could not seed: ") + writeFailureReason(error), true};
  }
  SeedOutcome outcome;
  outcome.notice = copied == 0 ? QStringLiteral("Nothing to copy - every plan cell already has a final entry.")
                               : QStringLiteral("Copied %1 plan %2 into Final.")
                                     .arg(copied)
                                     .arg(copied == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
  co_await load(false);
  co_return outcome;
}

void StowPlannerController::setFieldText(Field field, const QString& text) {
  QString& stored = fields_[static_cast<std::size_t>(field)];
  if (stored == text) return;
  stored = text;
  Q_EMIT changed();
}

StowUnitSystem StowPlannerController::unit() const {
  return jobData_ ? jobData_->unitSystem : StowUnitSystem(StowUnitSystem::cuft);
}

QString StowPlannerController::unitLabel() const {
  return unit() == StowUnitSystem::cuft ? QStringLiteral("cuft/mt") : QStringLiteral("m3/mt");
}

QString StowPlannerController::fieldLabel(Field field) const {
  switch (field) {
    case Field::AssumedSf: return QStringLiteral("Assumed SF (") + unitLabel() + QLatin1Char(')');
    case Field::SweepFrom: return QStringLiteral("From (") + unitLabel() + QLatin1Char(')');
    case Field::SweepTo: return QStringLiteral("To (") + unitLabel() + QLatin1Char(')');
    case Field::SweepStep: return QStringLiteral("Step");
  }
  return {};
}

std::optional<double> StowPlannerController::fieldSf(Field field) const {
  const std::optional<double> value = readTypedNumber(fieldText(field), kStowNumberFormat);
  if (!value || !(*value > 0)) return std::nullopt;
  return unit() == StowUnitSystem::cuft ? sfCuftToM3(*value) : *value;
}

StowPlannerController::ContractView StowPlannerController::contract() const {
  ContractView view;
  const double planned = StowageEngine::grandTotalMt(cellsOf(entries_));
  view.planned = QStringLiteral("Planned cargo: ") + stowTonnageText(planned);
  const auto check = StowageEngine::contractCheck(jobData_ ? jobData_->contractQtyMt : std::nullopt,
                                                  jobData_ ? jobData_->tolerancePct : std::nullopt, planned);
  if (!check) {
    view.prompt = QStringLiteral("Set a contract quantity on Setup to check against it.");
    return view;
  }
  view.contract =
      QStringLiteral("Contract: %1 mt (band %2 - %3)")
          .arg(stowTrimmedText(check->contractMt), stowTrimmedText(check->minMt), stowTrimmedText(check->maxMt));
  view.delta = QStringLiteral("Delta: ") + stowSignedTonnageText(check->deltaMt);
  view.within = check->within;
  view.chip = check->within ? QStringLiteral("WITHIN CONTRACT BAND") : QStringLiteral("OUTSIDE CONTRACT BAND");
  return view;
}

std::vector<StowPlannerController::Line> StowPlannerController::fillLines() const {
  std::unordered_map<long long, std::optional<double>> sfByGradeId;
  for (const StowGrade& grade : grades_) sfByGradeId.emplace(grade.id, grade.assumedSfM3PerMt);
  const std::vector<StowCellInput> cells = cellsOf(entries_);
  std::vector<Line> lines;
  lines.reserve(holds_.size());
  for (const StowHold& hold : holds_) {
    std::vector<StowCellInput> holdCells;
    for (const StowCellInput& cell : cells)
      if (cell.holdId == hold.id) holdCells.push_back(cell);
    Line line;
    line.left = holdName(hold) + QStringLiteral("  (") + stowTonnageText(StowageEngine::holdTotalMt(cells, hold.id)) +
                QLatin1Char(')');
    const std::optional<double> fill = StowageEngine::holdPlanFillPct(sfByGradeId, hold.capacityM3, holdCells);
    if (!fill) {
      line.right = QStringLiteral("-");
    } else {
      line.overstow = StowageEngine::isOverstow(*fill);
      line.right = stowTrimmedText(*fill, 1) + (line.overstow ? QStringLiteral("%  OVERSTOW") : QStringLiteral("%"));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

StowPlannerController::MaxCargoView StowPlannerController::maxCargo() const {
  MaxCargoView view;
  const std::optional<double> sf = fieldSf(Field::AssumedSf);
  if (!sf) return view;
  view.hasSf = true;
  for (const StowHold& hold : holds_) {
    const bool hasCapacity = hold.capacityM3 && *hold.capacityM3 > 0;
    view.holds.push_back(
        {holdName(hold), hasCapacity ? stowTonnageText(*hold.capacityM3 / *sf) : QStringLiteral("-"), false});
  }
  const std::optional<double> total = StowageEngine::maxCargoTotal(holdInputsOf(holds_), sf);
  view.total = total ? stowTonnageText(*total) : QStringLiteral("-");
  return view;
}

StowPlannerController::SweepView StowPlannerController::sweep() const {
  SweepView view;
  const auto from = fieldSf(Field::SweepFrom);
  const auto to = fieldSf(Field::SweepTo);
  const auto step = fieldSf(Field::SweepStep);
  if (!from || !to || !step) return view;
  // One row more than shown tells whether the range was cut.
  const std::vector<StowSweepRow> rows =
      StowageEngine::sfSweep(holdInputsOf(holds_), *from, *step, *to, kSweepRowsShown + 1);
  view.cut = rows.size() > kSweepRowsShown;
  const bool cuft = unit() == StowUnitSystem::cuft;
  for (std::size_t i = 0; i < rows.size() && i < kSweepRowsShown; ++i) {
    const StowSweepRow& row = rows[i];
    view.rows.push_back(
        {cuft ? stowTrimmedText(row.sfM3PerMt * kCubicFeetPerCubicMetre, 2) : stowTrimmedText(row.sfM3PerMt, 3),
         stowTrimmedText(row.maxCargoMt), false});
  }
  return view;
}

QString StowPlannerController::sweepHeading() const { return QStringLiteral("SF (") + unitLabel() + QLatin1Char(')'); }

QString StowPlannerController::firstSeededText() const {
  if (!jobData_ || !jobData_->finalSeededAt) return {};
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(jobData_->finalSeededAt->time_since_epoch()).count();
  return QStringLiteral("First seeded: ") +
         QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString StowPlannerController::seedButtonText() const {
  return seeding_ ? QStringLiteral("Seeding...") : QStringLiteral("Seed Final from Plan");
}

}  // namespace tw
