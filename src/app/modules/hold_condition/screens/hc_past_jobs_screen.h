#pragma once
// The completed hold condition jobs: Past Jobs, route
// "/hold-condition/past-jobs" (export and delete), and Past Job, route
// "/hold-condition/past-job" with the HcJob as argument (summary, saved
// reports and reactivation).

#include "modules/hold_condition/screens/hc_home_screen.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tw {

class HcPastJobDetailController;
class HcPastJobsController;
class ReportGenerationsRepository;
class ScreenFrame;

class HcPastJobsScreen : public QWidget {
  Q_OBJECT
 public:
  // Null or empty arguments: the program's own.
  explicit HcPastJobsScreen(HcPastJobsController* controller = nullptr, HcJobExporter exporter = {},
                            QWidget* parent = nullptr);

  HcPastJobsController* controller() const { return controller_; }

  void openJob(long long jobId);
  QCoro::Task<> showJobActions(long long jobId);
  QCoro::Task<> exportJob(long long jobId);
  QCoro::Task<> deleteJob(long long jobId);

 private:
  void render();

  HcPastJobsController* controller_;
  HcJobExporter exporter_;
  QStackedWidget* pages_;
  QWidget* errorPage_;
  QString shownError_;
  QWidget* listHost_;
  QVBoxLayout* listLayout_;
};

class HcPastJobDetailScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's services; reports null: the
  // shared saved-report repository.
  explicit HcPastJobDetailScreen(HcPastJobDetailController* controller = nullptr,
                                 ReportGenerationsRepository* reports = nullptr, QWidget* parent = nullptr);

  HcPastJobDetailController* controller() const { return controller_; }

  QCoro::Task<> reactivate();

 private:
  void takeArgument();
  void render();
  void build();

  HcPastJobDetailController* controller_;
  ReportGenerationsRepository* reports_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QWidget* errorPage_;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  QPushButton* reactivate_;
  bool built_ = false;
};

}  // namespace tw
