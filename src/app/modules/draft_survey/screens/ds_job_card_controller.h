#pragma once
// The draft survey job card's state without widgets: the job, its job data,
// particulars and photo counts, one row per survey with its net displacement
// and deductions, the running cargo summary, the certificate scopes the
// surveys allow, and the card's actions on surveys, the job and its sync.

#include "core/auth/sign_in_gate.h"
#include "core/vessel_particulars/vessel_details.h"
#include "modules/draft_survey/models/ds_job.h"
#include "modules/draft_survey/models/ds_job_data.h"
#include "modules/draft_survey/models/ds_survey.h"
#include "modules/draft_survey/presentation/ds_result_texts.h"
#include "modules/draft_survey/report/ds_report_assembler.h"
#include "modules/draft_survey/report/ds_report_scope.h"
#include "shared/jobs/report_export_controller.h"

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace tw {

class AppDatabase;
class JobIdentity;
class OpenJobs;
class SyncState;

// What the card reaches beyond its database; null or empty members mean the
// program's own.
struct DsJobCardServices : ReportExportTools {
  AppDatabase* database = nullptr;
  JobIdentity* identity = nullptr;
  SyncState* syncState = nullptr;
  OpenJobs* openJobs = nullptr;
  SignedInCheck signedIn;
  std::function<std::optional<long long>()> signedInUserId;
  std::function<QCoro::Task<>()> syncNow;
  std::function<QCoro::Task<>(long long jobId)> syncJob;
  // The survey entry and deductions pages the card pushes; when empty, the
  // program's own (on the program's database).
  std::function<QWidget*(long long surveyId, long long jobId, const QString& title)> surveyPage;
  std::function<QWidget*(long long jobId, long long surveyId, const QString& caption)> deductionsPage;
};

// One row of the surveys card.
struct DsSurveyRow {
  QString label;  // "Initial", "Interim n" or "Final"
  DsSurveyKind kind = DsSurveyKind::intermediate;
  std::optional<DsSurvey> survey;
  std::optional<double> net;
  std::optional<double> deductions;

  // "Initial Survey", "Final Survey", or the label.
  QString screenTitle() const;
};

// The long-press actions on a survey row.
enum class DsSurveyAction { copyAsInterim, deleteSurvey };

// One entry of the certificate scope chooser.
struct DsScopeOption {
  DsReportScope scope;
  QString title;
  QString subtitle;
  QStringList gaps;  // empty when the scope can be issued
};

class DsJobCardController : public QObject {
  Q_OBJECT
 public:
  static constexpr double kWideFrom = 700;

  explicit DsJobCardController(DsJobCardServices services = {}, QObject* parent = nullptr);
  // Leaves the open job when the card still holds it.
  ~DsJobCardController() override;

  // Takes the route argument once: a DsJob while none is held. Registers
  // the job as open; true when taken (the screen then loads).
  bool takeArgument(const QVariant& argument);

  // Reads the job data, surveys, photo counts and particulars and works out
  // every survey's figures, then shows them in one change. Failures reach the
  // caller and leave what was shown.
  void load();

  // Shows one load's result in one change (load's last step).
  void applyLoad(std::optional<DsJobData> jobData, std::optional<VesselDetails> details, std::vector<DsSurveyRow> rows,
                 QMap<QString, int> photoCounts, std::map<long long, std::optional<double>> deductionsBySurvey);

  const std::optional<DsJob>& job() const { return job_; }
  const std::optional<DsJobData>& jobData() const { return jobData_; }
  const std::optional<VesselDetails>& vesselDetails() const { return vesselDetails_; }
  const std::vector<DsSurveyRow>& rows() const { return rows_; }
  const QMap<QString, int>& photoCounts() const { return photoCounts_; }
  bool isLoading() const { return loading_; }
  std::optional<long long> openJobId() const { return openJobId_; }

  // The job's name, or "Job" without one.
  QString title() const;
  // The header card's lines (icon name, text), in order, empty ones left out.
  std::vector<std::pair<QString, QString>> headerLines() const;
  // "LBP", "Breadth", "Lightship" where the job data lacks them.
  QStringList missingRequired() const;
  // "Missing: …", or "LBP, lightship, density basis" when nothing is missing.
  QString requiredDataSubtitle() const;
  // "Net 1234.000 mt" or "No data"; "12.500 mt" or "—".
  static QString netText(const DsSurveyRow& row);
  static QString deductionsText(const DsSurveyRow& row);
  QString rowTitle(const DsSurveyRow& row) const;
  std::optional<DsCargoSummary> cargoSummary() const;
  // The summary's result when it reaches the final survey.
  std::optional<DsCargoResult> cargoResult() const;
  // The particulars card shows instead of the placeholder tile.
  bool showsParticularsCard() const { return vesselDetails_ && !vesselDetails_->isEmpty(); }
  int vesselPictureCount() const;
  bool isSignedIn() const;
  bool canSyncNow() const;
  bool isLoadingJob() const;

  QVariantMap particularsArguments() const;
  QVariantMap photoBucketArguments() const;
  int interimRowCount() const;

  // The row's survey, made first for an Initial or Final row without one.
  DsSurvey ensureSurvey(const DsSurveyRow& row);
  // A new interim survey and its title ("Interim n").
  std::pair<DsSurvey, QString> addInterim();
  // "Interim n" for the next interim.
  QString nextInterimLabel() const;
  // Copies the survey as a new interim; the copy, or the failure's reason in
  // the surveyor's words (the detail is logged).
  std::variant<DsSurvey, QString> copyAsInterim(const DsSurvey& survey);
  // The label of the row holding the survey, or the fallback.
  QString labelOfSurvey(long long surveyId, const QString& fallback) const;
  // None when the survey was deleted, else the notice ("Couldn't save — …").
  std::optional<QString> deleteSurvey(const DsSurvey& survey);

  // A full sync cycle and the one-line outcome to show.
  QCoro::Task<QString> syncNow();
  // A sync of this job when allowed, then a load.
  QCoro::Task<> pullToRefresh();
  // Leaves the open job; false when it was already left.
  bool releaseForReload();
  // Reads the job again and holds it when found.
  void refreshJob();
  // Each gives none when stored, else the notice to show; the detail goes
  // to the console and the crash log.
  std::optional<QString> completeJob();
  QCoro::Task<std::optional<QString>> deleteJob();

  // The certificate scopes of the loaded surveys, in order.
  std::vector<DsScopeOption> scopeOptions() const;
  // "Interim 1 incomplete: Draughts, TPC · Missing: LBP".
  static QString reasonFrom(const QStringList& gaps);
  // "Add a vessel name …", "Record a survey …", or none when the chooser may open.
  std::optional<QString> exportRefusal() const;
  // True when the job holds as many saved certificates as it may keep.
  bool reportCapReached();
  ReportGenerationsRepository* reports() const { return services_.reports; }
  SyncState* syncState() const { return services_.syncState; }
  CompanyConfigService* company() const { return services_.company; }
  const DsJobCardServices& services() const { return services_; }
  // Assembles and saves the certificate; the saved file's path and the photo
  // it left out. Failures reach the caller.
  QCoro::Task<ReportResult> buildCertificate(DsJob job, DsReportScope scope,
                                             std::function<void(const QString&)> onStatus);

  // Sets the source of the certificate's reads (tests); the program's by default.
  void setCertificateSources(DsCertificateSources sources) { sources_ = sources; }

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database() const;
  DsScopeInputs scopeInputs() const;

  DsJobCardServices services_;
  std::optional<DsCertificateSources> sources_;
  std::optional<DsJob> job_;
  std::optional<DsJobData> jobData_;
  std::optional<VesselDetails> vesselDetails_;
  std::vector<DsSurveyRow> rows_;
  QMap<QString, int> photoCounts_;
  std::map<long long, std::optional<double>> deductionsBySurvey_;
  bool loading_ = true;
  std::optional<long long> openJobId_;
};

}  // namespace tw
