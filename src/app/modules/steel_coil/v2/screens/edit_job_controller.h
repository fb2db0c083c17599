#pragma once
// The edit job dialog without its widgets: the job's fields as the dialog
// opened them (the hold count brought into 1..20), the validators, the saving
// flag and the save itself.

#include "modules/steel_coil/v2/screens/job_form_controller.h"

#include <qcoro/qcorotask.h>

namespace tw {
class AppDatabase;
}  // namespace tw

namespace tw::coil {

class EditJobController : public JobFormController {
  Q_OBJECT
 public:
  using Outcome = EditJobOutcome;

  EditJobController(Job job, AppDatabase& database, QObject* parent = nullptr);
  // Over the program's database.
  explicit EditJobController(Job job, QObject* parent = nullptr);

  const Job& job() const { return job_; }

  // Validates, then writes the job and, when the number of holds went down,
  // moves the photos of every hold that no longer exists to "general", all in
  // one transaction: a failure leaves the job and its photos as they were.
  QCoro::Task<Outcome> save();

 private:
  Job job_;
  AppDatabase& database_;
};

}  // namespace tw::coil
