#pragma once
// The state of the edit job form without its widgets: a job's name, vessel,
// port, survey date and operation. The name is checked only when "Save" is
// pressed, and the form writes once: after a press that stored the fields it
// stays saving until it closes; a write that failed (or found the job gone)
// says so through failed() and lets the form be pressed again.

#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_job.h"
#include "shared/jobs/job_form_controller.h"

#include <qcoro/qcorotask.h>
#include <QDate>

#include <memory>

namespace tw {

class DsEditJobController : public JobFormController {
  Q_OBJECT
 public:
  // clock null: Clock::current() (the picker's range, the row's stamp).
  DsEditJobController(DsJob job, AppDatabase& database, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
  explicit DsEditJobController(DsJob job, QObject* parent = nullptr);  // the program's database

  const DsJob& job() const { return job_; }
  // Name, vessel and port: the kit's, opened on the job's (an absent vessel
  // or port as ""); a refused name's error stays until the next press.
  QDate date() const { return date_; }
  void setDate(QDate date);
  DsOperation operation() const { return operation_; }
  void setOperation(DsOperation operation) { operation_ = operation; }

  // A field differs from the job's own (name, vessel and port as typed, the
  // date, the operation), and no save has taken it: what closing the window
  // would lose.
  bool hasUnsavedEdits() const;

  // "Survey date: 2025-03-05".
  QString dateButtonText() const;
  // The date picker's range: 1 January 2020 to 365 days after today.
  static QDate firstPickableDate();
  QDate lastPickableDate() const;

  // Checks the name, then writes the job's fields. False when nothing was
  // written: a blank name, a save under way, or a failed write (failed()
  // then carries "Couldn't save — " and the reason; the detail is logged).
  QCoro::Task<bool> save();

 Q_SIGNALS:
  // A write that was not stored: the notice to show.
  void failed(const QString& notice);

 private:
  DsJob job_;
  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  QDate date_;
  DsOperation operation_;
};

}  // namespace tw
