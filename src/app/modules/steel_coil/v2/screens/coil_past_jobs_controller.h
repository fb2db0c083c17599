#pragma once
// The completed steel coil jobs without widgets: the list with its coil
// counts and texts and the delete of a job; and one completed job's detail
// with its coil count and the reactivation.
//
// Load and write failures are written to the crash log as handled errors and
// kept as the error text (the list) or returned as the notice (the writes).

#include "modules/steel_coil/v2/models/job.h"
#include "modules/steel_coil/v2/screens/coil_job_card_controller.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace tw {
class AppDatabase;
class CrashLogger;
class ReportGenerationsRepository;
}  // namespace tw

namespace tw::coil {

// The vessel when not empty, else the job's name.
QString pastJobDisplayName(const Job& job);
// "07 Mar 2026" in the program's locale; the completion time (or, without
// one, the last change time) in local time.
QString pastJobDateText(TimePoint time);
QString pastJobDateText(QDate date);

class PastJobsController : public QObject {
  Q_OBJECT
 public:
  PastJobsController(AppDatabase& database, CrashLogger& crashLogger, QObject* parent = nullptr);
  explicit PastJobsController(QObject* parent = nullptr);

  // The completed jobs and their coil counts, all at once.
  QCoro::Task<> load();

  bool isLoading() const { return loading_; }
  const QString& error() const { return error_; }
  const QList<Job>& jobs() const { return jobs_; }
  int coilCount(long long jobId) const { return coilCounts_.value(jobId, 0); }

  // Coils, port, survey type, "Completed <date>", joined by " · ".
  QString subtitle(const Job& job) const;
  DialogText deleteQuestion(const Job& job) const;
  // Takes the job off the list at once and deletes it. None on success; on
  // failure the list is loaded again (the job comes back) and the notice
  // "Could not delete job: …" is given.
  QCoro::Task<std::optional<QString>> deleteJob(Job job);

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  CrashLogger& crashLogger_;
  QList<Job> jobs_;
  QMap<long long, int> coilCounts_;
  bool loading_ = true;
  QString error_;
};

// One row of the detail's summary.
struct SummaryRow {
  QString label;
  QString value;
};

class PastJobDetailController : public QObject {
  Q_OBJECT
 public:
  // reports: where the job's saved reports are listed from; null: the program's.
  PastJobDetailController(AppDatabase& database, CrashLogger& crashLogger, ReportGenerationsRepository* reports,
                          QObject* parent = nullptr);
  explicit PastJobDetailController(QObject* parent = nullptr);

  ReportGenerationsRepository* reports() const { return reports_; }

  // Takes the route argument once: a Job while none is held (true); anything
  // else ends the loading state with no job ("Job not found").
  bool takeArgument(const QVariant& argument);
  // The job's coil count.
  QCoro::Task<> load();

  const std::optional<Job>& job() const { return job_; }
  bool isLoading() const { return loading_; }
  const QString& error() const { return error_; }
  bool isReactivating() const { return reactivating_; }
  int coilCount() const { return coilCount_; }
  QString title() const;
  QList<SummaryRow> summaryRows() const;

  // Marks the job active. None on success, else the notice to show (the
  // button is then enabled again).
  QCoro::Task<std::optional<QString>> reactivate();

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  CrashLogger& crashLogger_;
  ReportGenerationsRepository* reports_;
  std::optional<Job> job_;
  int coilCount_ = 0;
  bool loading_ = true;
  bool reactivating_ = false;
  QString error_;
};

}  // namespace tw::coil
