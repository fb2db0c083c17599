#pragma once
// The state of a stowage job's card without its widgets: the job as last
// read, its counts of holds, grades and entries with a tonnage per dataset,
// and whether the first load is still running or failed.

#include "modules/stowage/models/stow_job.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace tw {

class AppDatabase;
class CrashLogger;

class StowJobCardController : public QObject {
  Q_OBJECT
 public:
  StowJobCardController(AppDatabase& database, CrashLogger& crashLogger, QObject* parent = nullptr);
  // The program's database and crash log.
  explicit StowJobCardController(QObject* parent = nullptr);

  // Takes the route argument once: a StowJob while no job is held starts the
  // first load; anything else is ignored. True when a job was taken.
  bool takeArgument(const QVariant& argument);

  // Reads the job, holds, grades, final and plan entries, then shows them all
  // at once; when the job is no longer found the one held so far stays. A
  // failure before the first load completed sets loadError(); a later one is
  // announced through notice() and leaves the figures as they were.
  QCoro::Task<> load();
  // Completes an active job or reopens a completed one, then loads again.
  QCoro::Task<> toggleComplete();

  const std::optional<StowJob>& job() const { return job_; }
  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }
  int holdsCount() const { return holds_; }
  int gradesCount() const { return grades_; }
  int planEntriesCount() const { return planEntries_; }
  int finalEntriesCount() const { return finalEntries_; }
  bool isCompleted() const;

  // "MV Ocean  -  2025-03-07", the port left out when it is missing or blank.
  QString placeAndDateText() const;
  // The vessel, or "Vessel not set".
  QString vesselText() const;
  // The year without leading zeros, month and day with two digits.
  static QString dateText(TimePoint date);

 Q_SIGNALS:
  void changed();
  void notice(const QString& text);

 private:
  void fail(const QString& what, std::exception_ptr error);

  AppDatabase& database_;
  CrashLogger& crashLogger_;
  std::optional<StowJob> job_;
  int holds_ = 0;
  int grades_ = 0;
  int planEntries_ = 0;
  int finalEntries_ = 0;
  bool loading_ = true;
  QString loadError_;
};

}  // namespace tw
