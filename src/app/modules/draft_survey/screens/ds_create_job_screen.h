#pragma once
// New Draft Survey Job, route "/draft-survey/new": name, vessel, port,
// operation, client, our ref and cargo, the standard tank set choice and
// "Create Job". On success the form gives way to the new job's card, so going
// back from the card lands on the page under the form, and the form's own
// route answers with the new job (a DsJob).

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class DsCreateJobController;
class PortField;
class ProgressCircle;
class ScreenFrame;

class DsCreateJobScreen : public QWidget {
  Q_OBJECT
 public:
  // Takes controller (null: one on the program's database).
  explicit DsCreateJobScreen(DsCreateJobController* controller = nullptr, QWidget* parent = nullptr);

  DsCreateJobController* controller() const { return controller_; }
  QCoro::Task<> save();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void render();

  DsCreateJobController* controller_;
  ScreenFrame* frame_;
  QLineEdit* name_;
  QLabel* nameError_;
  QLineEdit* vessel_;
  PortField* port_;
  QComboBox* operation_;
  QLineEdit* client_;
  QLineEdit* ourRef_;
  QLineEdit* cargo_;
  QCheckBox* standardTankSet_;
  QPushButton* create_;
  ProgressCircle* createCircle_;
};

}  // namespace tw
