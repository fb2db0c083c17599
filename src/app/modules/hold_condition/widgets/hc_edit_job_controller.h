#pragma once
// The edit-job dialog's form without its widgets: the job's name, vessel,
// port, survey date, purpose and number of holds (clamped to 1..20 on
// opening), the name's validation, and the update. Areas are never touched.

#include "core/utils/clock.h"
#include "modules/hold_condition/models/hc_job.h"
#include "shared/jobs/job_form_controller.h"

#include <QDate>

#include <functional>
#include <memory>

namespace tw {

class HcEditJobController : public JobFormController {
  Q_OBJECT
 public:
  // 1 to 20 (a job opened with more is brought into it).
  static constexpr HoldCountRange kHolds{1, 20, 5};

  // Writes the values to the job with that id; throws on failure.
  using Updater = std::function<void(long long jobId, const HcJobValues& values)>;

  using Outcome = EditJobOutcome;

  HcEditJobController(const HcJob& job, Updater update, std::shared_ptr<Clock> clock, CrashLogger& crashLogger,
                      QObject* parent = nullptr);
  // The program's repository, clock and crash log.
  explicit HcEditJobController(const HcJob& job, QObject* parent = nullptr);

  // Name, vessel and port: the kit's ("Enter a job name" after a press with a
  // blank name, until the next press).
  void setDate(QDate date);
  void setPurpose(HcSurveyPurpose purpose) { purpose_ = purpose; }
  void setHoldCount(int count);

  QDate date() const { return date_; }
  // "07/03/2025".
  QString dateText() const;
  QDate firstPickableDate() const { return QDate(2020, 1, 1); }
  QDate lastPickableDate() const;
  HcSurveyPurpose purpose() const { return purpose_; }
  int holdCount() const { return holdCount_; }

  // Validates, then updates the job. A failure is recorded in the crash log,
  // ends the saving state and keeps the values.
  Outcome submit();

 private:
  long long jobId_;
  Updater update_;
  std::shared_ptr<Clock> clock_;
  CrashLogger& crashLogger_;
  QDate date_;
  HcSurveyPurpose purpose_;
  int holdCount_;
};

}  // namespace tw
