#pragma once
// What the job repositories of the hold condition and steel coil modules
// share: their collaborators, the module's active and completed jobs (rows of
// `jobs` with its cargo type), the count of its jobs by status, per-job counts
// of a child table, the status change and the delete that also removes the
// job's folders. A module's repository derives from it, names its cargo type
// and reads the rows with its own record.
//
// Database work is synchronous (one connection on the user-interface thread);
// each query first takes the open database and fails with
// "AppDatabase.initialize() has not been called." before it is open.

#include "core/database/db_value.h"

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QString>

#include <vector>

namespace tw {

class AppDatabase;
class JobIdentity;
class PhotoStorageService;
class ReportGenerationsRepository;
class SqliteDatabase;
class VesselDetailsRepository;

class ModuleJobRepository {
 protected:
  ModuleJobRepository(QString cargoType, AppDatabase& database, JobIdentity& identity,
                      VesselDetailsRepository& vesselDetails, PhotoStorageService& storage,
                      ReportGenerationsRepository& reports);
  // The program-wide photo store and saved-report records.
  ModuleJobRepository(QString cargoType, AppDatabase& database, JobIdentity& identity,
                      VesselDetailsRepository& vesselDetails);
  ~ModuleJobRepository() = default;
  ModuleJobRepository(const ModuleJobRepository&) = delete;
  ModuleJobRepository& operator=(const ModuleJobRepository&) = delete;

  SqliteDatabase& db() const;

  // Stamps carry microseconds only when they are not zero, so they do not
  // sort as text: julianday compares the instants, and the id orders equal
  // ones.
  // Active jobs, newest creation first, then highest id.
  std::vector<DbRow> activeJobRows() const;
  // Completed jobs by completion (or, without one, last update) newest first,
  // then highest id.
  std::vector<DbRow> completedJobRows() const;
  // The rows read by Job::fromRow into a List.
  template <typename Job, template <typename...> class List = std::vector>
  static List<Job> records(const std::vector<DbRow>& rows) {
    List<Job> out;
    out.reserve(static_cast<typename List<Job>::size_type>(rows.size()));
    for (const DbRow& row : rows) out.push_back(Job::fromRow(row));
    return out;
  }

  // The number of the module's jobs with that status code.
  int countWithStatus(const QString& status) const;
  // Job id to its number of rows in table (by job_id), for the given jobs;
  // jobs without rows are absent. An empty list runs no query (and needs no
  // open database).
  QMap<long long, int> countsByJob(const QString& table, const std::vector<long long>& jobIds) const;
  // The status code and updated_at now; completed_at now for a completed job
  // and NULL otherwise. An unknown id changes nothing.
  void writeStatus(long long jobId, const QString& status, bool completed) const;
  // Deletes the job row (the rows that belong to it go by cascade), then the
  // folder "photos/<id>", then the job's reports folder. When the row delete
  // fails nothing else happens; once the row is gone a folder failure is only
  // recorded.
  QCoro::Task<> deleteWithFolders(long long jobId);

  const QString cargoType_;
  AppDatabase& database_;
  JobIdentity& identity_;
  VesselDetailsRepository& vesselDetails_;
  PhotoStorageService& storage_;
  ReportGenerationsRepository& reports_;
};

}  // namespace tw
