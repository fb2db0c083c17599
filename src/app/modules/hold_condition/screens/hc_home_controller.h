#pragma once
// The hold condition home's state without widgets: the active jobs with their
// area counts, the number of completed jobs, the load's failure, the texts of
// the job cards and the delete question, and deleting a job.

#include "core/auth/sign_in_gate.h"
#include "modules/hold_condition/models/hc_job.h"

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
class JobIdentity;

// "all 1 inspection area" / "all 3 inspection areas", in the delete question.
QString hcDeleteJobMessage(int areaCount);
// The job's purpose label ("Off-Hire").
QString hcPurposeLabel(const HcJob& job);

class HcHomeController : public QObject {
  Q_OBJECT
 public:
  // What a delete came to: the notice to show for 2 seconds on success, or
  // the failure's notice (the job is back in the list).
  struct DeleteOutcome {
    bool deleted = false;
    QString notice;
  };

  HcHomeController(AppDatabase& database, JobIdentity& identity, CrashLogger& crashLogger, SignedInCheck signedIn,
                   QObject* parent = nullptr);
  // The program's services.
  explicit HcHomeController(QObject* parent = nullptr);

  // Reads the active jobs, their area counts and the completed count and
  // shows them at once; a failure becomes error() (recorded in the crash
  // log) and the list stays as it was.
  void load();
  // Clears the failure, shows the progress again and loads.
  void retry();

  const std::vector<HcJob>& jobs() const { return jobs_; }
  int areaCount(long long jobId) const { return areaCounts_.value(jobId, 0); }
  int completedCount() const { return completed_; }
  bool isLoading() const { return loading_; }
  const QString& error() const { return error_; }
  bool isSignedIn() const { return signedIn_(); }

  QString activeHeading() const;  // "Active Jobs (n)"
  // Vessel, "n area(s)", purpose and port, joined by " - "; a blank vessel or
  // port is left out.
  QString jobSubtitle(const HcJob& job) const;
  static QString deleteQuestion(const HcJob& job);

  // Drops the job from the list, deletes it with everything it holds, and
  // reloads; on failure the reload brings it back.
  QCoro::Task<DeleteOutcome> deleteJob(long long jobId);

 Q_SIGNALS:
  void changed();

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
  CrashLogger& crashLogger_;
  SignedInCheck signedIn_;
  std::vector<HcJob> jobs_;
  QMap<long long, int> areaCounts_;
  int completed_ = 0;
  bool loading_ = true;
  QString error_;
};

}  // namespace tw
