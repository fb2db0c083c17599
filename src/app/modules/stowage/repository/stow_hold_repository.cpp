#include "modules/stowage/repository/stow_hold_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/time_stamps.h"

namespace tw {

StowHoldRepository::StowHoldRepository(AppDatabase& database) : database_(database) {}

StowHoldRepository::StowHoldRepository() : StowHoldRepository(AppDatabase::instance()) {}

std::vector<StowHold> StowHoldRepository::holdsForJob(long long jobId) {
  return queryAll<StowHold>(database_.database(),
                            QStringLiteral("SELECT * FROM stow_holds WHERE job_id = ? ORDER BY sort_order, hold_no"),
                            {jobId});
}

long long StowHoldRepository::insertHold(long long jobId, long long holdNo, long long sortOrder) {
  const QString now = QString::fromStdString(isoUtcNow());
  return database_.database().insert(QStringLiteral("stow_holds"),
                                     DbRow({{QStringLiteral("job_id"), jobId},
                                            {QStringLiteral("server_id"), UuidGenerator::generate()},
                                            {QStringLiteral("hold_no"), holdNo},
                                            {QStringLiteral("capacity_m3"), DbNull{}},
                                            {QStringLiteral("sort_order"), sortOrder},
                                            {QStringLiteral("created_at"), now},
                                            {QStringLiteral("updated_at"), now}}));
}

void StowHoldRepository::updateHold(long long holdId, std::optional<double> capacityM3, bool clearCapacity) {
  DbParams params{DbNull{}, QString::fromStdString(isoUtcNow()), holdId};
  if (!clearCapacity && capacityM3) params[0] = *capacityM3;
  database_.database().execute(QStringLiteral("UPDATE stow_holds SET capacity_m3 = ?, updated_at = ? WHERE id = ?"),
                               params);
}

void StowHoldRepository::deleteHold(long long holdId) {
  database_.database().execute(QStringLiteral("DELETE FROM stow_holds WHERE id = ?"), {holdId});
}

}  // namespace tw
