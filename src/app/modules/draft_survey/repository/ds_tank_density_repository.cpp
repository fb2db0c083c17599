#include "modules/draft_survey/repository/ds_tank_density_repository.h"

#include "core/database/app_database.h"
#include "core/utils/number_text.h"

namespace tw {
namespace {

DbValue optionalReal(const std::optional<double>& value) { return value ? DbValue(*value) : DbValue(DbNull{}); }

QString densityText(double density) { return QString::fromStdString(doubleText(density)); }

}  // namespace

DsTankDensityRepository::DsTankDensityRepository(AppDatabase& database, std::shared_ptr<Clock> clock,
                                                 DsUuidSource uuids, DsDeviceLabelSource deviceLabel)
    : database_(database),
      clock_(clock),
      uuids_(uuids),
      tanks_(database, clock, uuids),
      log_(database, clock, std::move(deviceLabel)) {}

DsTankDensityRepository::DsTankDensityRepository()
    : DsTankDensityRepository(AppDatabase::instance(), nullptr, nullptr, nullptr) {}

DsTankDensitySetting DsTankDensityRepository::settingFor(long long surveyId) {
  // Without a row the setting reads individual, although new surveys are seeded common.
  const std::optional<DbRow> row = database_.database().queryFirst(
      QStringLiteral("SELECT mode, common_density FROM ds_tank_density_settings WHERE survey_id = ? AND category = ?"),
      {surveyId, DsDeductibleCategory(DsDeductibleCategory::ballast).codeText()});
  if (!row) return {};
  return {DsTankDensityMode::fromDb(row->asText(QStringLiteral("mode"))),
          row->asDouble(QStringLiteral("common_density"))};
}

void DsTankDensityRepository::setMode(long long surveyId, DsTankDensityMode mode) {
  upsert(surveyId, DsDeductibleCategory::ballast, mode);
}

void DsTankDensityRepository::applyCommonDensity(long long surveyId, double density) {
  const DsTankDensitySetting previous = settingFor(surveyId);
  upsert(surveyId, DsDeductibleCategory::ballast, DsTankDensityMode::common, density, true);
  const int changed = database_.database().execute(
      QStringLiteral("UPDATE ds_deductible_tanks SET density = ?, weight_mt = volume_m3 * ?, updated_at = ? "
                     "WHERE survey_id = ? AND category = ? AND volume_m3 IS NOT NULL"),
      {density, density, dsStampNow(clock_), surveyId, DsDeductibleCategory(DsDeductibleCategory::ballast).codeText()});
  // Without a changed tank the sum is what it was, so a declared total stays.
  if (changed > 0) tanks_.syncCategoryTotal(surveyId);
  if (previous.commonDensity == density) return;
  const std::optional<QString> oldText =
      previous.commonDensity ? std::optional<QString>(densityText(*previous.commonDensity)) : std::nullopt;
  log_.logChange(QStringLiteral("Ballast common density"), {.newValue = densityText(density), .oldValue = oldText},
                 DsLogOwner::survey(surveyId));
}

void DsTankDensityRepository::seedForNewSurvey(long long surveyId, std::optional<long long> sourceSurveyId) {
  if (sourceSurveyId) {
    const std::vector<DbRow> rows = database_.database().query(
        QStringLiteral("SELECT category, mode, common_density FROM ds_tank_density_settings WHERE survey_id = ? "
                       "ORDER BY id"),
        {*sourceSurveyId});
    for (const DbRow& row : rows) {
      const std::optional<DsDeductibleCategory> category =
          DsDeductibleCategory::fromDb(row.asText(QStringLiteral("category")));
      if (!category) continue;
      upsert(surveyId, *category, DsTankDensityMode::fromDb(row.asText(QStringLiteral("mode"))),
             row.asDouble(QStringLiteral("common_density")), true);
    }
    if (!rows.empty()) return;
  }
  seedDefaultForNewSurvey(surveyId);
}

void DsTankDensityRepository::seedDefaultForNewSurvey(long long surveyId) {
  upsert(surveyId, DsDeductibleCategory::ballast, DsTankDensityMode::common);
}

void DsTankDensityRepository::upsert(long long surveyId, DsDeductibleCategory category, DsTankDensityMode mode,
                                     std::optional<double> commonDensity, bool writeDensity) {
  SqliteDatabase& db = database_.database();
  const QString stamp = dsStampNow(clock_);
  DbRow values;
  values.append(QStringLiteral("mode"), mode.codeText());
  values.append(QStringLiteral("updated_at"), stamp);
  if (writeDensity) values.append(QStringLiteral("common_density"), optionalReal(commonDensity));
  const int updated = db.update(QStringLiteral("ds_tank_density_settings"), values,
                                QStringLiteral("survey_id = ? AND category = ?"), {surveyId, category.codeText()});
  if (updated > 0) return;
  DbRow row;
  row.append(QStringLiteral("server_id"), dsNewUuid(uuids_));
  row.append(QStringLiteral("survey_id"), surveyId);
  row.append(QStringLiteral("category"), category.codeText());
  row.append(QStringLiteral("mode"), mode.codeText());
  row.append(QStringLiteral("common_density"), writeDensity ? optionalReal(commonDensity) : DbValue(DbNull{}));
  row.append(QStringLiteral("created_at"), stamp);
  row.append(QStringLiteral("updated_at"), stamp);
  db.insert(QStringLiteral("ds_tank_density_settings"), row);
}

}  // namespace tw
