#pragma once
// The new steel coil job form without its widgets: the shared job fields,
// the capture mode, the particulars texts, the mode error and the submitting
// flag. Creating stores the job and its particulars together.

#include "core/vessel_particulars/particulars_form_texts.h"
#include "modules/steel_coil/v2/screens/job_form_controller.h"

#include <qcoro/qcorotask.h>

namespace tw::coil {

class CreateJobController : public JobFormController {
  Q_OBJECT
 public:
  using Outcome = CreateJobOutcome<Job>;

  CreateJobController(AppDatabase& database, JobIdentity& identity, QObject* parent = nullptr);
  // The program's database and job identity.
  explicit CreateJobController(QObject* parent = nullptr);

  // Choosing a mode clears the mode error.
  void setMode(JobMode mode);
  const std::optional<JobMode>& mode() const { return mode_; }
  bool modeError() const { return modeError_; }

  void setParticulars(const ParticularsFormTexts& texts) { particulars_ = texts; }
  bool isSubmitting() const { return isSaving(); }
  // Something typed or chosen that leaving the form would lose (the
  // particulars as last handed over with setParticulars).
  bool hasUnsavedEdits() const;

  // Validates, then creates the job. The submitting flag stays set after
  // success (the form gives way to the job's card) and clears on failure,
  // with every value kept.
  QCoro::Task<Outcome> submit();

 protected:
  // The fields' validators and the mode's.
  bool validate() override;

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  std::optional<JobMode> mode_;
  ParticularsFormTexts particulars_;
  bool modeError_ = false;
};

}  // namespace tw::coil
