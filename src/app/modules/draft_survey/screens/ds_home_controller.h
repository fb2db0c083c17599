#pragma once
// The draft survey home's state without widgets: the active jobs and the
// completed count as last read, the load's failure, and the work behind the
// screen's actions (pull to refresh, copy, delete, reopening a job after a
// cloud update). Loads are numbered: only the newest started load applies
// its result, so a slow earlier read never overwrites a newer list.

#include "core/auth/sign_in_gate.h"
#include "core/jobs/job_identity.h"
#include "modules/draft_survey/models/ds_job.h"
#include "modules/draft_survey/screens/ds_job_reopen.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
class DsJobCopyService;
class DsJobRepository;
class SyncEngine;
class SyncState;

// What one load reads.
struct DsHomeSnapshot {
  std::vector<DsJob> activeJobs;
  long long completedCount = 0;
};

class DsHomeController : public QObject {
  Q_OBJECT
 public:
  // Reads the active jobs and the completed count; throws on failure.
  using Reader = std::function<QCoro::Task<DsHomeSnapshot>()>;

  struct Services {
    AppDatabase* database = nullptr;  // null: AppDatabase::instance()
    JobIdentity* identity = nullptr;  // null: JobIdentity::shared()
    SyncEngine* engine = nullptr;     // null: SyncEngine::instance()
    SyncState* state = nullptr;       // null: SyncState::instance()
    CrashLogger* crashLogger = nullptr;
    SignedInCheck signedIn;                  // empty: the account service's
    UserIdReader userId;                     // empty: signedInUserId()
    std::function<QString()> documentsRoot;  // empty: the documents folder
    Reader reader;                           // empty: the job repository's reads
  };

  // What a copy came to: the new job to open, or the failure's notice.
  struct CopyOutcome {
    std::optional<DsJob> job;
    std::optional<QString> failure;
  };

  explicit DsHomeController(Services services, QObject* parent = nullptr);
  // The program's services.
  explicit DsHomeController(QObject* parent = nullptr);
  ~DsHomeController() override;

  // Reads the jobs and the count and shows them, or records the error; the
  // list and count keep their values on failure.
  QCoro::Task<> load();
  // Shows the progress again, clears the error and starts a load.
  void retryLoad();
  // A sync cycle first unless sync is off, then a load.
  QCoro::Task<> pullToRefresh();
  // Requests a sync cycle (the now button and the status line).
  void syncNow();
  // Empties the merged-changes notices.
  void acknowledgeConflicts();

  // Copies the job and reads the copy back.
  QCoro::Task<CopyOutcome> copyJob(long long jobId);
  // Deletes the job; true when it is gone. A failure reaches the crash log and
  // the list is read again, so the job's card comes back.
  QCoro::Task<bool> deleteJob(long long jobId);
  // Applies the cloud update held for the job, reloads, and says whether the
  // update is still waiting or the job (read again) can be reopened.
  QCoro::Task<DsReopenOutcome> reopenAfterUpdate(long long jobId);

  const std::vector<DsJob>& jobs() const { return jobs_; }
  std::optional<DsJob> job(long long jobId) const;
  long long completedCount() const { return completed_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  bool isSignedIn() const { return signedIn_(); }

  const UserIdReader& userIdReader() const { return services_.userId; }
  SyncState& syncState() const;
  SyncEngine& engine() const;

  QString activeHeading() const;  // "Active Jobs (n)"
  // Vessel, "Discharge" or "Loading", port, joined by " - "; a blank vessel
  // or port is left out.
  static QString jobSubtitle(const DsJob& job);
  static QString deleteQuestion(const DsJob& job);  // "Delete job <name>?"
  static QString deleteMessage();
  static QString deletedNotice(const QString& name);  // Job "<name>" deleted

 Q_SIGNALS:
  void changed();

 private:
  DsJobRepository repository() const;
  QCoro::Task<DsHomeSnapshot> readFromDatabase();
  CrashLogger& crashLogger() const;

  Services services_;
  SignedInCheck signedIn_;
  std::unique_ptr<DsJobCopyService> copier_;
  std::vector<DsJob> jobs_;
  long long completed_ = 0;
  bool loading_ = true;
  std::optional<QString> error_;
  long long loadNumber_ = 0;
};

}  // namespace tw
