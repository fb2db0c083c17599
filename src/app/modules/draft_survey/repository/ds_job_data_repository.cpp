#include "modules/draft_survey/repository/ds_job_data_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "modules/draft_survey/repository/ds_stamps.h"

#include <stdexcept>

namespace tw {

DsJobDataRepository::DsJobDataRepository(AppDatabase& database, std::shared_ptr<Clock> clock)
    : database_(database), clock_(std::move(clock)) {}

DsJobDataRepository::DsJobDataRepository() : DsJobDataRepository(AppDatabase::instance(), nullptr) {}

const QStringList& DsJobDataRepository::dataColumns() {
  static const QStringList columns = {
      QStringLiteral("account"),
      QStringLiteral("our_ref"),
      QStringLiteral("cargo_description"),
      QStringLiteral("commenced_at"),
      QStringLiteral("completed_at"),
      QStringLiteral("eosp_at"),
      QStringLiteral("pilot_on_board_at"),
      QStringLiteral("all_fast_at"),
      QStringLiteral("tank_correction_mode"),
      QStringLiteral("tank_table_division"),
      QStringLiteral("tank_correction_unit"),
      QStringLiteral("tank_trim_interval"),
      QStringLiteral("lbp"),
      QStringLiteral("breadth"),
      QStringLiteral("table_density"),
      QStringLiteral("lightship"),
      QStringLiteral("declared_constant"),
      QStringLiteral("bl_quantity"),
      QStringLiteral("lf"),
      QStringLiteral("la"),
      QStringLiteral("lm"),
      QStringLiteral("keel_plate_m"),
      QStringLiteral("master"),
      QStringLiteral("chief_engineer"),
      QStringLiteral("chief_officer"),
      QStringLiteral("berthing"),
  };
  return columns;
}

std::optional<DsJobData> DsJobDataRepository::dataForJob(long long jobId) {
  return queryOne<DsJobData>(database_.database(), QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = ?"),
                             {jobId});
}

DbRow DsJobDataRepository::newRow(long long jobId, const QString& serverId, const QString& stamp) {
  DbRow row;
  row.append(QStringLiteral("job_id"), jobId);
  row.append(QStringLiteral("server_id"), serverId);
  row.append(QStringLiteral("table_density"), 1.025);
  row.append(QStringLiteral("created_at"), stamp);
  row.append(QStringLiteral("updated_at"), stamp);
  return row;
}

void DsJobDataRepository::updateOrCreateFields(long long jobId, const DbRow& fields) {
  SqliteDatabase& db = database_.database();
  db.transaction([&](SqliteDatabase& txn) {
    if (!txn.queryFirst(QStringLiteral("SELECT job_id FROM ds_job_data WHERE job_id = ?"), {jobId})) {
      txn.insert(QStringLiteral("ds_job_data"), newRow(jobId, UuidGenerator::generate(), dsStampNow(clock_)));
    }
    updateFields(jobId, fields);
  });
}

void DsJobDataRepository::updateFields(long long jobId, const DbRow& fields) {
  SqliteDatabase& db = database_.database();
  DbRow values;
  for (const auto& [column, value] : fields.columns()) {
    if (!dataColumns().contains(column)) {
      throw std::invalid_argument("ds_job_data has no data column \"" + column.toStdString() + "\"");
    }
    if (values.has(column)) {
      throw std::invalid_argument("ds_job_data column \"" + column.toStdString() + "\" given twice");
    }
    values.append(column, value);
  }
  values.append(QStringLiteral("updated_at"), dsStampNow(clock_));
  db.update(QStringLiteral("ds_job_data"), values, QStringLiteral("job_id = ?"), {jobId});
}

}  // namespace tw
