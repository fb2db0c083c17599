#pragma once
// Coil Inspection, route "/coil": the active steel coil jobs with their coil
// counts (tap to open, swipe from the leading edge to export, from the
// trailing edge to delete, right-click for the job's actions), new job,
// bundle import, past jobs, the guide, and the version line whose five quick
// taps open the crash log viewer. It reloads whenever a screen above it
// closes.

#include "modules/steel_coil/v2/models/job.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tw {
class LoadStatePages;
class ScreenFrame;
}  // namespace tw

namespace tw::coil {

class CardRow;
class CoilHomeController;

class CoilInspectionHomeScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit CoilInspectionHomeScreen(CoilHomeController* controller = nullptr, QWidget* parent = nullptr);

  CoilHomeController* controller() const { return controller_; }

  // How a job is exported (by default the program's job export flow).
  using ExportJob = std::function<QCoro::Task<>(QWidget* screen, long long jobId)>;
  void setExportJob(ExportJob exportJob) { exportJob_ = std::move(exportJob); }

  QCoro::Task<> reload();
  void createJob();
  QCoro::Task<> importJob();
  void openJob(const Job& job);
  QCoro::Task<> exportJob(Job job);
  // Asks, then deletes; the job's card leaves the list at once.
  QCoro::Task<> deleteJob(Job job);
  QCoro::Task<> showJobActions(Job job);
  void tapVersion();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void renderJobs();

  CoilHomeController* controller_;
  ExportJob exportJob_;
  ScreenFrame* frame_;
  LoadStatePages* pages_;
  QLabel* header_;
  QWidget* jobsHost_;
  QVBoxLayout* jobsLayout_;
  CardRow* pastJobs_;
  QLabel* version_;
};

}  // namespace tw::coil
