#pragma once
// New Stowage Plan Job, route "/stowage/new": the job's name, vessel, port,
// number of holds, capacity unit and reference number. "Create Job" checks
// the name, writes the job and gives way to the new job's card.

#include <qcoro/qcorotask.h>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class PortField;
class ProgressCircle;
class ScreenFrame;
class StowCreateJobController;

class StowCreateJobScreen : public QWidget {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit StowCreateJobScreen(StowCreateJobController* controller = nullptr, QWidget* parent = nullptr);

  StowCreateJobController* controller() const { return controller_; }

  // "Create Job": on success the job's card replaces this page, so going
  // back from the card returns to the page below the form.
  QCoro::Task<> save();

 protected:
  // A click beside the fields takes the keyboard focus away from them.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void render();

  StowCreateJobController* controller_;
  ScreenFrame* frame_;
  QLineEdit* name_;
  QLabel* nameError_;
  QLineEdit* vessel_;
  PortField* port_;
  QComboBox* holds_;
  QComboBox* units_;
  QLineEdit* refNo_;
  QPushButton* create_;
  ProgressCircle* createCircle_;
};

}  // namespace tw
