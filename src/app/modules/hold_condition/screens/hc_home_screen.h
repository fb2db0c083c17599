#pragma once
// Hold Condition, route "/hold-condition": the active jobs with create,
// import, export and delete, the completed jobs' tile and the user guide.
// It reloads whenever a page, dialog or sheet above it closes.

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tw {

class LoadStatePages;

class HcHomeController;
class ScreenFrame;
struct HcJob;

// Asks whether to delete job, naming how many areas go with it; true on
// "Delete". The home and the past jobs list ask alike.
QCoro::Task<bool> confirmHcJobDelete(QWidget* screen, HcJob job, int areaCount);

// Runs the job bundle export of one job (exportJobFlow by default).
using HcJobExporter = std::function<QCoro::Task<>(QWidget* screen, long long jobId)>;
// Runs the bundle import (BundleImportFlow::shared() by default).
using HcJobImporter = std::function<QCoro::Task<>(QPointer<QWidget> screen)>;

HcJobExporter programJobExporter();

class HcHomeScreen : public QWidget {
  Q_OBJECT
 public:
  // Null or empty arguments: the program's own.
  explicit HcHomeScreen(HcHomeController* controller = nullptr, HcJobExporter exporter = {},
                        HcJobImporter importer = {}, QWidget* parent = nullptr);

  HcHomeController* controller() const { return controller_; }

  QCoro::Task<> createJob();
  QCoro::Task<> importJob();
  void openJob(long long jobId);
  QCoro::Task<> showJobActions(long long jobId);
  QCoro::Task<> exportJob(long long jobId);
  QCoro::Task<> deleteJob(long long jobId);
  void openPastJobs();
  void openGuide();

 private:
  void render();
  void renderJobs();

  HcHomeController* controller_;
  HcJobExporter exporter_;
  HcJobImporter importer_;
  ScreenFrame* frame_;
  LoadStatePages* pages_;
  QLabel* heading_;
  QWidget* jobsHost_;
  QVBoxLayout* jobsLayout_;
  QLabel* completedCount_;
};

}  // namespace tw
