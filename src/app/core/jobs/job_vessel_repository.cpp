#include "core/jobs/job_vessel_repository.h"

#include "core/database/app_database.h"
#include "core/utils/log.h"
#include "core/utils/time_stamps.h"

namespace tw {

JobVesselRepository::JobVesselRepository(AppDatabase& database) : database_(database) {}

JobVesselRepository::JobVesselRepository() : JobVesselRepository(AppDatabase::instance()) {}

std::optional<QString> JobVesselRepository::vesselNameFor(long long jobId) {
  const auto row = database_.database().queryFirst(QStringLiteral("SELECT vessel FROM jobs WHERE id = ?"), {jobId});
  if (!row) return std::nullopt;
  const std::optional<QString> vessel = row->asText(QStringLiteral("vessel"));
  if (!vessel) return std::nullopt;
  const QString trimmed = vessel->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

bool JobVesselRepository::fillVesselNameIfEmpty(long long jobId, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return false;
  if (vesselNameFor(jobId)) return false;
  const int changed =
      database_.database().execute(QStringLiteral("UPDATE jobs SET vessel = ?, updated_at = ? WHERE id = ?"),
                                   {trimmed, QString::fromStdString(isoUtcNow()), jobId});
  logLine(QStringLiteral("[JobVesselRepository]"), QStringLiteral("filled job=%1 rows=%2").arg(jobId).arg(changed));
  return changed > 0;
}

}  // namespace tw
