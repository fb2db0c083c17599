#pragma once
// Required Data for Calculation: the job's LBP, breadth and lightship in the
// required card, then keel plate, table density, the declared (or loadport)
// constant and the B/L quantity. Every typed change is written 400 ms later
// and logged; the menu's "Entry Log" restores a logged value. The back action
// writes what is staged before the page closes. Pushed by the job card with
// the job id.

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tw {

class BackGuard;
class DsCalculationDataController;
class ScreenFrame;

class DsCalculationDataScreen : public QWidget {
  Q_OBJECT
 public:
  // Takes controller (null: one on the program's database for jobId) and
  // starts its first load.
  explicit DsCalculationDataScreen(long long jobId, DsCalculationDataController* controller = nullptr,
                                   QWidget* parent = nullptr);

  DsCalculationDataController* controller() const { return controller_; }
  BackGuard* backGuard() const { return back_; }
  // Two fields to a row from this width of the screen on.
  static constexpr int kWideFrom = 700;
  bool isWide() const { return wide_; }

  // The menu's "Entry Log": the job's changes, newest first, with restore.
  QCoro::Task<> showEntryLog();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct FieldWidgets {
    QWidget* block = nullptr;
    QLabel* label = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;
  };

  void render();
  void fillFields();
  void arrange(bool wide);

  DsCalculationDataController* controller_;
  ScreenFrame* frame_;
  BackGuard* back_;
  QToolButton* menuButton_;
  QStackedWidget* pages_;
  QWidget* column_;
  QVBoxLayout* columnLayout_;
  QWidget* group_;  // the calculation data fields
  std::array<FieldWidgets, 7> fields_;
  bool wide_ = false;
};

}  // namespace tw
