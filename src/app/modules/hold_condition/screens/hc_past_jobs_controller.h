#pragma once
// The completed hold condition jobs without widgets: the list with its area
// counts and card texts and the delete, and one completed job's detail with
// its summary rows and the reactivation.

#include "modules/hold_condition/models/hc_job.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <exception>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
class JobIdentity;

class HcPastJobsController : public QObject {
  Q_OBJECT
 public:
  HcPastJobsController(AppDatabase& database, JobIdentity& identity, CrashLogger& crashLogger,
                       QObject* parent = nullptr);
  explicit HcPastJobsController(QObject* parent = nullptr);

  // Reads the completed jobs and their area counts; a failure becomes
  // loadError() (recorded in the crash log) and the list stays as it was.
  void load();
  const std::vector<HcJob>& jobs() const { return jobs_; }
  int areaCount(long long jobId) const { return areaCounts_.value(jobId, 0); }
  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }

  // Vessel, purpose and "Completed yyyy-MM-dd" (the stored UTC stamp's own
  // date), joined by " - ".
  static QString jobSubtitle(const HcJob& job);

  // Drops the job, deletes it and reloads (the job comes back on failure);
  // the failure's notice, none on success.
  QCoro::Task<std::optional<QString>> deleteJob(long long jobId);

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  CrashLogger& crashLogger_;
  std::vector<HcJob> jobs_;
  QMap<long long, int> areaCounts_;
  bool loading_ = true;
  QString loadError_;
};

class HcPastJobDetailController : public QObject {
  Q_OBJECT
 public:
  HcPastJobDetailController(AppDatabase& database, JobIdentity& identity, CrashLogger& crashLogger,
                            QObject* parent = nullptr);
  explicit HcPastJobDetailController(QObject* parent = nullptr);

  // Takes the route argument once; anything but an HcJob ends the loading
  // with no job ("Job not found"). True when a job was taken.
  bool takeArgument(const QVariant& argument);
  // Counts the job's areas; a failure becomes loadError().
  void load();

  const std::optional<HcJob>& job() const { return job_; }
  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }
  bool isReactivating() const { return reactivating_; }
  int areaCount() const { return areaCount_; }

  // The vessel when it is not empty, else the job's name; "Past Job" without
  // a job.
  QString title() const;
  // Label and value of each summary row, in order.
  QList<QPair<QString, QString>> summaryRows() const;

  // Sets the job active again. The failure's notice (the button comes back),
  // none on success.
  std::optional<QString> reactivate();

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  CrashLogger& crashLogger_;
  std::optional<HcJob> job_;
  bool taken_ = false;
  bool loading_ = true;
  QString loadError_;
  bool reactivating_ = false;
  int areaCount_ = 0;
};

}  // namespace tw
