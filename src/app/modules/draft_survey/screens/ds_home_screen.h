#pragma once
// Draft Survey, route "/draft-survey" and the hub card's home: the active
// jobs with their cloud sync state, creating, importing, opening, copying,
// exporting and deleting jobs, the completed jobs' card and the user guide,
// and the merged-changes banner. It reloads whenever a page, dialog or sheet
// above it closes.

#include "modules/draft_survey/models/ds_job.h"
#include "modules/draft_survey/screens/ds_job_reopen.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tw {

class DsHomeController;
class DsMergedChangesBanner;
class LoadStatePages;
class PullToRefresh;
class ScreenFrame;

// What the surveyor chose in a job's actions sheet.
enum class DsHomeJobChoice { copy, exportJob, deleteJob };

// The flows and sheets the home opens; tests put their own in place.
struct DsHomeFlows {
  std::function<QCoro::Task<>(QPointer<QWidget> screen)> importJob;
  std::function<QCoro::Task<>(QWidget* screen, long long jobId)> exportJob;
  // The job's actions sheet with its export and delete entries.
  std::function<QCoro::Task<std::optional<DsHomeJobChoice>>(QWidget* screen, DsJob job)> jobActions;
  // The job's sync sheet; nothing waits for it.
  std::function<void(QWidget* screen, DsJob job)> syncSheet;
};

// The program's import and export flows and the job sheets.
DsHomeFlows programDsHomeFlows();

class DsHomeScreen : public QWidget {
  Q_OBJECT
 public:
  // Null controller or empty flows: the program's own.
  explicit DsHomeScreen(DsHomeController* controller = nullptr, DsHomeFlows flows = {}, QWidget* parent = nullptr);

  DsHomeController* controller() const { return controller_; }

  // Signed out: the sign-in screen. Otherwise the new job form; the job's
  // card it gives way to is followed as one opened from the list.
  QCoro::Task<> createJob();
  QCoro::Task<> importJob();
  // Opens the job's card; when the card asks for the job's waiting cloud
  // update, has it applied, reloads and opens the job again.
  QCoro::Task<> openJob(DsJob job);
  QCoro::Task<> showJobActions(long long jobId);
  QCoro::Task<> copyJob(long long jobId);
  QCoro::Task<bool> confirmDeleteJob(DsJob job);
  QCoro::Task<> swipeDelete(long long jobId);
  QCoro::Task<> performDeleteJob(DsJob job);
  void showSyncSheet(long long jobId);
  void openPastJobs();
  void openGuide();
  QCoro::Task<> pullToRefresh();

 private:
  void render();
  void renderJobs();
  QCoro::Task<> followCreatedJob(QCoro::Task<QVariant> form);
  QCoro::Task<DsReopenOutcome> reopenAfterUpdate(long long jobId);

  DsHomeController* controller_;
  DsHomeFlows flows_;
  ScreenFrame* frame_;
  DsMergedChangesBanner* banner_;
  LoadStatePages* pages_;
  PullToRefresh* pull_;
  QLabel* heading_;
  QWidget* jobsHost_;
  QVBoxLayout* jobsLayout_;
  QLabel* completedCount_;
};

}  // namespace tw
