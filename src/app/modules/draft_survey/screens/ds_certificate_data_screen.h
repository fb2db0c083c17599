#pragma once
// Certificate Data: the job-level lines only the certificate prints (our ref,
// client, cargo, berthing, master and officers) and the voyage timeline (end
// of sea passage, pilot on board, all fast, operation commenced and
// completed). Every change is written 400 ms later, and whatever is still
// staged when the page goes away. Pushed by the job card with the job id.

#include "modules/draft_survey/screens/ds_certificate_data_controller.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tw {

class ScreenFrame;

class DsCertificateDataScreen : public QWidget {
  Q_OBJECT
 public:
  // Takes controller (null: one on the program's database for jobId) and
  // starts its first load.
  explicit DsCertificateDataScreen(long long jobId, DsCertificateDataController* controller = nullptr,
                                   QWidget* parent = nullptr);

  DsCertificateDataController* controller() const { return controller_; }
  // Two fields to a row from this width of the screen on.
  static constexpr int kWideFrom = 700;
  bool isWide() const { return wide_; }

  // The date picker, then the time picker, for one row of the timeline.
  QCoro::Task<> pickDateTime(DsCertificateDataController::TimeField field);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct TimeRow {
    QWidget* block = nullptr;
    QLabel* value = nullptr;
    QToolButton* clear = nullptr;
    QToolButton* pick = nullptr;
  };

  void render();
  void fillFields();
  void arrange(bool wide);
  bool isShown() const;

  DsCertificateDataController* controller_;
  ScreenFrame* frame_;
  QStackedWidget* pages_;
  QWidget* column_;
  QVBoxLayout* columnLayout_;
  std::array<QVBoxLayout*, 3> groups_{};
  std::array<QWidget*, DsCertificateDataController::kTextFieldCount> textBlocks_{};
  std::array<QLineEdit*, DsCertificateDataController::kTextFieldCount> edits_{};
  QWidget* berthingBlock_;
  QComboBox* berthing_;
  std::array<TimeRow, DsCertificateDataController::kTimeFieldCount> times_;
  bool wide_ = false;
};

}  // namespace tw
