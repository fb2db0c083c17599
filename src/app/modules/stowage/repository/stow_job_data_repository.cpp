#include "modules/stowage/repository/stow_job_data_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/time_stamps.h"

#include <stdexcept>

namespace tw {
namespace {

const QString kTable = QStringLiteral("stow_job_data");
const QString kUpdatedAt = QStringLiteral("updated_at");

}  // namespace

StowJobDataRepository::StowJobDataRepository(AppDatabase& database) : database_(database) {}

StowJobDataRepository::StowJobDataRepository() : StowJobDataRepository(AppDatabase::instance()) {}

std::optional<StowJobData> StowJobDataRepository::dataForJob(long long jobId) {
  return queryOne<StowJobData>(database_.database(), QStringLiteral("SELECT * FROM stow_job_data WHERE job_id = ?"),
                               {jobId});
}

StowJobData StowJobDataRepository::ensureRow(long long jobId) {
  if (auto existing = dataForJob(jobId)) return *existing;
  const QString now = QString::fromStdString(isoUtcNow());
  database_.database().insert(kTable, DbRow({{QStringLiteral("job_id"), jobId},
                                             {QStringLiteral("server_id"), UuidGenerator::generate()},
                                             {QStringLiteral("created_at"), now},
                                             {kUpdatedAt, now}}));
  if (auto created = dataForJob(jobId)) return *created;
  throw std::logic_error("StowJobDataRepository: the new settings row could not be read back.");
}

void StowJobDataRepository::updateFields(long long jobId, const DbRow& fields) {
  if (fields.columns().empty()) return;
  DbRow values;
  for (const auto& [column, value] : fields.columns()) {
    if (column != kUpdatedAt) values.append(column, value);
  }
  values.append(kUpdatedAt, QString::fromStdString(isoUtcNow()));
  database_.database().update(kTable, values, QStringLiteral("job_id = ?"), {jobId});
}

}  // namespace tw
