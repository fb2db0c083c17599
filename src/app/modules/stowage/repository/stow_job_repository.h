#pragma once
// The `jobs` rows of stowage jobs. Every query also asks for cargo type
// "stowage", so an id of another module's job is neither found, changed nor
// deleted here. Calls are synchronous on the app database's connection.

#include "modules/stowage/models/stow_enums.h"
#include "modules/stowage/models/stow_job.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace tw {

class AppDatabase;
class JobIdentity;

struct StowNewJob {
  QString name;
  QString vessel;
  QString port;
  QDate date;  // the local calendar date the surveyor picked
  int holdCount = 0;
  StowUnitSystem unitSystem = StowUnitSystem::cuft;
  QString refNo;
  QString loadport;
};

class StowJobRepository {
 public:
  StowJobRepository(AppDatabase& database, JobIdentity& identity);
  StowJobRepository();  // AppDatabase::instance() and JobIdentity::shared()

  // Status "active", newest created_at first.
  std::vector<StowJob> listActiveJobs();
  // Status "completed", latest completed_at first, then latest updated_at.
  std::vector<StowJob> listCompletedJobs();
  std::optional<StowJob> jobById(long long jobId);
  long long countJobsByStatus(StowJobStatus status);

  // In one transaction: the jobs row (identity columns first; name trimmed,
  // vessel and port trimmed with blanks stored as NULL), the settings row and
  // holds 1..holdCount with sort orders 0..holdCount-1. Returns the job read back.
  StowJob createJob(const StowNewJob& job);
  // Status "completed" with completed_at now.
  void completeJob(long long jobId);
  // Status "active" with completed_at cleared.
  void reopenJob(long long jobId);
  // Deletes the jobs row; the stowage rows go with it through the cascades.
  void deleteJob(long long jobId);
  // The vessel name trimmed, a blank stored as NULL.
  void updateVessel(long long jobId, const QString& vessel);

 private:
  AppDatabase& database_;
  JobIdentity& identity_;
};

}  // namespace tw
