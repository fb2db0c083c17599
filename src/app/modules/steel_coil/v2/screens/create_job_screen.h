#pragma once
// New Coil Inspection, route "/coil/new": the job form with its two mode
// cards and the collapsed vessel particulars. "Create Job" stores the job and
// replaces this screen with the new job's card.

#include "shared/jobs/widgets/job_form_screen.h"

#include <qcoro/qcorotask.h>

namespace tw {
class ParticularsFormSection;
}  // namespace tw

namespace tw::coil {

class CreateJobController;
class JobFormFields;
class ModeCard;

class CreateJobScreen : public JobFormScreenOver<CreateJobController> {
  Q_OBJECT
 public:
  // controller null: one over the program's database; the screen owns it.
  explicit CreateJobScreen(CreateJobController* controller = nullptr, QWidget* parent = nullptr);

  QCoro::Task<> submit();

 private:
  void render();

  JobFormFields* fields_;
  ModeCard* barcodeCard_;
  ModeCard* dataCard_;
  QLabel* modeError_;
  ParticularsFormSection* particulars_;
};

}  // namespace tw::coil
