#include "modules/draft_survey/repository/ds_entry_log_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/sync/device_label.h"
#include "modules/draft_survey/repository/ds_stamps.h"

namespace tw {
namespace {

DbValue optionalValue(const std::optional<QString>& text) { return text ? DbValue(*text) : DbValue(DbNull{}); }
DbValue optionalValue(const std::optional<long long>& id) { return id ? DbValue(*id) : DbValue(DbNull{}); }

}  // namespace

DsEntryLogRepository::DsEntryLogRepository(AppDatabase& database, std::shared_ptr<Clock> clock,
                                           DsDeviceLabelSource deviceLabel)
    : database_(database), clock_(std::move(clock)), deviceLabel_(std::move(deviceLabel)) {
  if (!deviceLabel_) deviceLabel_ = [] { return DeviceLabel::instance().cached(); };
}

DsEntryLogRepository::DsEntryLogRepository() : DsEntryLogRepository(AppDatabase::instance(), nullptr, nullptr) {}

void DsEntryLogRepository::logChange(const QString& fieldKey, const DsLoggedValues& values, const DsLogOwner& owner) {
  logChangeIn(database_.database(), fieldKey, values, owner);
}

void DsEntryLogRepository::logChangeIn(SqliteDatabase& executor, const QString& fieldKey, const DsLoggedValues& values,
                                       const DsLogOwner& owner) {
  executor.execute(QStringLiteral("INSERT INTO ds_entry_log (survey_id, job_id, field_key, old_value, new_value, "
                                  "changed_at, device_label) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {optionalValue(owner.surveyId), optionalValue(owner.jobId), fieldKey, optionalValue(values.oldValue),
                    optionalValue(values.newValue), dsStampNow(clock_), optionalValue(deviceLabel_())});
}

std::vector<DsEntryLogEntry> DsEntryLogRepository::entriesForSurvey(long long surveyId) {
  return queryAll<DsEntryLogEntry>(database_.database(),
                                   QStringLiteral("SELECT * FROM ds_entry_log WHERE survey_id = ? ORDER BY id DESC"),
                                   {surveyId});
}

std::vector<DsEntryLogEntry> DsEntryLogRepository::entriesForJob(long long jobId) {
  return queryAll<DsEntryLogEntry>(
      database_.database(), QStringLiteral("SELECT * FROM ds_entry_log WHERE job_id = ? ORDER BY id DESC"), {jobId});
}

}  // namespace tw
