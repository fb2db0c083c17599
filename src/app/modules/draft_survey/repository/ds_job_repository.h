#pragma once
// Draft survey jobs: rows of the shared jobs table with cargo type
// "draft_survey", each with its ds_job_data row. Database work is synchronous
// on the one connection; deleting is a task because it also removes the job's
// photo and report folders. Every operation fails with "AppDatabase.
// initialize() has not been called." while the database is not open.

#include "core/utils/clock.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/models/ds_job.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class CrashLogger;
class JobIdentity;
class PhotoStorageService;

// What the job forms enter for a job.
struct DsJobHeader {
  QString name;
  QString vessel;  // blank: none
  QString port;    // blank: none
  QDate date;
  DsOperation operation = DsOperation::loading;
};

class DsJobRepository {
 public:
  // clock null: Clock::current() at each use.
  DsJobRepository(AppDatabase& database, std::shared_ptr<Clock> clock, const JobIdentity& identity,
                  PhotoStorageService& storage, CrashLogger& crashLogger);
  // The program's clock, job identity, photo store and crash log.
  explicit DsJobRepository(AppDatabase& database);
  DsJobRepository();  // AppDatabase::instance()

  // Inserts the jobs row (texts trimmed, blank vessel and port as none) and
  // its ds_job_data row (table density 1.025) in one transaction and gives
  // the job read back. std::invalid_argument for an invalid date.
  DsJob createJob(const DsJobHeader& header, const QString& account, const QString& ourRef,
                  const QString& cargoDescription);
  // True when the job's row was written; a job that is gone changes nothing.
  bool updateJob(long long jobId, const DsJobHeader& header);
  void completeJob(long long jobId);
  void reactivateJob(long long jobId);

  // Deletes the job with everything that belongs to it in one transaction,
  // queueing a cloud delete first when the job has a cloud copy; a failure
  // rolls all of it back and passes on. After the commit the job's photo and
  // report folders are removed; a folder that cannot be removed is recorded
  // in the crash log and the delete still counts as done.
  QCoro::Task<> deleteJob(long long jobId);

  std::optional<DsJob> jobById(long long jobId);
  // Newest first.
  std::vector<DsJob> listActiveJobs();
  // Completed last first; of jobs completed at the same time, the last updated first.
  std::vector<DsJob> listCompletedJobs();
  long long countJobsByStatus(DsJobStatus status);

 private:
  std::string now() const;

  AppDatabase& database_;
  std::shared_ptr<Clock> clock_;
  const JobIdentity& identity_;
  PhotoStorageService& storage_;
  CrashLogger& crashLogger_;
};

}  // namespace tw
