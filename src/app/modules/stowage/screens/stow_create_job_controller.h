#pragma once
// The state of the new stowage job form without its widgets: the texts, the
// hold count and unit, the name's validation message and the saving flag.
// The job's date is the local date at the moment the form was made.

#include "core/utils/clock.h"
#include "modules/stowage/models/stow_enums.h"
#include "modules/stowage/models/stow_job.h"
#include "shared/jobs/job_form_controller.h"

#include <qcoro/qcorotask.h>
#include <QDate>

#include <memory>

namespace tw {

class StowCreateJobController : public JobFormController {
  Q_OBJECT
 public:
  using Outcome = CreateJobOutcome<StowJob>;

  // 1 to 9, 5 at first.
  static constexpr HoldCountRange kHolds{1, 9, 5};

  StowCreateJobController(AppDatabase& database, JobIdentity& identity, std::shared_ptr<Clock> clock,
                          CrashLogger& crashLogger, QObject* parent = nullptr);
  // The program's database, job identity, clock and crash log.
  explicit StowCreateJobController(QObject* parent = nullptr);

  // Name, vessel and port: the kit's (a refused name's error goes once a
  // name is typed: "A job name is required").
  void setRefNo(const QString& text) { refNo_ = text; }
  // Values outside 1..9 change nothing.
  void setHoldCount(int count);
  void setUnitSystem(StowUnitSystem unit) { unitSystem_ = unit; }

  int holdCount() const { return holdCount_; }
  StowUnitSystem unitSystem() const { return unitSystem_; }
  QDate jobDate() const { return jobDate_; }
  // Something typed or chosen that leaving the form would lose.
  bool hasUnsavedEdits() const;

  // Validates, then writes the job with its settings row and holds. The
  // saving flag stays set after success (the form gives way to the job's
  // card); a failure is written to the crash log and clears it.
  QCoro::Task<Outcome> save();

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  CrashLogger& crashLogger_;
  QDate jobDate_;
  QString refNo_;
  int holdCount_ = kHolds.initial;
  StowUnitSystem unitSystem_ = StowUnitSystem::cuft;
};

}  // namespace tw
