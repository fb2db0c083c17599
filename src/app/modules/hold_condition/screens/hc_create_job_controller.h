#pragma once
// The new hold condition job form without its widgets: name, vessel, port,
// survey date, purpose and number of holds, the name's validation, the
// saving state and the create that writes the job with its particulars and
// first areas.

#include "core/utils/clock.h"
#include "core/vessel_particulars/vessel_details.h"
#include "modules/hold_condition/models/hc_job.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tw {

class AppDatabase;
class CrashLogger;
class JobIdentity;

class HcCreateJobController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinHolds = 1;
  static constexpr int kMaxHolds = 20;
  static constexpr int kDefaultHolds = 5;

  // What a press of "Create Job" came to: the new job, or an error to show
  // (empty when nothing was attempted: an invalid form or a save under way).
  struct Outcome {
    std::optional<HcJob> job;
    QString error;
  };

  HcCreateJobController(AppDatabase& database, JobIdentity& identity, std::shared_ptr<Clock> clock,
                        CrashLogger& crashLogger, QObject* parent = nullptr);
  // The program's database, job identity, clock and crash log.
  explicit HcCreateJobController(QObject* parent = nullptr);

  // A name typed after a refused press clears its error once it is valid.
  void setName(const QString& text);
  void setVessel(const QString& text) { vessel_ = text; }
  void setPort(const QString& text) { port_ = text; }
  void setPurpose(HcSurveyPurpose purpose) { purpose_ = purpose; }
  // A date outside the picker's range is still taken: the picker keeps to it.
  void setDate(QDate date);
  void incrementHolds();
  void decrementHolds();

  int holdCount() const { return holdCount_; }
  bool canDecrementHolds() const { return holdCount_ > kMinHolds && !saving_; }
  bool canIncrementHolds() const { return holdCount_ < kMaxHolds && !saving_; }
  HcSurveyPurpose purpose() const { return purpose_; }
  QDate date() const { return date_; }
  // "Survey date: 2025-03-07".
  QString dateButtonText() const;
  // 1 January 2020 to 365 days after today.
  QDate firstPickableDate() const { return QDate(2020, 1, 1); }
  QDate lastPickableDate() const;
  // "A job name is required" after a press with a blank name, until a name is
  // typed or the next press.
  const QString& nameError() const { return nameError_; }
  bool isSaving() const { return saving_; }
  // Something typed or chosen that leaving the form would lose (the
  // particulars section answers for itself).
  bool hasUnsavedEdits() const;

  // Validates, then writes the job, its particulars (none writes no row) and
  // its first areas in one transaction. The saving state stays set after
  // success (the form gives way to the job's card); a failure is written to
  // the crash log, ends it and keeps every value.
  Outcome save(const std::optional<VesselDetails>& particulars);

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  std::shared_ptr<Clock> clock_;
  CrashLogger& crashLogger_;
  QString name_;
  QString vessel_;
  QString port_;
  QDate date_;
  QDate openingDate_;
  HcSurveyPurpose purpose_ = HcSurveyPurpose::condition;
  int holdCount_ = kDefaultHolds;
  QString nameError_;
  bool saving_ = false;
};

}  // namespace tw
