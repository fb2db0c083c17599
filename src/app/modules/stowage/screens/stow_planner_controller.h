#pragma once
// The planner without its widgets: the job's holds, grades and PLAN entries
// as last loaded, the four typed fields, and every card's texts computed from
// them. Nothing is written but the seeding of the final dataset.

#include "modules/stowage/models/stow_entry.h"
#include "modules/stowage/models/stow_enums.h"
#include "modules/stowage/models/stow_grade.h"
#include "modules/stowage/models/stow_hold.h"
#include "modules/stowage/models/stow_job_data.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
struct StowDiagramData;

class StowPlannerController : public QObject {
  Q_OBJECT
 public:
  enum class Field { AssumedSf, SweepFrom, SweepTo, SweepStep };

  // One line of a card: a text at the left and one at the right.
  struct Line {
    QString left;
    QString right;
    bool overstow = false;  // drawn bold in dark red
  };

  struct ContractView {
    QString planned;   // "Planned cargo: 30150 mt"
    QString prompt;    // set when there is no contract to check against
    QString contract;  // "Contract: 30000 mt (band 29700 - 30300)"
    QString delta;     // "Delta: +150 mt"
    QString chip;      // "WITHIN CONTRACT BAND" or "OUTSIDE CONTRACT BAND"
    bool within = false;
  };

  struct MaxCargoView {
    bool hasSf = false;  // false: "Enter a positive SF."
    std::vector<Line> holds;
    QString total;  // "12345.678 mt" or "-"
  };

  struct SweepView {
    std::vector<Line> rows;  // empty: the range prompt
    bool cut = false;        // more rows than shown
  };

  struct SeedOutcome {
    QString notice;
    bool failed = false;
  };

  static constexpr std::size_t kSweepRowsShown = 30;

  StowPlannerController(AppDatabase& database, CrashLogger& crashLogger, QObject* parent = nullptr);
  // The program's database and crash log.
  explicit StowPlannerController(QObject* parent = nullptr);

  // Takes the route argument once: a whole number while no job is held. True
  // when a job id was taken.
  bool takeArgument(const QVariant& argument);
  std::optional<long long> jobId() const { return jobId_; }

  // Reads the settings row (created when missing), holds, grades and PLAN
  // entries; with seedDefaults the four fields take the unit's defaults. A
  // failure sets loadError().
  QCoro::Task<> load(bool seedDefaults = false);
  // Copies the plan into the final dataset where it has no entry yet, then
  // loads again keeping the fields; gives the notice to show.
  QCoro::Task<SeedOutcome> seedFinalFromPlan();

  // A field's text as typed; the cards follow at once.
  void setFieldText(Field field, const QString& text);
  const QString& fieldText(Field field) const { return fields_[static_cast<std::size_t>(field)]; }
  // Grows by one whenever the fields were given new texts by a load, so that
  // the screen writes them into its line edits only then.
  int fieldsGeneration() const { return fieldsGeneration_; }

  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }
  bool isSeeding() const { return seeding_; }
  StowUnitSystem unit() const;
  const std::vector<StowHold>& holds() const { return holds_; }
  const std::vector<StowEntry>& entries() const { return entries_; }

  // "cuft/mt" (also before the settings row is read) or "m3/mt".
  QString unitLabel() const;
  // "Assumed SF (cuft/mt)", "From (m3/mt)", "To (…)", "Step".
  QString fieldLabel(Field field) const;
  // A field's stowage factor in m3/mt: a number above 0, divided by the cubic
  // feet per cubic metre in cuft; none otherwise.
  std::optional<double> fieldSf(Field field) const;

  bool showsDiagram() const { return !holds_.empty(); }
  std::shared_ptr<const StowDiagramData> diagramData() const { return diagram_; }
  ContractView contract() const;
  // One line per hold; empty when the job has none ("No holds defined.").
  std::vector<Line> fillLines() const;
  MaxCargoView maxCargo() const;
  SweepView sweep() const;
  // "SF (cuft/mt)".
  QString sweepHeading() const;
  // "First seeded: 2026-03-15 14:05" in local time; empty before the first seeding.
  QString firstSeededText() const;
  QString seedButtonText() const;

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  CrashLogger& crashLogger_;
  std::optional<long long> jobId_;
  std::optional<StowJobData> jobData_;
  std::vector<StowHold> holds_;
  std::vector<StowGrade> grades_;
  std::vector<StowEntry> entries_;
  std::shared_ptr<const StowDiagramData> diagram_;
  std::array<QString, 4> fields_;
  int fieldsGeneration_ = 0;
  bool loading_ = true;
  bool seeding_ = false;
  QString loadError_;
};

}  // namespace tw
