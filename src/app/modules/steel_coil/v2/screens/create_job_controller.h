#pragma once
// The new steel coil job form without its widgets: the shared job fields,
// the capture mode, the particulars texts, the mode error and the submitting
// flag. Creating stores the job and its particulars together.

#include "core/vessel_particulars/particulars_form_texts.h"
#include "modules/steel_coil/v2/screens/job_form_controller.h"

#include <qcoro/qcorotask.h>

namespace tw {
class AppDatabase;
class JobIdentity;
}  // namespace tw

namespace tw::coil {

class CreateJobController : public JobFormController {
  Q_OBJECT
 public:
  static constexpr int kDefaultHolds = 5;

  // What a press of "Create Job" came to: the new job, or an error to show
  // (empty when the form did not pass).
  struct Outcome {
    std::optional<Job> job;
    QString error;
  };

  CreateJobController(AppDatabase& database, JobIdentity& identity, QObject* parent = nullptr);
  // The program's database and job identity.
  explicit CreateJobController(QObject* parent = nullptr);

  // Choosing a mode clears the mode error.
  void setMode(JobMode mode);
  const std::optional<JobMode>& mode() const { return mode_; }
  bool modeError() const { return modeError_; }

  void setParticulars(const ParticularsFormTexts& texts) { particulars_ = texts; }
  bool isSubmitting() const { return submitting_; }
  // Something typed or chosen that leaving the form would lose (the
  // particulars as last handed over with setParticulars).
  bool hasUnsavedEdits() const;

  // Validates, then creates the job. The submitting flag stays set after
  // success (the form gives way to the job's card) and clears on failure,
  // with every value kept.
  QCoro::Task<Outcome> submit();

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  std::optional<JobMode> mode_;
  ParticularsFormTexts particulars_;
  bool modeError_ = false;
  bool submitting_ = false;
};

}  // namespace tw::coil
