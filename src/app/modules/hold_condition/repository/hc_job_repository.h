#pragma once
// Creates, edits, reads, lists, counts, completes, reactivates and deletes
// hold condition jobs (rows of `jobs` with cargo type "hold_condition").
// Database work is synchronous (one connection on the user-interface thread);
// deleteJob also removes the job's folders and is a task. Every operation
// fails with "AppDatabase.initialize() has not been called." before the
// database is open, and then touches nothing. These jobs stay out of bundles
// and cloud sync: nothing here marks a job for sync.

#include "core/jobs/module_job_repository.h"
#include "core/vessel_particulars/vessel_details.h"
#include "modules/hold_condition/models/hc_job.h"

#include <optional>

namespace tw {

class HcJobRepository : private ModuleJobRepository {
 public:
  HcJobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& vesselDetails,
                  PhotoStorageService& storage, ReportGenerationsRepository& reports);
  // The shared photo store and saved-report repository.
  HcJobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& vesselDetails);

  // The hold condition job with that id; none for no row or a job of another
  // module.
  std::optional<HcJob> jobById(long long jobId);

  // Active jobs, newest creation first (then highest id).
  std::vector<HcJob> listActiveJobs();
  // Completed jobs by completion (or, without one, last update) newest
  // first, then highest id.
  std::vector<HcJob> listCompletedJobs();

  // The number of completed hold condition jobs.
  int countJobsByStatus();

  // Job id to its number of areas, for the given jobs; jobs without areas are
  // absent. An empty list touches nothing.
  QMap<long long, int> areaCountsForJobs(const std::vector<long long>& jobIds);

  std::optional<VesselDetails> vesselDetailsForJob(long long jobId);

  // In one transaction: the job row (active, mode "n/a"), its particulars
  // (unless every one is none) and its first areas, holds 1 to the hold
  // count and the main deck, all with one stamp. Then the row read back. A
  // failure leaves nothing.
  HcJob createJob(const HcJobValues& values, const VesselDetails& vesselDetails);

  // Rewrites the entered values and the update stamp; status, identity and
  // areas stay as they are.
  void updateJob(long long jobId, const HcJobValues& values);

  // Completed stamps completed_at; active and archived clear it.
  void setStatus(long long jobId, HcJobStatus status);

  // Deletes the job row (areas, findings, photos, recommendations, job
  // photos, particulars and saved-report rows go by cascade), then the job's
  // photo folder, then its reports folder.
  QCoro::Task<> deleteJob(long long jobId);
};

}  // namespace tw
