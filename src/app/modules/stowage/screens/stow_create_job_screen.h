#pragma once
// New Stowage Plan Job, route "/stowage/new": the job's name, vessel, port,
// number of holds, capacity unit and reference number. "Create Job" checks
// the name, writes the job and gives way to the new job's card.

#include "shared/jobs/widgets/job_form_screen.h"

#include <qcoro/qcorotask.h>

class QComboBox;

namespace tw {

class StowCreateJobController;

class StowCreateJobScreen : public JobFormScreenOver<StowCreateJobController> {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit StowCreateJobScreen(StowCreateJobController* controller = nullptr, QWidget* parent = nullptr);

  // "Create Job": on success the job's card replaces this page, so going
  // back from the card returns to the page below the form.
  QCoro::Task<> save();

 private:
  QComboBox* holds_;
  QComboBox* units_;
  QLineEdit* refNo_;
};

}  // namespace tw
