#pragma once
// The state of the survey entry screen without its widgets: the texts of the
// survey's fields, its dates, LCF mode and side, seastate, the deductions
// last loaded and the nets of the job's surveys. From them it builds the live
// survey, its result and the cargo of the whole job on every edit. Edits are
// staged and written to the survey's row 400 ms after the last one (at once
// on leaving); changed numbers are recorded in the survey's entry log.
// The job stays marked open (OpenJobs) from creation until the last write
// after the screen has gone.

#include "core/database/db_value.h"
#include "core/utils/clock.h"
#include "modules/draft_survey/engine/ds_cargo_result.h"
#include "modules/draft_survey/engine/ds_lcf_mode.h"
#include "modules/draft_survey/engine/ds_survey_calc_types.h"
#include "modules/draft_survey/models/ds_entry_log_entry.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_job_data.h"
#include "modules/draft_survey/models/ds_survey.h"
#include "modules/draft_survey/presentation/ds_results_lines.h"
#include "modules/draft_survey/repository/ds_entry_log_repository.h"
#include "modules/draft_survey/repository/ds_stamps.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class OpenJobs;
class StagedWriter;

// One survey of the job with its stored net displacement.
struct DsSiblingNet {
  long long surveyId = 0;
  QString label;
  std::optional<double> net;
  bool isFinal = false;
};

class DsSurveyController : public QObject {
  Q_OBJECT
 public:
  // The 18 numeric columns in the order their fields are tracked.
  static const QStringList& numericColumns();
  // The three text columns: parcel_label, hydrometer_no, notes.
  static const QStringList& textColumns();
  // The entry log label of a numeric column ("Fwd Draft Port"); "" for others.
  static QString logLabel(const QString& column);
  // The first numeric column whose log label is label.
  static std::optional<QString> columnForLabel(const QString& label);

  // clock null: Clock::current(); uuids null: UuidGenerator; deviceLabel
  // null: the program's device label. Marks the job open in openJobs.
  DsSurveyController(long long surveyId, long long jobId, AppDatabase& database, std::shared_ptr<Clock> clock,
                     DsUuidSource uuids, DsDeviceLabelSource deviceLabel, OpenJobs& openJobs,
                     QObject* parent = nullptr);
  // On the program's database and open-job count.
  DsSurveyController(long long surveyId, long long jobId, QObject* parent = nullptr);
  // Writes what is still staged, then marks the job no longer open here.
  ~DsSurveyController() override;

  long long surveyId() const { return surveyId_; }
  long long jobId() const { return jobId_; }
  bool isBusy() const { return busy_; }
  const std::optional<DsSurvey>& survey() const { return survey_; }
  const std::optional<DsJobData>& jobData() const { return jobData_; }
  bool showsParcel() const { return survey_ && survey_->kind != DsSurveyKind::initial; }

  QString text(const QString& column) const;
  // The value a numeric field stands for (what its column holds once written).
  std::optional<double> number(const QString& column) const;
  // The field's text at the last load (the restore button's target).
  std::optional<QString> baselineText(const QString& column) const;
  std::optional<QDateTime> surveyedAt() const { return surveyedAt_; }
  std::optional<QDateTime> completedAt() const { return completedAt_; }
  std::optional<DsLcfMode> lcfMode() const { return lcfMode_; }
  bool lcfAft() const { return lcfAft_; }
  std::optional<int> seastate() const { return seastate_; }
  std::optional<double> totalDeductions() const { return totalDeductions_; }
  const std::vector<DsSiblingNet>& siblingNets() const { return siblings_; }
  bool isLoadingOperation() const { return loadingOperation_; }

  // Edits; each stages its column. A number field's edit gives its text and
  // the value it stands for (NumberFieldCheck::value: while the text is not
  // a number, the value from before this edit began).
  void editNumber(const QString& column, const QString& text, std::optional<double> value);
  void editText(const QString& column, const QString& text);
  // The midships LCF field: a leading "-" chooses Fwd and is removed.
  void editLcfMidships(const QString& text, std::optional<double> value);
  void setLcfAft(bool aft);
  void setLcfMode(std::optional<DsLcfMode> mode);
  void setSeastate(std::optional<int> seastate);
  void setSurveyedAt(std::optional<QDateTime> value);
  void setCompletedAt(std::optional<QDateTime> value);

  // The live survey from the fields; none before a survey is loaded.
  std::optional<DsSurvey> currentSurvey() const;
  DsJobCalcParams calcParams() const;
  std::optional<double> lcfValueToStore() const;
  DsSurveyResult result() const;
  std::optional<DsCargoResult> jobResult() const;
  // The job card's cargo summary, with this survey's live net.
  std::optional<DsCargoSummary> cargoSummary() const;
  std::optional<QString> surveyLabel() const;
  DsResultsPanelInputs panelInputs() const;

  QString mtcLabel(bool plus) const;
  bool showsMtcWarning() const;
  QString quarterMeanHint() const;
  // "" when the live result has no derived LCF.
  QString derivedLcfHint() const;
  // The midships helper line; "" while the field holds no number.
  QString lcfMidshipsHelp() const;
  QString deductionsText() const;

  QCoro::Task<> load();
  QCoro::Task<> loadJobLevel(std::optional<DsJobData> jobData);
  // Writes what is staged now; true when done.
  QCoro::Task<bool> flush();
  QCoro::Task<bool> leave() { return flush(); }
  // Drops what is staged and deletes the survey with its child rows. None
  // when deleted, else the notice ("Couldn't save — …"; the detail is
  // logged) and the staged values are gone all the same.
  std::optional<QString> deleteSurvey();

  std::vector<DsEntryLogEntry> entries();
  bool canRestore(const QString& fieldKey) const { return columnForLabel(fieldKey).has_value(); }
  QCoro::Task<> restore(DsEntryLogEntry entry);

  StagedWriter* writer() const { return writer_; }

 Q_SIGNALS:
  void changed();
  // Field texts were set by a load, a restore or the LCF rules.
  void textsReplaced();
  void notice(const QString& text);

 private:
  struct Store;
  static QCoro::Task<> writeAndLog(std::shared_ptr<Store> store, DbRow values);
  void reshapeLcfForMode(bool wasMidships);
  // A text the program puts into a numeric field, with the value it reads as.
  void putNumberText(const QString& column, const QString& text);
  void stageDate(const char* column, const std::optional<QDateTime>& value);

  long long surveyId_;
  long long jobId_;
  std::shared_ptr<Store> store_;
  OpenJobs& openJobs_;
  StagedWriter* writer_;
  std::map<QString, QString> texts_;
  std::map<QString, std::optional<double>> numbers_;
  std::optional<DsSurvey> survey_;
  std::optional<DsJobData> jobData_;
  std::optional<QDateTime> surveyedAt_;
  std::optional<QDateTime> completedAt_;
  std::optional<DsLcfMode> lcfMode_;
  bool lcfAft_ = false;
  std::optional<int> seastate_;
  std::vector<DsSiblingNet> siblings_;
  bool loadingOperation_ = true;
  std::optional<double> totalDeductions_;
  std::map<DsDeductibleCategory::Value, double> categoryTotals_;
  bool busy_ = true;
};

}  // namespace tw
