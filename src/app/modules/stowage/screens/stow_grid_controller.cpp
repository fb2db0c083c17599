/*
 * Holds one job's distribution data, read from and written to the database, and turns it into the
 * rows and texts a grid shows. Nothing is read until takeArgument() has taken a job id. load()
 * replaces settings, holds, grades and entries together, while refreshEntries() replaces just the
 * entries; on success both rebuild the diagram data and then emit changed(). Edits to entries
 * write first and then read back, so entries_ comes from the database and not from what was typed.
 * Failed writes go through writeFailed(), which logs, notifies and reads the entries again.
 */
#include "modules/stowage/screens/stow_grid_controller.h"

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

#include <algorithm>
#include <unordered_map>

namespace tw {
namespace {

// A field's value as a stored quantity: none clears it, a number of zero or
// more is that number, a negative one gives no write.
std::optional<std::optional<double>> typedQuantity(std::optional<double> value) {
  // The outer optional answers whether to write at all and the inner one what to write, so callers
  // must test the outer before dereferencing it. A cleared field returns an outer that holds an
  // empty inner, which is not the same as the bare nullopt below.
  if (!value) return std::optional<double>();
  if (*value < 0) return std::nullopt;
  // -0.0 < 0 is false, so minus zero gets past the check above; adding 0.0 turns it into plain
  // 0.0.
  return std::optional<double>(*value + 0.0);  // "-0" is stored as 0
}

// Reduces entries to hold, grade and tonnage for the engine's sums. An entry without a tonnage is
// passed on with an empty one, not left out.
std::vector<StowCellInput> cellsOf(const std::vector<StowEntry>& entries) {
  std::vector<StowCellInput> cells;
  cells.reserve(entries.size());
  for (const StowEntry& entry : entries) cells.push_back({entry.holdId, entry.gradeId, entry.tonnageMt});
  return cells;
}

// The hold's entries by layer order, lowest first (ties keep their read order).
std::vector<const StowEntry*> holdEntries(const std::vector<StowEntry>& entries, long long holdId) {
  // These point into the caller's vector and are valid only until it changes; load() and
  // refreshEntries() both replace entries_.
  std::vector<const StowEntry*> rows;
  for (const StowEntry& entry : entries)
    if (entry.holdId == holdId) rows.push_back(&entry);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const StowEntry* a, const StowEntry* b) { return a->layerOrder < b->layerOrder; });
  return rows;
}

}  // namespace

// Both services are kept by reference, so they must outlive the controller.
StowGridController::StowGridController(AppDatabase& database, CrashLogger& crashLogger, QObject* parent)
    : QObject(parent), database_(database), crashLogger_(crashLogger) {}

StowGridController::StowGridController(QObject* parent)
    : StowGridController(AppDatabase::instance(), CrashLogger::instance(), parent) {}

bool StowGridController::takeArgument(const QVariant& argument) {
  if (jobId_) return false;
  // An argument that is no job id leaves jobId_ empty, so a later call may still supply one. Once
  // set, the id stays for the controller's life.
  jobId_ = stowJobIdArgument(argument);
  return jobId_.has_value();
}

// Does not raise loading_ itself, so after a move or removal the screen keeps its widgets while
// the data is replaced. switchDataset() raises it beforehand when the widgets have to go.
QCoro::Task<> StowGridController::load() {
  if (!jobId_) co_return;
  const long long jobId = *jobId_;
  try {
    // All four reads land in locals first. If the grades fail to load, the members still hold the
    // previous matching set and not new holds beside old entries.
    StowJobData data = StowJobDataRepository(database_).ensureRow(jobId);
    std::vector<StowHold> holds = StowHoldRepository(database_).holdsForJob(jobId);
    std::vector<StowGrade> grades = StowGradeRepository(database_).gradesForJob(jobId);
    std::vector<StowEntry> entries = StowEntryRepository(database_).entriesForJob(jobId, dataset_);
    // Copied out before data is moved from on the next line.
    unit_ = data.unitSystem;
    jobData_ = std::move(data);
    holds_ = std::move(holds);
    grades_ = std::move(grades);
    entries_ = std::move(entries);
    // Reached only when every read has succeeded. A failed first load therefore leaves loading_
    // true, and the screen has to look at loadError() before isLoading().
    loading_ = false;
    loadError_.clear();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    record(QStringLiteral("load"), error);
    loadError_ = describeException(error);
    Q_EMIT changed();
    co_return;
  }
  // The diagram is derived from the members just set, so it is rebuilt before changed() makes
  // listeners fetch it.
  rebuildDiagram();
  Q_EMIT changed();
}

QCoro::Task<> StowGridController::refreshEntries() {
  if (!jobId_) co_return;
  try {
    entries_ = StowEntryRepository(database_).entriesForJob(*jobId_, dataset_);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    record(QStringLiteral("refresh"), error);
    // A failed refresh keeps the entries already held and reports by notice. loadError_ is left
    // alone, so the grid is not replaced by an error page.
    Q_EMIT notice(QStringLiteral("Could not load: ") + describeException(error));
    co_return;
  }
  rebuildDiagram();
  Q_EMIT changed();
}

QCoro::Task<> StowGridController::switchDataset(StowDataset dataset) {
  if (dataset == dataset_) co_return;
  // Must change before load(), which reads the entries of whichever dataset this names. changed()
  // then goes out with loading_ set, so that the screen drops the old dataset's rows before the
  // new ones arrive.
  dataset_ = dataset;
  loading_ = true;
  Q_EMIT changed();
  co_await load();
}

QCoro::Task<> StowGridController::setTonnage(long long entryId, std::optional<double> typed) {
  if (!jobId_) co_return;
  const auto tonnage = typedQuantity(typed);
  // Points into entries_, so it is used for the write below and not after refreshEntries() has
  // replaced that vector.
  const StowEntry* entry = entryById(entryId);
  if (!tonnage || !entry) co_return;
  // co_await is not allowed inside a catch handler, so the exception is kept here and handled
  // after the block. The other writes follow the same pattern.
  std::exception_ptr error;
  try {
    StowEntryRepository(database_).upsertCell(*jobId_, entry->holdId, entry->gradeId, dataset_, entry->layerOrder,
                                              *tonnage);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    co_await writeFailed(QStringLiteral("tonnage"), error);
    co_return;
  }
  co_await refreshEntries();
}

std::vector<StowGrade> StowGridController::addCandidates(long long holdId) const {
  std::vector<StowGrade> candidates;
  for (const StowGrade& grade : grades_) {
    // entries_ covers the shown dataset alone, so a grade already in this hold under PLAN is still
    // offered under FINAL.
    const bool present = std::any_of(entries_.begin(), entries_.end(), [&](const StowEntry& entry) {
      return entry.holdId == holdId && entry.gradeId == grade.id;
    });
    if (!present) candidates.push_back(grade);
  }
  return candidates;
}

QCoro::Task<> StowGridController::addGrade(long long holdId, long long gradeId) {
  if (!jobId_) co_return;
  long long layer = 0;
  bool any = false;
  for (const StowEntry& entry : entries_) {
    if (entry.holdId != holdId) continue;
    // One above the highest layer order: orders 0, 1 and 4 give 5, and a hold without entries
    // gives 0. The flag marks the first match, so the initial 0 is not mistaken for an existing
    // order.
    layer = any ? std::max(layer, entry.layerOrder + 1) : entry.layerOrder + 1;
    any = true;
  }
  std::exception_ptr error;
  try {
    StowEntryRepository(database_).upsertCell(*jobId_, holdId, gradeId, dataset_, layer, std::nullopt);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    co_await writeFailed(QStringLiteral("add grade"), error);
    co_return;
  }
  co_await refreshEntries();
}

QCoro::Task<> StowGridController::removeEntry(long long entryId) {
  if (!jobId_) co_return;
  std::exception_ptr error;
  try {
    StowEntryRepository(database_).deleteEntry(entryId);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    co_await writeFailed(QStringLiteral("remove"), error);
    co_return;
  }
  co_await load();
}

QCoro::Task<> StowGridController::moveLayer(long long entryId, int step) {
  if (!jobId_) co_return;
  const StowEntry* moved = entryById(entryId);
  if (!moved) co_return;
  const long long holdId = moved->holdId;
  const std::vector<const StowEntry*> rows = holdEntries(entries_, holdId);
  std::vector<long long> ids;
  ids.reserve(rows.size());
  for (const StowEntry* row : rows) ids.push_back(row->id);
  const auto at = std::find(ids.begin(), ids.end(), entryId) - ids.begin();
  const auto target = at + step;
  // Moving the first layer up gives -1 and moving the last one down gives ids.size(); both stop
  // here without a write.
  if (target < 0 || target >= static_cast<long long>(ids.size())) co_return;
  // Erasing first makes target the final position in either direction. With ids 11, 12, 13 and 12
  // moved by +1, at is 1 and target is 2; erasing leaves 11, 13 and inserting at 2 gives 11, 13,
  // 12.
  ids.erase(ids.begin() + at);
  ids.insert(ids.begin() + target, entryId);
  std::exception_ptr error;
  try {
    StowEntryRepository(database_).reorderLayers(holdId, dataset_, ids);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    co_await writeFailed(QStringLiteral("move"), error);
    co_return;
  }
  co_await load();
}

QCoro::Task<> StowGridController::setTransitDraft(TransitDraft draft, std::optional<double> metres) {
  if (!jobId_) co_return;
  const auto value = typedQuantity(metres);
  if (!value) co_return;
  const QString column =
      draft == TransitDraft::Fwd ? QStringLiteral("transit_draft_fwd_m") : QStringLiteral("transit_draft_aft_m");
  std::exception_ptr error;
  try {
    // A cleared field is written as NULL. jobData_ is not touched and keeps the value of the last
    // load until the next one.
    StowJobDataRepository(database_).updateFields(*jobId_,
                                                  DbRow({{column, *value ? DbValue(**value) : DbValue(DbNull{})}}));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) co_await writeFailed(QStringLiteral("transit draft"), error);
}

QString StowGridController::totalCaption() const {
  return dataset_ == StowDataset::plan ? QStringLiteral("PLANNED CARGO") : QStringLiteral("TOTAL CARGO");
}

QString StowGridController::totalText() const {
  return stowTonnageText(StowageEngine::grandTotalMt(cellsOf(entries_)));
}

QString StowGridController::meanSfText() const {
  std::vector<StowHoldInput> holds;
  holds.reserve(holds_.size());
  for (const StowHold& hold : holds_) holds.push_back({hold.id, hold.capacityM3});
  const std::optional<double> mean = StowageEngine::meanSf(holds, cellsOf(entries_));
  return mean ? sfText(*mean) : QStringLiteral("-");
}

std::vector<StowGridController::HoldView> StowGridController::holdViews() const {
  std::unordered_map<long long, std::optional<double>> sfByGradeId;
  // emplace keeps the first grade if an id occurs twice, which matches what gradeById() finds.
  for (const StowGrade& grade : grades_) sfByGradeId.emplace(grade.id, grade.assumedSfM3PerMt);
  const bool cuft = unit_ == StowUnitSystem::cuft;

  std::vector<HoldView> views;
  views.reserve(holds_.size());
  for (const StowHold& hold : holds_) {
    HoldView view;
    view.holdId = hold.id;
    view.holdNo = hold.holdNo;
    view.title = QStringLiteral("HOLD NO.") + QString::number(hold.holdNo);
    if (!hold.capacityM3) {
      view.capacityText = QStringLiteral("no capacity");
    } else {
      // Capacities are held in cubic metres and converted for display only.
      view.capacityText = cuft ? stowTrimmedText(*hold.capacityM3 * kCubicFeetPerCubicMetre) + QStringLiteral(" cuft")
                               : stowTrimmedText(*hold.capacityM3) + QStringLiteral(" m3");
    }
    const std::vector<const StowEntry*> rows = holdEntries(entries_, hold.id);
    std::vector<StowCellInput> cells;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const StowEntry& entry = *rows[i];
      const StowGrade* grade = gradeById(entry.gradeId);
      RowView row;
      row.entryId = entry.id;
      // An entry whose grade is not in grades_ still gets a row, so its tonnage, which counts in
      // the total, stays visible and removable.
      row.gradeName = grade ? grade->name : QStringLiteral("Unknown grade");
      row.colour = grade ? grade->colour : kUnknownGradeColour;
      row.first = i == 0;
      row.last = i + 1 == rows.size();
      row.tonnageMt = entry.tonnageMt;
      view.rows.push_back(std::move(row));
      cells.push_back({entry.holdId, entry.gradeId, entry.tonnageMt});
    }
    const double total = StowageEngine::holdTotalMt(cells, hold.id);
    view.totalText = QStringLiteral("Hold total: ") + stowTonnageText(total);
    if (dataset_ == StowDataset::plan) {
      const std::optional<double> fill = StowageEngine::holdPlanFillPct(sfByGradeId, hold.capacityM3, cells);
      if (!fill) {
        view.figureText = QStringLiteral("Fill: -");
      } else {
        // Judged on the unrounded fill, not on the one-decimal text. Under FINAL this branch is
        // not taken and overstow stays false.
        view.overstow = StowageEngine::isOverstow(*fill);
        view.figureText = QStringLiteral("Fill: ") + stowTrimmedText(*fill, 1) +
                          (view.overstow ? QStringLiteral("%  OVERSTOW") : QStringLiteral("%"));
      }
    } else if (hold.capacityM3 && *hold.capacityM3 > 0 && total > 0) {
      // Capacity over loaded tonnage: 1250 m3 and 1000 mt give 1.25 m3/mt. The condition above
      // keeps out a missing capacity and a division by zero.
      view.figureText = QStringLiteral("Achieved SF: ") + sfText(*hold.capacityM3 / total);
    } else {
      view.figureText = QStringLiteral("SF: -");
    }
    views.push_back(std::move(view));
  }
  return views;
}

QString StowGridController::removeTitle(long long entryId) const {
  const StowEntry* entry = entryById(entryId);
  const StowGrade* grade = entry ? gradeById(entry->gradeId) : nullptr;
  return QStringLiteral("Remove ") + (grade ? grade->name : QStringLiteral("grade")) +
         QStringLiteral(" from this hold?");
}

QString StowGridController::sfText(double sfM3PerMt) const {
  return unit_ == StowUnitSystem::cuft
             ? stowTrimmedText(sfM3PerMt * kCubicFeetPerCubicMetre) + QStringLiteral(" cuft/mt")
             : stowTrimmedText(sfM3PerMt) + QStringLiteral(" m3/mt");
}

QString StowGridController::tonnageFieldText(std::optional<double> tonnageMt) {
  return tonnageMt ? stowTrimmedText(*tonnageMt) : QString();
}

QString StowGridController::draftFieldText(std::optional<double> draftM) {
  return draftM ? stowTrimmedText(*draftM, 2) : QString();
}

const StowEntry* StowGridController::entryById(long long entryId) const {
  const auto it =
      std::find_if(entries_.begin(), entries_.end(), [&](const StowEntry& entry) { return entry.id == entryId; });
  // The pointer goes stale once load() or refreshEntries() replaces entries_, so it must not be
  // kept across either.
  return it == entries_.end() ? nullptr : &*it;
}

const StowGrade* StowGridController::gradeById(long long gradeId) const {
  const auto it =
      std::find_if(grades_.begin(), grades_.end(), [&](const StowGrade& grade) { return grade.id == gradeId; });
  return it == grades_.end() ? nullptr : &*it;
}

void StowGridController::rebuildDiagram() {
  // A fresh const object replaces the old one; whoever still holds the earlier pointer keeps that
  // data unchanged.
  diagram_ = std::make_shared<const StowDiagramData>(StowDiagramData::build(entries_, grades_, holds_));
}

// The re-read comes last, so rows and totals are again built from stored entries after a write
// that did not go through.
QCoro::Task<> StowGridController::writeFailed(const QString& what, std::exception_ptr error) {
  record(what, error);
  logWriteFailure(QStringLiteral("[Stowage]"), error);
  Q_EMIT notice(QStringLiteral("Could not save: ") + writeFailureReason(error));
  co_await refreshEntries();
}

void StowGridController::record(const QString& what, std::exception_ptr error) {
  // The short name in what completes the message: "tonnage" gives "Stowage grid: tonnage failed".
  crashLogger_.recordHandledException(error, captureStack(), QStringLiteral("Stowage grid: ") + what + " failed");
}

}  // namespace tw
