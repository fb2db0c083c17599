#pragma once
// New Hold Condition Job, route "/hold-condition/new": name, vessel, port,
// survey date, purpose, number of holds and the optional particulars; "Create
// Job" writes the job and replaces the form with the job's card.

#include "shared/jobs/widgets/job_form_screen.h"

#include <qcoro/qcorotask.h>

class QComboBox;
class QToolButton;

namespace tw {

class HcCreateJobController;
class ParticularsFormSection;

class HcCreateJobScreen : public JobFormScreenOver<HcCreateJobController> {
  Q_OBJECT
 public:
  // controller null: one over the program's services; the screen owns it.
  explicit HcCreateJobScreen(HcCreateJobController* controller = nullptr, QWidget* parent = nullptr);

  void save();
  QCoro::Task<> pickDate();

 private:
  void render();

  QPushButton* date_;
  QComboBox* purpose_;
  QToolButton* minus_;
  QLabel* holds_;
  QToolButton* plus_;
  ParticularsFormSection* particulars_;
};

}  // namespace tw
