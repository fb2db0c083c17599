#pragma once
// New Hold Condition Job, route "/hold-condition/new": name, vessel, port,
// survey date, purpose, number of holds and the optional particulars; "Create
// Job" writes the job and replaces the form with the job's card.

#include <qcoro/qcorotask.h>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tw {

class HcCreateJobController;
class ParticularsFormSection;
class PortField;
class ProgressCircle;
class ScreenFrame;

class HcCreateJobScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's services; the screen owns it.
  explicit HcCreateJobScreen(HcCreateJobController* controller = nullptr, QWidget* parent = nullptr);

  HcCreateJobController* controller() const { return controller_; }

  void save();
  QCoro::Task<> pickDate();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void render();

  HcCreateJobController* controller_;
  ScreenFrame* frame_;
  QLineEdit* name_;
  QLabel* nameError_;
  QLineEdit* vessel_;
  PortField* port_;
  QPushButton* date_;
  QComboBox* purpose_;
  QToolButton* minus_;
  QLabel* holds_;
  QToolButton* plus_;
  ParticularsFormSection* particulars_;
  QPushButton* create_;
  ProgressCircle* createCircle_;
};

}  // namespace tw
