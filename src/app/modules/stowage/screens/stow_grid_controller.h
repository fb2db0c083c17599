#pragma once
// The state of the distribution grid without its widgets: the shown dataset,
// the job's holds, grades and entries of that dataset, the settings row for
// the transit drafts, and every text the grid derives from them. Each typed
// tonnage or draft is written at once; the rows on screen are keyed by entry
// id so that a refresh never touches a field being typed in.

#include "modules/stowage/models/stow_entry.h"
#include "modules/stowage/models/stow_enums.h"
#include "modules/stowage/models/stow_grade.h"
#include "modules/stowage/models/stow_hold.h"
#include "modules/stowage/models/stow_job_data.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
struct StowDiagramData;

class StowGridController : public QObject {
  Q_OBJECT
 public:
  enum class TransitDraft { Fwd, Aft };

  // One entry row of a hold card.
  struct RowView {
    long long entryId = 0;
    QString gradeName;         // "Unknown grade" when the job has no such grade
    std::uint32_t colour = 0;  // ARGB; grey for an unknown grade
    bool first = false;        // "Move layer up" disabled
    bool last = false;         // "Move layer down" disabled
    std::optional<double> tonnageMt;
  };

  // One hold card.
  struct HoldView {
    long long holdId = 0;
    long long holdNo = 0;
    QString title;              // "HOLD NO.2"
    QString capacityText;       // "no capacity", "42377.6 cuft", "1200 m3"
    std::vector<RowView> rows;  // by layer order, lowest first
    QString totalText;          // "Hold total: 800 mt"
    QString figureText;         // the plan fill or the achieved SF
    bool overstow = false;      // the fill is above 100 %
  };

  StowGridController(AppDatabase& database, CrashLogger& crashLogger, QObject* parent = nullptr);
  // The program's database and crash log.
  explicit StowGridController(QObject* parent = nullptr);

  // Takes the route argument once: a whole number while no job is held. True
  // when a job id was taken.
  bool takeArgument(const QVariant& argument);
  std::optional<long long> jobId() const { return jobId_; }

  // The full load: settings row (created when missing), holds, grades and the
  // shown dataset's entries, all replaced at once. A failure sets loadError().
  QCoro::Task<> load();
  // Re-reads the shown dataset's entries only.
  QCoro::Task<> refreshEntries();
  // Shows the other dataset: the loading state, then a full load. The same
  // dataset does nothing.
  QCoro::Task<> switchDataset(StowDataset dataset);

  // A tonnage field's value after a change (NumberFieldCheck::value: while
  // its text is not a number, the tonnage from before the edit began): none
  // clears the stored tonnage, a number of zero or more is stored, a
  // negative one is ignored. Written with the entry's own layer order, then
  // the entries are read again.
  QCoro::Task<> setTonnage(long long entryId, std::optional<double> tonnage);
  // The job's grades not yet in the hold (shown dataset), in grade order.
  std::vector<StowGrade> addCandidates(long long holdId) const;
  // Adds an empty entry of the grade on top of the hold's layers.
  QCoro::Task<> addGrade(long long holdId, long long gradeId);
  QCoro::Task<> removeEntry(long long entryId);
  // Moves the entry one layer up (-1) or down (+1) within its hold.
  QCoro::Task<> moveLayer(long long entryId, int step);
  // A transit draft field's value after a change, taken like a tonnage;
  // writes its one column and reloads nothing.
  QCoro::Task<> setTransitDraft(TransitDraft draft, std::optional<double> metres);

  StowDataset dataset() const { return dataset_; }
  StowUnitSystem unit() const { return unit_; }
  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }
  const std::optional<StowJobData>& jobData() const { return jobData_; }
  const std::vector<StowHold>& holds() const { return holds_; }
  const std::vector<StowGrade>& grades() const { return grades_; }
  const std::vector<StowEntry>& entries() const { return entries_; }

  // "PLANNED CARGO" or "TOTAL CARGO".
  QString totalCaption() const;
  // The grand total of the shown cells: "1250.5 mt".
  QString totalText() const;
  // FINAL only.
  bool showsMeanSf() const { return dataset_ == StowDataset::finalData; }
  // "1.25 m3/mt", "44.143 cuft/mt", or "-".
  QString meanSfText() const;
  bool showsDiagram() const { return !holds_.empty(); }
  // A new object whenever the rows changed.
  std::shared_ptr<const StowDiagramData> diagramData() const { return diagram_; }
  // FINAL once the settings row is read.
  bool showsTransitDrafts() const { return dataset_ == StowDataset::finalData && jobData_.has_value(); }
  bool hasGrades() const { return !grades_.empty(); }
  std::vector<HoldView> holdViews() const;
  // "Remove Wheat from this hold?" ("grade" for an unknown one).
  QString removeTitle(long long entryId) const;

  // A stored SF in the job's unit: "44.143 cuft/mt" or "1.25 m3/mt".
  QString sfText(double sfM3PerMt) const;
  // A tonnage as its field first shows it (three decimals trimmed; empty for none).
  static QString tonnageFieldText(std::optional<double> tonnageMt);
  // A draft as its field first shows it (two decimals trimmed; empty for none).
  static QString draftFieldText(std::optional<double> draftM);
  // The grey disc of an entry whose grade is missing.
  static constexpr std::uint32_t kUnknownGradeColour = 0xFF9E9E9E;

 Q_SIGNALS:
  void changed();
  void notice(const QString& text);

 private:
  const StowEntry* entryById(long long entryId) const;
  const StowGrade* gradeById(long long gradeId) const;
  void rebuildDiagram();
  // Logs a failed write, says so, and shows what is stored.
  QCoro::Task<> writeFailed(const QString& what, std::exception_ptr error);
  void record(const QString& what, std::exception_ptr error);

  AppDatabase& database_;
  CrashLogger& crashLogger_;
  std::optional<long long> jobId_;
  StowDataset dataset_ = StowDataset::finalData;
  StowUnitSystem unit_ = StowUnitSystem::cuft;
  std::optional<StowJobData> jobData_;
  std::vector<StowHold> holds_;
  std::vector<StowGrade> grades_;
  std::vector<StowEntry> entries_;
  std::shared_ptr<const StowDiagramData> diagram_;
  bool loading_ = true;
  QString loadError_;
};

}  // namespace tw
