#pragma once
// Edit Job: a draft survey job's name, vessel, port, survey date and
// operation. Pushed by the job card with the DsJob, which awaits its answer:
// "Save" closes it with true; leaving by the back button closes it with
// nothing.

#include "modules/draft_survey/models/ds_job.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class DsEditJobController;
class PortField;
class ProgressCircle;
class ScreenFrame;

class DsEditJobScreen : public QWidget {
  Q_OBJECT
 public:
  // Takes controller (null: one on the program's database for job).
  explicit DsEditJobScreen(const DsJob& job, DsEditJobController* controller = nullptr, QWidget* parent = nullptr);

  DsEditJobController* controller() const { return controller_; }
  QCoro::Task<> pickDate();
  QCoro::Task<> save();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void render();

  DsEditJobController* controller_;
  ScreenFrame* frame_;
  QLineEdit* name_;
  QLabel* nameError_;
  QLineEdit* vessel_;
  PortField* port_;
  QPushButton* date_;
  QComboBox* operation_;
  QPushButton* save_;
  ProgressCircle* saveCircle_;
};

}  // namespace tw
