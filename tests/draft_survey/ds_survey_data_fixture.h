#pragma once
// A draft survey database on a real file with jobs and surveys written
// directly, and the survey-level repositories built on it with a fake clock,
// numbered UUIDs and a settable device label.

#include "core/database/app_database.h"
#include "core/database/db_value.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "modules/draft_survey/repository/ds_deductible_tank_repository.h"
#include "modules/draft_survey/repository/ds_entry_log_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "modules/draft_survey/repository/ds_tank_density_repository.h"
#include "test_env.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace tw::test {

// 2025-03-05T08:00:00.123Z.
inline const TimePoint kDsStart = TimePoint(std::chrono::milliseconds(1741161600123));

// A tank reading with a weight and, where given, a volume and a density.
inline DsTankReading weighing(double weight, std::optional<double> volume = std::nullopt,
                              std::optional<double> density = std::nullopt) {
  DsTankReading r;
  r.weightMt = weight;
  r.volumeM3 = volume;
  r.density = density;
  return r;
}

// The row as "column=value|…", null columns as "null": what a row holds, in
// one line to compare.
inline QString columnsText(const DbRow& row) {
  QStringList parts;
  for (const auto& [column, value] : row.columns()) {
    parts << column + QLatin1Char('=') +
                 (std::holds_alternative<double>(value)      ? QString::number(std::get<double>(value))
                  : std::holds_alternative<QString>(value)   ? std::get<QString>(value)
                  : std::holds_alternative<long long>(value) ? QString::number(std::get<long long>(value))
                                                             : QStringLiteral("null"));
  }
  return parts.join(QLatin1Char('|'));
}

class DsSurveyDataTest : public TidewickTest {
 protected:
  DsSurveyDataTest() : app(env.scratchDir() + QStringLiteral("/ds.db")) {
    app.registerModule(std::make_shared<DraftSurveyDatabaseModule>());
    app.initialize();
  }

  SqliteDatabase& db() { return app.database(); }

  DsUuidSource uuidSource() {
    return [this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++uuids, 12, 10, QLatin1Char('0')); };
  }
  DsDeviceLabelSource labelSource() {
    return [this] { return deviceLabel; };
  }
  DsDeductibleRepository deductibles() { return {app, clock, uuidSource()}; }
  DsDeductibleTankRepository tanks() { return {app, clock, uuidSource()}; }
  DsTankDensityRepository densities() { return {app, clock, uuidSource(), labelSource()}; }
  DsEntryLogRepository entryLog() { return {app, clock, labelSource()}; }
  DsSurveyRepository surveys() { return {app, clock, uuidSource(), labelSource()}; }

  long long addJob() {
    db().execute(
        QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at) "
                       "VALUES ('job', '2025-03-05', 'draft_survey', 'n/a', 'active', "
                       "'2025-03-01T00:00:00.000Z', '2025-03-01T00:00:00.000Z')"));
    return db().lastInsertRowId();
  }
  long long addSurvey(long long jobId, const QString& kind = QStringLiteral("intermediate"), long long sequence = 1) {
    db().execute(QStringLiteral("INSERT INTO ds_surveys (server_id, job_id, kind, sequence, created_at, updated_at) "
                                "VALUES (?, ?, ?, ?, '2025-03-01T00:00:00.000Z', '2025-03-01T00:00:00.000Z')"),
                 {QStringLiteral("s-%1").arg(++surveyRows), jobId, kind, sequence});
    return db().lastInsertRowId();
  }

  // A tank written on one survey only, past the repository's spreading.
  void insertTank(long long surveyId, DsDeductibleCategory category, const QString& name, double weight) {
    db().execute(QStringLiteral("INSERT INTO ds_deductible_tanks (server_id, survey_id, category, tank_name, "
                                "weight_mt, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 't', 't')"),
                 {QStringLiteral("t-%1").arg(++tankRows), surveyId, category.codeText(), name, weight});
  }

  long long count(const QString& sql, const DbParams& params = {}) {
    return db().queryFirst(sql, params)->asInt(QStringLiteral("c")).value_or(-1);
  }
  // The survey's total of the category, none when it has no row.
  std::optional<double> total(long long surveyId, DsDeductibleCategory category) {
    const auto row =
        db().queryFirst(QStringLiteral("SELECT total_mt FROM ds_deductibles WHERE survey_id = ? AND category = ?"),
                        {surveyId, category.codeText()});
    if (!row) return std::nullopt;
    return row->asDouble(QStringLiteral("total_mt"));
  }
  // The survey's tank names of the category in id order.
  QStringList tankNames(long long surveyId, DsDeductibleCategory category = DsDeductibleCategory::ballast) {
    QStringList names;
    for (const DsDeductibleTank& t : tanks().tanksFor(surveyId, category)) names << t.tankName;
    return names;
  }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kDsStart);
  std::optional<QString> deviceLabel = QStringLiteral("Survey Laptop");
  int uuids = 0;
  int surveyRows = 0;
  int tankRows = 0;
  AppDatabase app;
};

}  // namespace tw::test
