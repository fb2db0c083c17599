#pragma once
// A steel coil job's card, route "/coil/job" with the Job as argument: its
// coils, label import, photos, report export and past reports, the vessel
// particulars, completing or reactivating, and the "Coil" and "General Photo"
// buttons. It reloads whenever a page, dialog or sheet above it closes.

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

class CoilJobCardController;
class CardRow;

class JobCardScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit JobCardScreen(CoilJobCardController* controller = nullptr, QWidget* parent = nullptr);

  CoilJobCardController* controller() const { return controller_; }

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
  QCoro::Task<> handleExportReport();
  QCoro::Task<> showManageExportsSheet();

 private:
  void takeJob();
  void render();
  void renderParticulars();
  void push(const QString& route, const QVariant& argument);
  // The paths picked for an import from the chosen source.
  QCoro::Task<QStringList> pickImages(bool gallery);

  CoilJobCardController* controller_;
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
