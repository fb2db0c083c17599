#pragma once
// The edit-job dialog's form without its widgets: the job's name, vessel,
// port, survey date, purpose and number of holds (clamped to 1..20 on
// opening), the name's validation, and the update. Areas are never touched.

#include "core/utils/clock.h"
#include "modules/hold_condition/models/hc_job.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tw {

class CrashLogger;

class HcEditJobController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinHolds = 1;
  static constexpr int kMaxHolds = 20;

  // Writes the values to the job with that id; throws on failure.
  using Updater = std::function<void(long long jobId, const HcJobValues& values)>;

  // What a press of "Save" came to: saved, or an error notice (empty when
  // nothing was attempted: an invalid form or a save under way).
  struct Outcome {
    bool saved = false;
    QString error;
  };

  HcEditJobController(const HcJob& job, Updater update, std::shared_ptr<Clock> clock, CrashLogger& crashLogger,
                      QObject* parent = nullptr);
  // The program's repository, clock and crash log.
  explicit HcEditJobController(const HcJob& job, QObject* parent = nullptr);

  void setName(const QString& text) { name_ = text; }
  void setVessel(const QString& text) { vessel_ = text; }
  void setPort(const QString& text) { port_ = text; }
  void setDate(QDate date);
  void setPurpose(HcSurveyPurpose purpose) { purpose_ = purpose; }
  void setHoldCount(int count);

  const QString& name() const { return name_; }
  const QString& vessel() const { return vessel_; }
  const QString& port() const { return port_; }
  QDate date() const { return date_; }
  // "07/03/2025".
  QString dateText() const;
  QDate firstPickableDate() const { return QDate(2020, 1, 1); }
  QDate lastPickableDate() const;
  HcSurveyPurpose purpose() const { return purpose_; }
  int holdCount() const { return holdCount_; }
  // "Enter a job name" after a press with a blank name, until the next press.
  const QString& nameError() const { return nameError_; }
  bool isSaving() const { return saving_; }

  // Validates, then updates the job. A failure is recorded in the crash log,
  // ends the saving state and keeps the values.
  Outcome submit();

 Q_SIGNALS:
  void changed();

 private:
  long long jobId_;
  Updater update_;
  std::shared_ptr<Clock> clock_;
  CrashLogger& crashLogger_;
  QString name_;
  QString vessel_;
  QString port_;
  QDate date_;
  HcSurveyPurpose purpose_;
  int holdCount_;
  QString nameError_;
  bool saving_ = false;
};

}  // namespace tw
