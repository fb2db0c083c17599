#pragma once
// Stowage Plan, route "/stowage" and the hub's card: the active stowage jobs
// with their export and delete buttons, "Create New Job", "Import Job", the
// count of past jobs and the module's guide. It loads when placed and again
// whenever a page, dialog or sheet above it closes.

#include "modules/stowage/models/stow_job.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tw {

class ScreenFrame;
class BundleImportFlow;
class StowHomeController;
class LoadStatePages;

class StowHomeScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit StowHomeScreen(StowHomeController* controller = nullptr, QWidget* parent = nullptr);

  StowHomeController* controller() const { return controller_; }
  // The import flow "Import Job" runs; the shared one unless set.
  void setImportFlow(BundleImportFlow* flow) { importFlow_ = flow; }

  QCoro::Task<> reload();
  QCoro::Task<> createJob();
  QCoro::Task<> importJob();
  QCoro::Task<> exportJob(StowJob job);
  QCoro::Task<> deleteJob(StowJob job);
  QCoro::Task<> showJobActions(StowJob job);

 private:
  void openJob(const StowJob& job);
  void push(const QString& route, const QVariant& argument = {});
  void render();
  void renderJobs();

  StowHomeController* controller_;
  BundleImportFlow* importFlow_ = nullptr;
  ScreenFrame* frame_;
  LoadStatePages* pages_;
  QWidget* jobsBox_;
  QVBoxLayout* jobsLayout_;
  QLabel* pastCount_;
};

}  // namespace tw
