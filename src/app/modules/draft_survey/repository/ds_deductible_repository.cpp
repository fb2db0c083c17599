#include "modules/draft_survey/repository/ds_deductible_repository.h"

#include "core/database/app_database.h"

namespace tw {

DsDeductibleRepository::DsDeductibleRepository(AppDatabase& database, std::shared_ptr<Clock> clock, DsUuidSource uuids)
    : database_(database), clock_(std::move(clock)), uuids_(std::move(uuids)) {}

DsDeductibleRepository::DsDeductibleRepository() : DsDeductibleRepository(AppDatabase::instance(), nullptr, nullptr) {}

std::map<DsDeductibleCategory::Value, double> DsDeductibleRepository::totalsForSurvey(long long surveyId) {
  std::map<DsDeductibleCategory::Value, double> totals;
  const std::vector<DbRow> rows = database_.database().query(
      QStringLiteral("SELECT category, total_mt FROM ds_deductibles WHERE survey_id = ? ORDER BY id"), {surveyId});
  for (const DbRow& row : rows) {
    const std::optional<DsDeductibleCategory> category =
        DsDeductibleCategory::fromDb(row.asText(QStringLiteral("category")));
    if (!category) continue;
    totals[*category] = row.asDouble(QStringLiteral("total_mt")).value_or(0);
  }
  return totals;
}

std::optional<double> DsDeductibleRepository::totalDeductions(long long surveyId) {
  // Rows of any category code count, also codes this version does not know.
  const std::optional<DbRow> row = database_.database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS c, SUM(total_mt) AS s FROM ds_deductibles WHERE survey_id = ?"), {surveyId});
  if (!row || row->asInt(QStringLiteral("c")).value_or(0) == 0) return std::nullopt;
  return row->asDouble(QStringLiteral("s")).value_or(0);
}

void DsDeductibleRepository::setTotal(long long surveyId, DsDeductibleCategory category, std::optional<double> total) {
  setTotalIn(database_.database(), surveyId, category, total, dsStampNow(clock_));
}

void DsDeductibleRepository::setTotalIn(SqliteDatabase& executor, long long surveyId, DsDeductibleCategory category,
                                        std::optional<double> total, const QString& stamp) {
  if (!total) {
    executor.execute(QStringLiteral("DELETE FROM ds_deductibles WHERE survey_id = ? AND category = ?"),
                     {surveyId, category.codeText()});
    return;
  }
  const int updated = executor.execute(
      QStringLiteral("UPDATE ds_deductibles SET total_mt = ?, updated_at = ? WHERE survey_id = ? AND category = ?"),
      {*total, stamp, surveyId, category.codeText()});
  if (updated > 0) return;
  executor.execute(QStringLiteral("INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, "
                                  "updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                   {dsNewUuid(uuids_), surveyId, category.codeText(), *total, stamp, stamp});
}

}  // namespace tw
