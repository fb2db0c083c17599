#pragma once
// The only reader and writer of steel coil job rows (`jobs` with cargo type
// "coil"), and the job-level counts of their coils.
//
// Database work is synchronous (one connection on the user-interface thread);
// deleteJob, which also removes folders, is a task. Every operation first
// takes the open database and fails with "AppDatabase.initialize() has not
// been called." before it is open. Writes do not check that the row exists:
// an unknown id changes nothing. Coil jobs stay on this computer: nothing here
// marks a job for cloud sync.

#include "core/jobs/module_job_repository.h"
#include "modules/steel_coil/v2/models/job.h"

#include <QList>

namespace tw {
class VesselDetails;
}  // namespace tw

namespace tw::coil {

// What the create and edit forms give for a job. Texts arrive as typed: the
// repository trims them, and a blank vessel, port or other-text is stored as
// NULL. The other-text is kept only with the product type `other`.
struct JobFields {
  QString name;
  QString vessel;
  QString port;
  QDate date;
  int holdCount = 1;
  SurveyType surveyType = SurveyType::discharging;
  std::optional<ProductType> defaultProductType;
  QString defaultProductTypeOther;
};

class JobRepository : private ModuleJobRepository {
 public:
  JobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& particulars,
                PhotoStorageService& storage, ReportGenerationsRepository& reports);
  // The program-wide photo store and saved-report records.
  JobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& particulars);

  // The row with that id whatever its cargo type; none when there is none.
  std::optional<Job> getJobById(long long id);

  // Inserts an active job (offline off) and its particulars in one
  // transaction; a failing insert stores nothing and passes the error on.
  // The particulars row is skipped when every particular is none.
  Job createJob(const JobFields& fields, JobMode mode, const VesselDetails& particulars);

  // Writes name, vessel, port, date, hold count, survey type, default product
  // type and its other-text, and updated_at. Mode, status, offline switch and
  // creation time stay.
  void updateJob(long long id, const JobFields& fields);

  // completed_at becomes now for completed and NULL otherwise.
  void setStatus(long long id, JobStatus status);
  void setOfflineMode(long long id, bool on);

  // Active coil jobs, newest first.
  QList<Job> listActiveCoilJobs();
  // Completed coil jobs, latest completion (or, without one, latest change)
  // first; equal instants put the higher id first.
  QList<Job> listCompletedCoilJobs();

  // The number of completed coil jobs.
  int countCoilJobsByStatus();
  // Job id to its number of coils, for the given jobs; jobs without coils are
  // absent. An empty list runs no query.
  QMap<long long, int> coilCountsForJobs(const QList<long long>& jobIds);
  int countCoilsForJob(long long jobId);

  // Deletes the job row (its coils, coil photos, job photos, particulars and
  // saved-report rows go by cascade), then the folder "photos/<id>", then the
  // job's reports folder. When the row delete fails nothing else happens; a
  // folder failure reaches the caller after the row is gone.
  QCoro::Task<> deleteJob(long long id);
};

}  // namespace tw::coil
