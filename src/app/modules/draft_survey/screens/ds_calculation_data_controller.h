#pragma once
// The state of the calculation data screen without its widgets: the seven
// job-level numbers of the calculation (LBP, breadth, lightship, keel plate,
// table density, declared or loadport constant, B/L quantity) as typed, their
// baselines for the undo buttons, and the staged writes to the job's
// ds_job_data row, each written change recorded in the job's entry log under
// the field's label. Empty LBP, breadth and lightship are filled once from the
// vessel particulars.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "core/vessel_particulars/vessel_details.h"
#include "modules/draft_survey/models/ds_entry_log_entry.h"
#include "modules/draft_survey/models/ds_job_data.h"
#include "modules/draft_survey/repository/ds_entry_log_repository.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class StagedWriter;

class DsCalculationDataController : public QObject {
  Q_OBJECT
 public:
  // In the screen's order: the required card's three, then the others.
  enum Field { Lbp, Breadth, Lightship, KeelPlate, TableDensity, Constant, BlQuantity };
  static constexpr int kFieldCount = 7;
  static constexpr std::array<Field, kFieldCount> kFields{Lbp,          Breadth,  Lightship, KeelPlate,
                                                          TableDensity, Constant, BlQuantity};

  // clock null: Clock::current(); deviceLabel null: the program's device label.
  DsCalculationDataController(long long jobId, AppDatabase& database, std::shared_ptr<Clock> clock,
                              DsDeviceLabelSource deviceLabel, QObject* parent = nullptr);
  // On the program's database.
  explicit DsCalculationDataController(long long jobId, QObject* parent = nullptr);
  // Writes what is still staged (not awaited).
  ~DsCalculationDataController() override;

  static QString column(Field field);
  // The field's label, also its entry log key; the constant's follows the
  // job's operation ("Loadport constant (mt)" for a discharge job).
  QString label(Field field) const;
  static bool isRequired(Field field);
  // Accepts a minus sign.
  static bool isSigned(Field field);
  static QString hint(Field field);      // "" when none
  static QString helpLine(Field field);  // "" when none

  long long jobId() const { return jobId_; }
  bool isLoading() const { return loading_; }
  bool isDischarge() const;
  const QString& text(Field field) const { return texts_[field]; }
  // "Required" for a required field whose text is blank; "" otherwise.
  QString errorText(Field field) const;
  // The text at the last load (the undo button's target); none before a
  // load found the row.
  std::optional<QString> baselineText(Field field) const;

  // A typed edit (or an undo): keeps the text and stages the value the field
  // stands for (NumberFieldCheck::value).
  void editText(Field field, const QString& text, std::optional<double> value);

  // Reads the job's operation and row into the texts, seeds the baselines,
  // then fills empty LBP, breadth and lightship from the particulars.
  QCoro::Task<> load();
  // The back action: writes what is staged; true when the page may close.
  QCoro::Task<bool> leave();

  // The job's own entry log rows, newest first.
  std::vector<DsEntryLogEntry> jobEntries();
  // The field whose current label is key.
  std::optional<Field> fieldForLabel(const QString& key) const;
  bool canRestore(const QString& fieldKey) const { return fieldForLabel(fieldKey).has_value(); }
  // Puts the entry's old value into its field, writes it (logged as a new
  // change) and loads again.
  QCoro::Task<> restore(DsEntryLogEntry entry);

  StagedWriter* writer() const { return writer_; }

 Q_SIGNALS:
  void changed();
  // The texts were set by a load or a restore: put them into the fields.
  void textsReplaced();
  // A notice to show at the bottom of the window.
  void notice(const QString& text);

 protected:
  // What a load reads first: whether the job is a discharge job, and its row.
  struct RowRead {
    bool discharge = false;
    std::optional<DsJobData> data;
  };
  // The load's reads from the database, in order: the job and its row, then
  // (for the fill) the job's particulars. A test holds them back to stand for
  // a database that answers late.
  virtual QCoro::Task<RowRead> readRow();
  virtual QCoro::Task<std::optional<VesselDetails>> readParticulars();

 private:
  struct Store;
  static QCoro::Task<> writeAndLog(std::shared_ptr<Store> store, DbRow values);
  QCoro::Task<> prefillFromParticulars(std::optional<double> lbp, std::optional<double> breadth,
                                       std::optional<double> lightship);
  void seedTracker();

  long long jobId_;
  AppDatabase& database_;
  std::shared_ptr<Store> store_;
  StagedWriter* writer_;
  std::array<QString, kFieldCount> texts_;
  bool loading_ = true;
};

}  // namespace tw
