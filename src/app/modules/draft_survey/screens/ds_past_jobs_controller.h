#pragma once
// The completed draft survey jobs without widgets: the list with its pull to
// refresh and copying a job into a new active one, and one completed job's
// detail with its survey count and the reactivation.

#include "modules/draft_survey/models/ds_job.h"
#include "modules/draft_survey/screens/ds_job_reopen.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class SyncEngine;
class SyncState;

// The collaborators of both controllers; each left empty is the program's own.
struct DsPastJobsServices {
  AppDatabase* database = nullptr;  // AppDatabase::instance()
  SyncState* syncState = nullptr;   // SyncState::instance()
  // A full sync cycle; SyncEngine::instance().syncNow().
  std::function<QCoro::Task<>()> syncNow;
  // Applies the cloud update held back for a job; SyncEngine::instance().applyPending.
  std::function<QCoro::Task<>(long long jobId)> applyPending;
  // Whether an access token is held; the account service's.
  std::function<bool()> signedIn;
  // Copies a job and gives the new one's id; DsJobCopyService on the database.
  std::function<long long(long long jobId)> copyJob;
};

// What copying a job came to.
struct DsCopyOutcome {
  bool signInRequired = false;
  std::optional<DsJob> copied;    // the new job, read back
  std::optional<QString> notice;  // the failure's notice
};

class DsPastJobsController : public QObject {
  Q_OBJECT
 public:
  explicit DsPastJobsController(DsPastJobsServices services = {}, QObject* parent = nullptr);

  // Reads the completed jobs, newest completion first; a failure becomes
  // loadError() and the list stays as it was.
  void load();
  // A full sync cycle unless sync is switched off, then a reload.
  QCoro::Task<> pullToRefresh();
  // Copies the job unless signed out; nothing is created on failure.
  DsCopyOutcome copyJob(long long jobId);
  // After the card of a job opened from here asked for its waiting cloud
  // update: applies it, reloads, and says whether the update is still
  // waiting or the job (read again) can be opened again.
  QCoro::Task<DsReopenOutcome> reopenAfterUpdate(long long jobId);

  const std::vector<DsJob>& jobs() const { return jobs_; }
  std::optional<DsJob> jobWithId(long long jobId) const;
  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }

 Q_SIGNALS:
  void changed();

 private:
  DsPastJobsServices services_;
  std::vector<DsJob> jobs_;
  bool loading_ = true;
  QString loadError_;
};

class DsPastJobDetailController : public QObject {
  Q_OBJECT
 public:
  explicit DsPastJobDetailController(DsPastJobsServices services = {}, QObject* parent = nullptr);

  // Takes the route argument once; anything but a DsJob ends the loading with
  // no job ("Job not found"). True when a job was taken.
  bool takeArgument(const QVariant& argument);
  // Counts the job's surveys; a failure becomes loadError().
  void load();

  const std::optional<DsJob>& job() const { return job_; }
  int surveyCount() const { return surveyCount_; }
  bool isLoading() const { return loading_; }
  const QString& loadError() const { return loadError_; }
  bool isReactivating() const { return reactivating_; }

  // The vessel when not empty, else the job's name; "Past Job" without a job.
  QString title() const;

  // Sets the job active again. The failure's notice (the button comes back,
  // the job stays completed); none on success.
  std::optional<QString> reactivate();

 Q_SIGNALS:
  void changed();

 private:
  DsPastJobsServices services_;
  std::optional<DsJob> job_;
  bool taken_ = false;
  int surveyCount_ = 0;
  bool loading_ = true;
  QString loadError_;
  bool reactivating_ = false;
};

}  // namespace tw
