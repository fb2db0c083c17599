#pragma once
// The state of the new stowage job form without its widgets: the texts, the
// hold count and unit, the name's validation message and the saving flag.
// The job's date is the local date at the moment the form was made.

#include "core/utils/clock.h"
#include "modules/stowage/models/stow_enums.h"
#include "modules/stowage/models/stow_job.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tw {

class AppDatabase;
class CrashLogger;
class JobIdentity;

class StowCreateJobController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinHolds = 1;
  static constexpr int kMaxHolds = 9;
  static constexpr int kDefaultHolds = 5;

  // What a press of "Create Job" came to: the new job, or an error to show
  // (empty when nothing was attempted: an invalid form or a save under way).
  struct Outcome {
    std::optional<StowJob> job;
    QString error;
  };

  StowCreateJobController(AppDatabase& database, JobIdentity& identity, std::shared_ptr<Clock> clock,
                          CrashLogger& crashLogger, QObject* parent = nullptr);
  // The program's database, job identity, clock and crash log.
  explicit StowCreateJobController(QObject* parent = nullptr);

  // A name typed after a refused press clears its error once it is valid.
  void setName(const QString& text);
  void setVessel(const QString& text) { vessel_ = text; }
  void setPort(const QString& text) { port_ = text; }
  void setRefNo(const QString& text) { refNo_ = text; }
  // Values outside 1..9 change nothing.
  void setHoldCount(int count);
  void setUnitSystem(StowUnitSystem unit) { unitSystem_ = unit; }

  const QString& name() const { return name_; }
  int holdCount() const { return holdCount_; }
  StowUnitSystem unitSystem() const { return unitSystem_; }
  QDate jobDate() const { return jobDate_; }
  // "A job name is required" after a press with a blank name, until a name is
  // typed or the next press.
  const QString& nameError() const { return nameError_; }
  bool isSaving() const { return saving_; }
  // Something typed or chosen that leaving the form would lose.
  bool hasUnsavedEdits() const;

  // Validates, then writes the job with its settings row and holds. The
  // saving flag stays set after success (the form gives way to the job's
  // card); a failure is written to the crash log and clears it.
  QCoro::Task<Outcome> save();

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  CrashLogger& crashLogger_;
  QDate jobDate_;
  QString name_;
  QString vessel_;
  QString port_;
  QString refNo_;
  int holdCount_ = kDefaultHolds;
  StowUnitSystem unitSystem_ = StowUnitSystem::cuft;
  QString nameError_;
  bool saving_ = false;
};

}  // namespace tw
