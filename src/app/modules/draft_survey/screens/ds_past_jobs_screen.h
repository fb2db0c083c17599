#pragma once
// The completed draft survey jobs: Past Jobs & Reports, route
// "/draft-survey/past-jobs" (open, copy into a new job, sync state, pull to
// refresh), and Past Job, route "/draft-survey/past-job" with the DsJob as
// argument (summary, saved reports and reactivation).

#include "modules/draft_survey/screens/ds_past_jobs_controller.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace tw {

class LoadStatePages;
class PullToRefresh;
class ReportGenerationsRepository;
class ScreenFrame;

class DsPastJobsScreen : public QWidget {
  Q_OBJECT
 public:
  // Empty services: the program's own.
  explicit DsPastJobsScreen(DsPastJobsServices services = {}, QWidget* parent = nullptr);

  DsPastJobsController* controller() const { return controller_; }
  PullToRefresh* pullToRefresh() const { return pull_; }

  void openJob(long long jobId);
  QCoro::Task<> showJobActions(long long jobId);
  QCoro::Task<> showSyncSheet(long long jobId);

 private:
  void render();

  DsPastJobsServices services_;
  DsPastJobsController* controller_;
  LoadStatePages* pages_;
  QWidget* listHost_;
  QVBoxLayout* listLayout_;
  PullToRefresh* pull_;
};

class DsPastJobDetailScreen : public QWidget {
  Q_OBJECT
 public:
  // Empty services: the program's own; reports null: the shared saved-report
  // repository.
  explicit DsPastJobDetailScreen(DsPastJobsServices services = {}, ReportGenerationsRepository* reports = nullptr,
                                 QWidget* parent = nullptr);

  DsPastJobDetailController* controller() const { return controller_; }

  QCoro::Task<> reactivate();

 private:
  void takeArgument();
  void render();
  void build();

  DsPastJobDetailController* controller_;
  ReportGenerationsRepository* reports_;
  ScreenFrame* frame_;
  LoadStatePages* pages_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
  QWidget* notFound_;
  QPushButton* reactivate_;
  bool built_ = false;
};

}  // namespace tw
