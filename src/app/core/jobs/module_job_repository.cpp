#include "core/jobs/module_job_repository.h"

#include "core/database/app_database.h"
#include "core/database/sql_lists.h"
#include "core/database/sqlite_database.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_folders.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/time_stamps.h"

#include <utility>

namespace tw {

ModuleJobRepository::ModuleJobRepository(QString cargoType, AppDatabase& database, JobIdentity& identity,
                                         VesselDetailsRepository& vesselDetails, PhotoStorageService& storage,
                                         ReportGenerationsRepository& reports)
    : cargoType_(std::move(cargoType)),
      database_(database),
      identity_(identity),
      vesselDetails_(vesselDetails),
      storage_(storage),
      reports_(reports) {}

ModuleJobRepository::ModuleJobRepository(QString cargoType, AppDatabase& database, JobIdentity& identity,
                                         VesselDetailsRepository& vesselDetails)
    : ModuleJobRepository(std::move(cargoType), database, identity, vesselDetails, PhotoStorageService::instance(),
                          ReportGenerationsRepository::instance()) {}

SqliteDatabase& ModuleJobRepository::db() const { return database_.database(); }

std::vector<DbRow> ModuleJobRepository::activeJobRows() const {
  return db().query(QStringLiteral("SELECT * FROM jobs WHERE status = 'active' AND cargo_type = ? "
                                   "ORDER BY julianday(created_at) DESC, id DESC"),
                    {cargoType_});
}

std::vector<DbRow> ModuleJobRepository::completedJobRows() const {
  return db().query(QStringLiteral("SELECT * FROM jobs WHERE status = 'completed' AND cargo_type = ? "
                                   "ORDER BY julianday(COALESCE(completed_at, updated_at)) DESC, id DESC"),
                    {cargoType_});
}

int ModuleJobRepository::countWithStatus(const QString& status) const {
  const auto row = db().queryFirst(QStringLiteral("SELECT COUNT(*) AS n FROM jobs WHERE status = ? AND cargo_type = ?"),
                                   {status, cargoType_});
  return row ? static_cast<int>(row->asInt(QStringLiteral("n")).value_or(0)) : 0;
}

QMap<long long, int> ModuleJobRepository::countsByJob(const QString& table,
                                                      const std::vector<long long>& jobIds) const {
  if (jobIds.empty()) return {};
  return rowCountsByColumn(db(), table, QStringLiteral("job_id"), jobIds);
}

void ModuleJobRepository::writeStatus(long long jobId, const QString& status, bool completed) const {
  const QString now = QString::fromStdString(isoUtcNow());
  db().execute(QStringLiteral("UPDATE jobs SET status = ?, completed_at = ?, updated_at = ? WHERE id = ?"),
               {status, completed ? DbValue(now) : DbValue(DbNull{}), now, jobId});
}

QCoro::Task<> ModuleJobRepository::deleteWithFolders(long long jobId) {
  db().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {jobId});
  co_await deleteJobFolders(jobId, storage_, reports_, CrashLogger::instance());
}

}  // namespace tw
