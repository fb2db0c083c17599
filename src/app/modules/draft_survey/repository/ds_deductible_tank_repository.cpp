#include "modules/draft_survey/repository/ds_deductible_tank_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/utils/number_text.h"
#include "modules/draft_survey/repository/ds_survey_child_rows.h"

#include <stdexcept>

namespace tw {
namespace {

// The SQL form of DsDeductibleTank::isEmpty, negated.
const QString kNotEmpty =
    QStringLiteral("NOT (sounding_m IS NULL AND volume_m3 IS NULL AND density IS NULL AND weight_mt = 0)");

DbValue optionalReal(const std::optional<double>& value) { return value ? DbValue(*value) : DbValue(DbNull{}); }

bool readingIsEmpty(const DsTankReading& r) { return !r.soundingM && !r.volumeM3 && !r.density && r.weightMt == 0; }

std::vector<long long> surveyIdsOfJob(SqliteDatabase& db, long long jobId) {
  std::vector<long long> ids;
  for (const DbRow& row : db.query(QStringLiteral("SELECT id FROM ds_surveys WHERE job_id = ? ORDER BY id"), {jobId})) {
    ids.push_back(*row.asInt(QStringLiteral("id")));
  }
  return ids;
}

}  // namespace

DsDeductibleTankRepository::DsDeductibleTankRepository(AppDatabase& database, std::shared_ptr<Clock> clock,
                                                       DsUuidSource uuids)
    : database_(database), clock_(clock), uuids_(uuids), deductibles_(database, clock, uuids) {}

DsDeductibleTankRepository::DsDeductibleTankRepository()
    : DsDeductibleTankRepository(AppDatabase::instance(), nullptr, nullptr) {}

const std::vector<std::pair<DsDeductibleCategory, QString>>& DsDeductibleTankRepository::standardRoster() {
  static const std::vector<std::pair<DsDeductibleCategory, QString>> roster = [] {
    std::vector<std::pair<DsDeductibleCategory, QString>> list;
    for (const char* name : {"Forepeak",    "Deeptank",    "DB 1 P",      "DB 1 S",      "DB 2 P",      "DB 2 S",
                             "DB 3 P",      "DB 3 S",      "DB 4 P",      "DB 4 S",      "DB 5 P",      "DB 5 S",
                             "Topside 1 P", "Topside 1 S", "Topside 2 P", "Topside 2 S", "Topside 3 P", "Topside 3 S",
                             "Topside 4 P", "Topside 4 S", "Topside 5 P", "Topside 5 S", "Aftpeak"}) {
      list.emplace_back(DsDeductibleCategory::ballast, QString::fromLatin1(name));
    }
    list.emplace_back(DsDeductibleCategory::freshWater, QStringLiteral("Fresh Water P"));
    list.emplace_back(DsDeductibleCategory::freshWater, QStringLiteral("Fresh Water S"));
    return list;
  }();
  return roster;
}

const QStringList& DsDeductibleTankRepository::writableColumns() {
  static const QStringList columns = {
      QStringLiteral("tank_name"),      QStringLiteral("sounding_m"),    QStringLiteral("sounding_correction_m"),
      QStringLiteral("volume_m3"),      QStringLiteral("density"),       QStringLiteral("weight_mt"),
      QStringLiteral("table_division"), QStringLiteral("table_trim_1"),  QStringLiteral("table_trim_2"),
      QStringLiteral("vol_floor_t1"),   QStringLiteral("vol_floor_t2"),  QStringLiteral("vol_ceil_t1"),
      QStringLiteral("vol_ceil_t2"),    QStringLiteral("corr_floor_t1"), QStringLiteral("corr_floor_t2"),
      QStringLiteral("corr_ceil_t1"),   QStringLiteral("corr_ceil_t2"),
  };
  return columns;
}

std::vector<DsDeductibleTank> DsDeductibleTankRepository::tanksFor(long long surveyId, DsDeductibleCategory category) {
  return queryAll<DsDeductibleTank>(
      database_.database(),
      QStringLiteral("SELECT * FROM ds_deductible_tanks WHERE survey_id = ? AND category = ? ORDER BY id"),
      {surveyId, category.codeText()});
}

void DsDeductibleTankRepository::seedStandardRoster(long long surveyId) {
  SqliteDatabase& db = database_.database();
  const QString stamp = dsStampNow(clock_);
  for (const auto& [category, name] : standardRoster()) {
    if (!hasTank(db, surveyId, category, name)) insertEmptyTank(db, surveyId, category, name, stamp);
  }
}

void DsDeductibleTankRepository::seedRosterFrom(long long sourceSurveyId, long long targetSurveyId) {
  SqliteDatabase& db = database_.database();
  const QString stamp = dsStampNow(clock_);
  const std::vector<DbRow> rows =
      db.query(QStringLiteral("SELECT category, tank_name FROM ds_deductible_tanks WHERE survey_id = ? ORDER BY id"),
               {sourceSurveyId});
  for (const DbRow& row : rows) {
    const std::optional<DsDeductibleCategory> category =
        DsDeductibleCategory::fromDb(row.asText(QStringLiteral("category")));
    const std::optional<QString> name = row.asText(QStringLiteral("tank_name"));
    if (!category || !name) continue;
    insertEmptyTank(db, targetSurveyId, *category, *name, stamp);
  }
}

DsDeductibleTank DsDeductibleTankRepository::addTank(long long jobId, long long surveyId, DsDeductibleCategory category,
                                                     const QString& tankName, const DsTankReading& reading) {
  SqliteDatabase& db = database_.database();
  const QString name = tankName.trimmed();
  const QString stamp = dsStampNow(clock_);
  DbRow row;
  row.append(QStringLiteral("server_id"), dsNewUuid(uuids_));
  row.append(QStringLiteral("survey_id"), surveyId);
  row.append(QStringLiteral("category"), category.codeText());
  row.append(QStringLiteral("tank_name"), name);
  row.append(QStringLiteral("sounding_m"), optionalReal(reading.soundingM));
  row.append(QStringLiteral("sounding_correction_m"), optionalReal(reading.soundingCorrectionM));
  row.append(QStringLiteral("volume_m3"), optionalReal(reading.volumeM3));
  row.append(QStringLiteral("density"), optionalReal(reading.density));
  row.append(QStringLiteral("volume_correction_m3"), DbNull{});
  row.append(QStringLiteral("table_division"), optionalReal(reading.tableDivision));
  row.append(QStringLiteral("table_trim_1"), optionalReal(reading.tableTrim1));
  row.append(QStringLiteral("table_trim_2"), optionalReal(reading.tableTrim2));
  row.append(QStringLiteral("vol_floor_t1"), optionalReal(reading.volFloorT1));
  row.append(QStringLiteral("vol_floor_t2"), optionalReal(reading.volFloorT2));
  row.append(QStringLiteral("vol_ceil_t1"), optionalReal(reading.volCeilT1));
  row.append(QStringLiteral("vol_ceil_t2"), optionalReal(reading.volCeilT2));
  row.append(QStringLiteral("corr_floor_t1"), optionalReal(reading.corrFloorT1));
  row.append(QStringLiteral("corr_floor_t2"), optionalReal(reading.corrFloorT2));
  row.append(QStringLiteral("corr_ceil_t1"), optionalReal(reading.corrCeilT1));
  row.append(QStringLiteral("corr_ceil_t2"), optionalReal(reading.corrCeilT2));
  row.append(QStringLiteral("weight_mt"), reading.weightMt);
  row.append(QStringLiteral("created_at"), stamp);
  row.append(QStringLiteral("updated_at"), stamp);
  const long long id = db.insert(QStringLiteral("ds_deductible_tanks"), row);

  // An empty tank cannot change a sum, so a declared total stays.
  if (!readingIsEmpty(reading)) syncTotal(db, surveyId, category, stamp);
  for (const long long other : surveyIdsOfJob(db, jobId)) {
    if (other == surveyId || hasTank(db, other, category, name)) continue;
    insertEmptyTank(db, other, category, name, stamp);
  }
  return *tankById(db, id);
}

void DsDeductibleTankRepository::updateTank(long long tankId, long long jobId, long long surveyId,
                                            DsDeductibleCategory category, const DbRow& columns) {
  DbRow values;
  for (const auto& [column, value] : columns.columns()) {
    if (!writableColumns().contains(column)) {
      throw std::invalid_argument("ds_deductible_tanks has no writable column \"" + column.toStdString() + "\"");
    }
    if (values.has(column)) {
      throw std::invalid_argument("ds_deductible_tanks column \"" + column.toStdString() + "\" given twice");
    }
    values.append(column, value);
  }
  SqliteDatabase& db = database_.database();
  const std::optional<DsDeductibleTank> before = tankById(db, tankId);
  if (!before) return;
  const QString stamp = dsStampNow(clock_);
  values.append(QStringLiteral("updated_at"), stamp);
  db.update(QStringLiteral("ds_deductible_tanks"), values, QStringLiteral("id = ?"), {tankId});

  const std::optional<DsDeductibleTank> after = tankById(db, tankId);
  if (!before->isEmpty() || (after && !after->isEmpty())) syncTotal(db, surveyId, category, stamp);

  // Names are stored as given: no trimming and no check for a clash.
  const std::optional<QString> newName = columns.asText(QStringLiteral("tank_name"));
  if (!newName || *newName == before->tankName) return;
  db.execute(QStringLiteral("UPDATE ds_deductible_tanks SET tank_name = ?, updated_at = ? WHERE category = ? AND "
                            "tank_name = ? AND survey_id IN (SELECT id FROM ds_surveys WHERE job_id = ? AND id != ?)"),
             {*newName, stamp, category.codeText(), before->tankName, jobId, surveyId});
}

void DsDeductibleTankRepository::deleteTank(long long tankId, long long jobId, DsDeductibleCategory category) {
  SqliteDatabase& db = database_.database();
  const std::optional<DsDeductibleTank> tank = tankById(db, tankId);
  if (!tank) return;
  const QString stamp = dsStampNow(clock_);
  // Completed surveys lose their namesakes too; the screen's confirmation says so.
  for (const long long survey : surveyIdsOfJob(db, jobId)) {
    const std::optional<DbRow> counted = db.queryFirst(
        QStringLiteral("SELECT COUNT(*) AS c FROM ds_deductible_tanks WHERE survey_id = ? AND category = ? AND "
                       "tank_name = ? AND ") +
            kNotEmpty,
        {survey, category.codeText(), tank->tankName});
    const bool removesWeight = counted && counted->asInt(QStringLiteral("c")).value_or(0) > 0;
    db.execute(QStringLiteral("DELETE FROM ds_deductible_tanks WHERE survey_id = ? AND category = ? AND tank_name = ?"),
               {survey, category.codeText(), tank->tankName});
    if (removesWeight) syncTotal(db, survey, category, stamp);
  }
}

std::optional<double> DsDeductibleTankRepository::inheritedDensity(DsDeductibleCategory category, long long jobId,
                                                                   long long surveyId, const QString& tankName) {
  // The earlier survey is the one with the highest id below the given one.
  const std::optional<DbRow> row = database_.database().queryFirst(
      QStringLiteral("SELECT t.density AS d FROM ds_deductible_tanks t JOIN ds_surveys s ON s.id = t.survey_id "
                     "WHERE s.job_id = ? AND s.id < ? AND t.category = ? AND t.tank_name = ? AND t.density IS NOT "
                     "NULL ORDER BY s.id DESC, t.id LIMIT 1"),
      {jobId, surveyId, category.codeText(), tankName});
  if (!row) return std::nullopt;
  return row->asDouble(QStringLiteral("d"));
}

void DsDeductibleTankRepository::syncCategoryTotal(long long surveyId) {
  syncTotal(database_.database(), surveyId, DsDeductibleCategory::ballast, dsStampNow(clock_));
}

void DsDeductibleTankRepository::copyDeductiblesFrom(long long sourceSurveyId, const QString& sourceLabel,
                                                     long long targetSurveyId) {
  if (sourceSurveyId == targetSurveyId) return;
  const QString stamp = dsStampNow(clock_);
  database_.database().transaction([&](SqliteDatabase& txn) {
    const std::optional<double> previous = deductibles_.totalDeductions(targetSurveyId);
    for (const char* table : {"ds_deductible_tanks", "ds_deductibles", "ds_tank_density_settings"}) {
      txn.execute(QStringLiteral("DELETE FROM %1 WHERE survey_id = ?").arg(QLatin1String(table)), {targetSurveyId});
    }
    for (const char* table : {"ds_deductible_tanks", "ds_deductibles", "ds_tank_density_settings"}) {
      copySurveyChildRows(txn, QLatin1String(table), sourceSurveyId, targetSurveyId, uuids_, stamp);
    }
    // Categories measured through non-empty tanks take their tank sum; the
    // others keep the declared total just copied.
    for (const DsDeductibleCategory category : DsDeductibleCategory::all()) {
      const std::optional<DbRow> sum = txn.queryFirst(
          QStringLiteral("SELECT COUNT(*) AS c, SUM(weight_mt) AS s FROM ds_deductible_tanks WHERE survey_id = ? AND "
                         "category = ? AND ") +
              kNotEmpty,
          {targetSurveyId, category.codeText()});
      if (!sum || sum->asInt(QStringLiteral("c")).value_or(0) == 0) continue;
      deductibles_.setTotalIn(txn, targetSurveyId, category, sum->asDouble(QStringLiteral("s")).value_or(0), stamp);
    }
    const DbValue oldValue = previous ? DbValue(QString::fromStdString(fixedText(*previous, 3))) : DbValue(DbNull{});
    txn.execute(
        QStringLiteral("INSERT INTO ds_entry_log (survey_id, job_id, field_key, old_value, new_value, "
                       "changed_at, device_label) VALUES (?, NULL, ?, ?, ?, ?, NULL)"),
        {targetSurveyId, QStringLiteral("deductibles_copied"), oldValue, QStringLiteral("from ") + sourceLabel, stamp});
  });
}

void DsDeductibleTankRepository::syncTotal(SqliteDatabase& db, long long surveyId, DsDeductibleCategory category,
                                           const QString& stamp) {
  const std::optional<DbRow> sum = db.queryFirst(
      QStringLiteral("SELECT COUNT(*) AS c, SUM(weight_mt) AS s FROM ds_deductible_tanks WHERE survey_id = ? AND "
                     "category = ? AND ") +
          kNotEmpty,
      {surveyId, category.codeText()});
  const bool any = sum && sum->asInt(QStringLiteral("c")).value_or(0) > 0;
  deductibles_.setTotalIn(db, surveyId, category,
                          any ? std::optional<double>(sum->asDouble(QStringLiteral("s")).value_or(0)) : std::nullopt,
                          stamp);
}

void DsDeductibleTankRepository::insertEmptyTank(SqliteDatabase& db, long long surveyId, DsDeductibleCategory category,
                                                 const QString& name, const QString& stamp) {
  db.execute(QStringLiteral("INSERT INTO ds_deductible_tanks (server_id, survey_id, category, tank_name, weight_mt, "
                            "created_at, updated_at) VALUES (?, ?, ?, ?, 0, ?, ?)"),
             {dsNewUuid(uuids_), surveyId, category.codeText(), name, stamp, stamp});
}

bool DsDeductibleTankRepository::hasTank(SqliteDatabase& db, long long surveyId, DsDeductibleCategory category,
                                         const QString& name) {
  return db
      .queryFirst(QStringLiteral("SELECT 1 FROM ds_deductible_tanks WHERE survey_id = ? AND category = ? AND "
                                 "tank_name = ? LIMIT 1"),
                  {surveyId, category.codeText(), name})
      .has_value();
}

std::optional<DsDeductibleTank> DsDeductibleTankRepository::tankById(SqliteDatabase& db, long long tankId) {
  return queryOne<DsDeductibleTank>(db, QStringLiteral("SELECT * FROM ds_deductible_tanks WHERE id = ?"), {tankId});
}

}  // namespace tw
