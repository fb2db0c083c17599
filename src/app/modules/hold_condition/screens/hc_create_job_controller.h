#pragma once
// The new hold condition job form without its widgets: name, vessel, port,
// survey date, purpose and number of holds, the name's validation, the
// saving state and the create that writes the job with its particulars and
// first areas.

#include "core/utils/clock.h"
#include "core/vessel_particulars/vessel_details.h"
#include "modules/hold_condition/models/hc_job.h"
#include "shared/jobs/job_form_controller.h"

#include <QDate>

#include <memory>
#include <optional>

namespace tw {

class HcCreateJobController : public JobFormController {
  Q_OBJECT
 public:
  // 1 to 20, 5 at first.
  static constexpr HoldCountRange kHolds{1, 20, 5};

  using Outcome = CreateJobOutcome<HcJob>;

  HcCreateJobController(AppDatabase& database, JobIdentity& identity, std::shared_ptr<Clock> clock,
                        CrashLogger& crashLogger, QObject* parent = nullptr);
  // The program's database, job identity, clock and crash log.
  explicit HcCreateJobController(QObject* parent = nullptr);

  // Name, vessel and port: the kit's ("A job name is required" after a press
  // with a blank name, until a name is typed or the next press).
  void setPurpose(HcSurveyPurpose purpose) { purpose_ = purpose; }
  // A date outside the picker's range is still taken: the picker keeps to it.
  void setDate(QDate date);
  void incrementHolds();
  void decrementHolds();

  int holdCount() const { return holdCount_; }
  bool canDecrementHolds() const { return holdCount_ > kHolds.first && !isSaving(); }
  bool canIncrementHolds() const { return holdCount_ < kHolds.last && !isSaving(); }
  HcSurveyPurpose purpose() const { return purpose_; }
  QDate date() const { return date_; }
  // "Survey date: 2025-03-07".
  QString dateButtonText() const;
  // 1 January 2020 to 365 days after today.
  QDate firstPickableDate() const { return QDate(2020, 1, 1); }
  QDate lastPickableDate() const;
  // Something typed or chosen that leaving the form would lose (the
  // particulars section answers for itself).
  bool hasUnsavedEdits() const;

  // Validates, then writes the job, its particulars (none writes no row) and
  // its first areas in one transaction. The saving state stays set after
  // success (the form gives way to the job's card); a failure is written to
  // the crash log, ends it and keeps every value.
  Outcome save(const std::optional<VesselDetails>& particulars);

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  std::shared_ptr<Clock> clock_;
  CrashLogger& crashLogger_;
  QDate date_;
  QDate openingDate_;
  HcSurveyPurpose purpose_ = HcSurveyPurpose::condition;
  int holdCount_ = kHolds.initial;
};

}  // namespace tw
