#pragma once
// The state of the new job form without its widgets: six texts, the
// operation, the standard tank set choice and the job's date (the local day
// the form was made). The name is checked when "Create Job" is pressed (its
// error goes as soon as a valid name is typed), and the form writes once: after a press that created the job it stays
// saving until it is left; a job that could not be created is announced
// through failed() and the form can be pressed again.

#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_job.h"
#include "shared/jobs/job_form_controller.h"

#include <qcoro/qcorotask.h>
#include <QDate>

#include <array>
#include <memory>
#include <optional>

namespace tw {

class DsCreateJobController : public JobFormController {
  Q_OBJECT
 public:
  enum TextField { Name, Vessel, Port, Client, OurRef, Cargo };
  static constexpr int kTextFieldCount = 6;

  // clock null: Clock::current() (today's date, the rows' stamps).
  DsCreateJobController(AppDatabase& database, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
  explicit DsCreateJobController(QObject* parent = nullptr);  // the program's database

  // The name, vessel and port go to the kit's form: a name typed after a
  // refused press clears its error once it is valid.
  void setText(TextField field, const QString& text);
  const QString& text(TextField field) const;
  void setOperation(DsOperation operation) { operation_ = operation; }
  DsOperation operation() const { return operation_; }
  void setStandardTankSet(bool on) { standardTankSet_ = on; }
  bool standardTankSet() const { return standardTankSet_; }
  QDate jobDate() const { return jobDate_; }
  // Something typed or chosen that leaving the form would lose.
  bool hasUnsavedEdits() const;

  // Checks the name, then writes the job (and, when chosen, its initial
  // survey with the standard tanks). None when no job was written: a blank
  // name, a save already under way, or a failed write. A failed write emits
  // failed() with "Couldn't save — " and the reason (the detail is logged);
  // when the job was created and only its survey or tanks failed, the job is
  // still given.
  QCoro::Task<std::optional<DsJob>> save();

 Q_SIGNALS:
  // A write that was not stored: the notice to show.
  void failed(const QString& notice);

 private:
  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  // Client, our ref and cargo (the others are the kit's).
  std::array<QString, kTextFieldCount> texts_;
  DsOperation operation_ = DsOperation::loading;
  bool standardTankSet_ = false;
  QDate jobDate_;
};

}  // namespace tw
