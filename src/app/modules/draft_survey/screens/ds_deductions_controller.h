#pragma once
// The state of a survey's deductions screen without its widgets: the ballast
// and fresh-water tanks, the typed totals of every category, the ballast
// density mode and common density, the survey's trim (for the tank form) and
// the job's other surveys to copy from. Typed totals and the common density
// are staged and written 400 ms after the last keystroke (at once on leaving);
// each written total is recorded in the survey's entry log under the
// category's label. Tanks are written when their form hands back a result.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_deductible_tank.h"
#include "modules/draft_survey/models/ds_entry_log_entry.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_job_data.h"
#include "modules/draft_survey/models/ds_tank_density_setting.h"
#include "modules/draft_survey/repository/ds_entry_log_repository.h"
#include "modules/draft_survey/repository/ds_stamps.h"
#include "modules/draft_survey/screens/ds_tank_form_controller.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class StagedWriter;

// Another survey of the job whose deductibles can be copied.
struct DsCopySource {
  long long surveyId = 0;
  QString label;  // "Initial", "Interim 2", "Final"
  std::optional<double> totalDeductions;
};

class DsDeductionsController : public QObject {
  Q_OBJECT
 public:
  using Category = DsDeductibleCategory;
  using ModeAsker = std::function<QCoro::Task<std::optional<DsTankCorrectionMode>>()>;
  using UnitAsker = std::function<QCoro::Task<std::optional<DsTankCorrectionUnit>>()>;
  static constexpr std::array<DsDeductibleCategory::Value, 2> kTankCategories{Category::ballast, Category::freshWater};
  static constexpr std::array<DsDeductibleCategory::Value, 5> kDeclaredCategories{
      Category::ifo, Category::mdo, Category::lube, Category::sludge, Category::other};

  // clock null: Clock::current(); uuids null: UuidGenerator; deviceLabel null:
  // the program's device label.
  DsDeductionsController(long long jobId, long long surveyId, AppDatabase& database, std::shared_ptr<Clock> clock,
                         DsUuidSource uuids, DsDeviceLabelSource deviceLabel, QObject* parent = nullptr);
  // On the program's database.
  DsDeductionsController(long long jobId, long long surveyId, QObject* parent = nullptr);
  // Writes what is still staged (not awaited).
  ~DsDeductionsController() override;

  static bool isTankCategory(Category category);
  // The field's label and its entry log key: "Ballast total (mt)", "IFO (mt)".
  static QString logLabel(Category category);
  // The first category whose log label is key.
  static std::optional<Category> categoryForLabel(const QString& key);
  // "Sounding correction (cm)" and the like; the mode's label alone where no
  // unit applies or none is set.
  static QString bookLabel(DsTankCorrectionMode mode, std::optional<DsTankCorrectionUnit> unit);
  // "Sounding 1.2 m - Corr 0.05 m - Adjusted 1.250 m"; "" when nothing is read.
  static QString tankDetails(const DsDeductibleTank& tank, bool freshWater);

  long long jobId() const { return jobId_; }
  long long surveyId() const { return surveyId_; }
  // The database the screen's tanks and totals are kept in.
  AppDatabase& database() const { return database_; }
  bool isLoading() const { return loading_; }
  bool isInitial() const { return isInitial_; }
  const std::optional<DsJobData>& jobData() const { return jobData_; }
  std::optional<double> surveyTrim() const { return surveyTrim_; }
  const DsTankDensitySetting& densitySetting() const { return density_; }
  const std::vector<DsDeductibleTank>& tanks(Category category) const;
  const std::vector<DsCopySource>& copySources() const { return copySources_; }

  // The declared field of a declared category, the manual field of a tank one.
  const QString& text(Category category) const { return texts_[category]; }
  const QString& baselineText(Category category) const { return baselines_[category]; }
  const QString& commonDensityText() const { return commonDensityText_; }
  const QString& commonDensityBaseline() const { return commonDensityBaseline_; }

  // Every tank of the category is empty (also with none): its total is typed.
  bool manualEntryOpen(Category category) const;
  // The help line of a typed total that gives way to the tanks' sum.
  static inline const QString kTankSumHelp = QStringLiteral("The sum of the tanks below while a tank has a reading");
  double tankSum(Category category) const;
  // Tank sums and typed totals; none when nothing counts.
  std::optional<double> total() const;
  // "—" or "12.345 mt".
  QString totalText() const;

  // A typed edit (or an undo) of a total: keeps the text and stages the value
  // its field stands for (NumberFieldCheck::value: while the text is not a
  // number, the total from before this edit began).
  void editTotal(Category category, const QString& text, std::optional<double> value);
  // A typed edit of the common density field: stages the value it stands for.
  void editCommonDensity(const QString& text, std::optional<double> value);
  // Switches the ballast density mode, first applying a typed common density
  // when leaving common mode.
  QCoro::Task<> setDensityMode(DsTankDensityMode mode);

  // Reads everything; a category or the common density with a write still
  // staged keeps what was typed.
  QCoro::Task<> load();
  // Writes both staged values now; true when both writes succeeded.
  QCoro::Task<bool> flushAll();
  // The back action: writes what is staged; true when the page may close.
  QCoro::Task<bool> leave() { return flushAll(); }

  std::vector<DsEntryLogEntry> entries();
  bool canRestoreLabel(const QString& fieldKey) const;
  // Puts the entry's old value into its field, writes it (logged as a new
  // change) and loads again.
  QCoro::Task<> restore(DsEntryLogEntry entry);
  // Writes what is staged, replaces this survey's deductibles with the
  // source's and loads again. Any write here that is not stored becomes a
  // notice ("Couldn't save — …"); the detail goes to the console and the
  // crash log.
  QCoro::Task<> copyFrom(DsCopySource source);

  // What the tank form gets for adding (no tank) or editing a tank; the
  // inherited density is read here for an edit.
  DsTankFormInputs formInputs(Category category, const std::optional<DsDeductibleTank>& tank,
                              DsEnsureTankTableSettings ensure);
  // Writes the tank form's result as a new tank (no tank) or over the tank;
  // none when stored, else the notice. The tank form calls it before it
  // closes, so a failed write keeps the form open.
  std::optional<QString> storeTank(Category category, const std::optional<DsDeductibleTank>& tank,
                                   const DsTankFormResult& result);
  // storeTank, its notice when it failed, then a load.
  QCoro::Task<> addTank(Category category, DsTankFormResult result);
  QCoro::Task<> updateTank(Category category, DsDeductibleTank tank, DsTankFormResult result);
  // Removes the tank from every survey of the job.
  QCoro::Task<> deleteTank(Category category, DsDeductibleTank tank);
  bool commonModeFor(Category category) const;
  std::optional<double> commonDensityFor(Category category) const;

  // Asks the mode again (and the unit where the mode has one) and stores the
  // answers; a dismissed unit question keeps the stored unit.
  QCoro::Task<> changeBookSettings(ModeAsker askMode, UnitAsker askUnit);
  // The tank form's settings callback: asks for what the job lacks, stores
  // it and returns the settings (mm where the mode needs no unit).
  QCoro::Task<std::optional<DsTankTableSettings>> ensureBookSettings(ModeAsker askMode, UnitAsker askUnit);

  StagedWriter* totalsWriter() const { return totals_; }
  StagedWriter* densityWriter() const { return densityWriter_; }

 Q_SIGNALS:
  void changed();
  // The texts were set by a load or a restore: put them into the fields.
  void textsReplaced();
  // A notice to show at the bottom of the window.
  void notice(const QString& text);

 private:
  struct Store;
  static QCoro::Task<> writeTotals(std::shared_ptr<Store> store, DbRow values);
  static QCoro::Task<> writeCommonDensity(std::shared_ptr<Store> store, QPointer<DsDeductionsController> self,
                                          DbRow values);
  void readCopySources();
  std::optional<double> readSurveyTrim();
  void storeJobColumn(const QString& column, const QString& code);

  long long jobId_;
  long long surveyId_;
  AppDatabase& database_;
  std::shared_ptr<Store> store_;
  StagedWriter* totals_;
  StagedWriter* densityWriter_;
  bool loading_ = true;
  bool closing_ = false;
  bool isInitial_ = true;
  std::optional<DsJobData> jobData_;
  std::optional<double> surveyTrim_;
  DsTankDensitySetting density_;
  std::array<std::vector<DsDeductibleTank>, 2> tanks_;
  std::array<QString, 7> texts_;
  std::array<std::optional<double>, 7> values_;
  std::array<QString, 7> baselines_;
  QString commonDensityText_;
  QString commonDensityBaseline_;
  std::vector<DsCopySource> copySources_;
};

}  // namespace tw
