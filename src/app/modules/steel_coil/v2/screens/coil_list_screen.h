#pragma once
// Coils, route "/coil/list" with the Job as argument: the job's coils in
// number order with search, drag-handle reordering, delete by swipe or
// context menu, the offline switch of a data-mode job, the batch run buttons
// and the floating "Add Coil". It reloads whenever a page, dialog or sheet
// above it closes.

#include "modules/steel_coil/v2/models/coil.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tw {
class DragReorder;
class ScreenFrame;
}  // namespace tw

namespace tw::coil {

class CoilBatchRunner;
class CoilListController;

class CoilListScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  // runner null: the batch runs over the controller's database and photos,
  // reading labels with the program's label reader.
  explicit CoilListScreen(CoilListController* controller = nullptr, std::shared_ptr<CoilBatchRunner> runner = nullptr,
                          QWidget* parent = nullptr);

  CoilListController* controller() const { return controller_; }

  QCoro::Task<> reload();
  QCoro::Task<> deleteCoil(Coil coil);
  QCoro::Task<> toggleOffline();
  void addCoil();
  void openCoil(long long coilId);
  void processLabels();
  void processBarcodes();

 protected:
  void resizeEvent(QResizeEvent* event) override;

  // The batch runs over the coils the buttons chose: the progress dialog,
  // the run, the list loaded again, then the summary.
  QCoro::Task<> runLabelBatch(QList<long long> coilIds);
  QCoro::Task<> runBarcodeBatch(QList<long long> coilIds);

 private:
  void takeJob();
  void render();
  void renderRows();
  void placeAddButton();
  void showShortNotice(const QString& text);

  QCoro::Task<> runBatch(bool labels, QList<long long> coilIds);

  CoilListController* controller_;
  // Shared with a run under way, which finishes its coils even when the list has closed.
  std::shared_ptr<CoilBatchRunner> runner_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QLabel* notFound_;
  QLineEdit* search_;
  QAction* clearSearch_;
  QStackedWidget* listPages_;
  QLabel* emptyLabel_;
  QLabel* noMatchLabel_;
  QScrollArea* scroll_;
  QWidget* rowsWidget_;
  QVBoxLayout* rowsLayout_;
  DragReorder* reorder_;
  QWidget* bottomBar_;
  QPushButton* offline_;
  QPushButton* processLabels_;
  QPushButton* processBarcodes_;
  QPushButton* add_;
};

}  // namespace tw::coil
