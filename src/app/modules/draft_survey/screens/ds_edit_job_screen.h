#pragma once
// Edit Job: a draft survey job's name, vessel, port, survey date and
// operation. Pushed by the job card with the DsJob, which awaits its answer:
// "Save" closes it with true; leaving by the back button closes it with
// nothing, after "Discard changes?" when something was changed.

#include "modules/draft_survey/models/ds_job.h"
#include "shared/jobs/widgets/job_form_screen.h"

#include <qcoro/qcorotask.h>

class QComboBox;

namespace tw {

class DsEditJobController;

class DsEditJobScreen : public JobFormScreenOver<DsEditJobController> {
  Q_OBJECT
 public:
  // Takes controller (null: one on the program's database for job).
  explicit DsEditJobScreen(const DsJob& job, DsEditJobController* controller = nullptr, QWidget* parent = nullptr);

  QCoro::Task<> pickDate();
  QCoro::Task<> save();

 private:
  void render();

  QPushButton* date_;
  QComboBox* operation_;
};

}  // namespace tw
