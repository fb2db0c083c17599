#pragma once
// A steel coil job's card, route "/coil/job" with the Job as argument: its
// coils, label import, photos, report export and past reports, the vessel
// particulars, completing or reactivating, and the "Coil" and "General Photo"
// buttons. It reloads whenever a page, dialog or sheet above it closes.

#include "modules/steel_coil/v2/models/job.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tw {
class ScreenFrame;
}

namespace tw::coil {

class CardRow;
class CoilJobCardController;
class CoilReportExportController;

class JobCardScreen : public QWidget {
  Q_OBJECT
 public:
  // controller, exporter null: ones over the program's services; the screen
  // owns them.
  explicit JobCardScreen(CoilJobCardController* controller = nullptr, CoilReportExportController* exporter = nullptr,
                         QWidget* parent = nullptr);

  CoilJobCardController* controller() const { return controller_; }
  CoilReportExportController* exporter() const { return exporter_; }

  QCoro::Task<> reload();
  void openCoils();
  void addCoil();
  QCoro::Task<> openImportLabels();
  QCoro::Task<> runBulkImport(QStringList paths);
  void openPhotos();
  QCoro::Task<> addGeneralPhoto();
  QCoro::Task<> openParticulars();
  QCoro::Task<> editJob();
  QCoro::Task<> toggleComplete();
  // Vessel guard, cap, scope, company profile offer, generation under the
  // progress dialog, save dialog, "Report exported".
  QCoro::Task<> handleExportReport();
  QCoro::Task<> showCapReachedDialog();
  QCoro::Task<> showManageExportsSheet();

 private:
  void takeJob();
  void render();
  void renderParticulars();
  void push(const QString& route, const QVariant& argument);
  // The paths picked for an import from the chosen source.
  QCoro::Task<QStringList> pickImages(bool gallery);

  QCoro::Task<> runExport(Job job);

  CoilJobCardController* controller_;
  CoilReportExportController* exporter_;
  ScreenFrame* frame_;
  QToolButton* edit_;
  QStackedWidget* pages_;
  QLabel* completedBadge_;
  CardRow* coilsRow_;
  CardRow* photosRow_;
  QWidget* particularsHost_;
  QVBoxLayout* particularsLayout_;
  QPushButton* toggle_;
};

}  // namespace tw::coil
