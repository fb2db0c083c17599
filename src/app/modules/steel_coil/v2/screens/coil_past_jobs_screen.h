#pragma once
// Past Jobs & Reports, route "/coil/past-jobs": the completed steel coil jobs
// (tap to open, swipe from the trailing edge to delete); and one completed
// job, route "/coil/past-jobs/detail" with the Job as argument: its summary,
// its saved reports and "Reactivate".

#include "modules/steel_coil/v2/models/job.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tw {
class LoadErrorPanel;
class ScreenFrame;
}  // namespace tw

namespace tw::coil {

class PastJobDetailController;
class PastJobsController;

class PastJobsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PastJobsScreen(PastJobsController* controller = nullptr, QWidget* parent = nullptr);

  PastJobsController* controller() const { return controller_; }
  QCoro::Task<> reload();
  QCoro::Task<> deleteJob(Job job);

 private:
  void render();

  PastJobsController* controller_;
  QStackedWidget* pages_;
  QWidget* errorPage_;
  LoadErrorPanel* errorPanel_ = nullptr;
  QString shownError_;
  QWidget* listHost_;
  QVBoxLayout* listLayout_;
};

class PastJobDetailScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PastJobDetailScreen(PastJobDetailController* controller = nullptr, QWidget* parent = nullptr);

  PastJobDetailController* controller() const { return controller_; }
  QCoro::Task<> reactivate();

 private:
  void takeJob();
  void render();
  void build();

  PastJobDetailController* controller_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QWidget* content_ = nullptr;
  QVBoxLayout* contentLayout_ = nullptr;
  QPushButton* reactivate_;
};

}  // namespace tw::coil
