#pragma once
// New Draft Survey Job, route "/draft-survey/new": name, vessel, port,
// operation, client, our ref and cargo, the standard tank set choice and
// "Create Job". On success the form gives way to the new job's card, so going
// back from the card lands on the page under the form, and the form's own
// route answers with the new job (a DsJob).

#include "shared/jobs/widgets/job_form_screen.h"

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;

namespace tw {

class DsCreateJobController;

class DsCreateJobScreen : public JobFormScreenOver<DsCreateJobController> {
  Q_OBJECT
 public:
  // Takes controller (null: one on the program's database).
  explicit DsCreateJobScreen(DsCreateJobController* controller = nullptr, QWidget* parent = nullptr);

  QCoro::Task<> save();

 private:
  void render();

  QComboBox* operation_;
  QLineEdit* client_;
  QLineEdit* ourRef_;
  QLineEdit* cargo_;
  QCheckBox* standardTankSet_;
};

}  // namespace tw
