#pragma once
// A whole draft survey job written straight into a real database file: the
// jobs row with its identity, job data, particulars, an initial, an interim
// and a final survey with totals, tanks and density settings, and log rows on
// the job and on a survey. moduleRows renders a job's rows without their local
// ids (survey references by the survey's server_id), so a copy or an import
// can be compared with its source.

#include "ds_survey_data_fixture.h"

#include <QStringList>

namespace tw::test {

class DsJobFixture : public DsSurveyDataTest {
 protected:
  // The job's id; every server_id and the job_uuid start with tag.
  long long addFullJob(const QString& tag, const QString& name = QStringLiteral("Bulk Star")) {
    const long long job = addBareJob(tag, name);
    db().execute(QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, account, our_ref, lbp, table_density, "
                                "lightship, tank_correction_mode, berthing, created_at, updated_at) VALUES "
                                "(?, ?, 'Ocean Grain', 'R-17', 189.99, 1.025, 9876.5, 'both', 'port_side', "
                                "'2025-03-01T00:00:00.000Z', '2025-03-01T00:00:00.000Z')"),
                 {job, tag + QStringLiteral("-data")});
    db().execute(QStringLiteral("INSERT INTO vessel_details (job_id, server_id, imo_number, flag, created_at, "
                                "updated_at) VALUES (?, ?, '9123456', 'Panama', '2025-03-01T00:00:00.000Z', "
                                "'2025-03-01T00:00:00.000Z')"),
                 {job, tag + QStringLiteral("-vessel")});
    // Made out of order: the final first, then the interim, then the initial.
    const struct {
      const char* kind;
      long long sequence;
      double draft;
    } surveys[] = {{"final", 1000000, 11.2345}, {"intermediate", 1, 8.5}, {"initial", 0, 5.125}};
    for (const auto& s : surveys) {
      db().execute(
          QStringLiteral("INSERT INTO ds_surveys (server_id, job_id, kind, sequence, draft_fwd_p, lcf_mode, "
                         "lcf_value, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'midships', -1.75, "
                         "'2025-03-01T00:00:00.000Z', '2025-03-01T00:00:00.000Z')"),
          {tag + QStringLiteral("-survey-") + QLatin1String(s.kind), job, QLatin1String(s.kind), s.sequence, s.draft});
      const long long survey = db().lastInsertRowId();
      const QString prefix = tag + QStringLiteral("-") + QLatin1String(s.kind);
      db().execute(
          QStringLiteral("INSERT INTO ds_deductibles (server_id, survey_id, category, total_mt, created_at, "
                         "updated_at) VALUES (?, ?, 'ifo', ?, 't', 't'), (?, ?, 'ballast', 1234.567, 't', 't')"),
          {prefix + QStringLiteral("-ifo"), survey, s.draft * 10, prefix + QStringLiteral("-ballast"), survey});
      db().execute(QStringLiteral("INSERT INTO ds_deductible_tanks (server_id, survey_id, category, tank_name, "
                                  "sounding_m, volume_m3, density, weight_mt, created_at, updated_at) VALUES "
                                  "(?, ?, 'ballast', 'No. 1 DB P', 1.25, 400.5, 1.025, 410.5125, 't', 't'), "
                                  "(?, ?, 'ballast', 'Fore Peak', NULL, NULL, NULL, 824.0545, 't', 't')"),
                   {prefix + QStringLiteral("-tank1"), survey, prefix + QStringLiteral("-tank2"), survey});
      db().execute(QStringLiteral("INSERT INTO ds_tank_density_settings (server_id, survey_id, category, mode, "
                                  "common_density, created_at, updated_at) VALUES (?, ?, 'ballast', 'common', 1.02, "
                                  "'t', 't')"),
                   {prefix + QStringLiteral("-density"), survey});
      db().execute(QStringLiteral("INSERT INTO ds_entry_log (survey_id, field_key, old_value, new_value, changed_at, "
                                  "device_label) VALUES (?, 'Fwd P', NULL, ?, '2025-03-02T10:00:00.000Z', 'Laptop')"),
                   {survey, QString::number(s.draft)});
    }
    db().execute(QStringLiteral("INSERT INTO ds_entry_log (job_id, field_key, old_value, new_value, changed_at) "
                                "VALUES (?, 'LBP', '189.9', '189.99', '2025-03-02T09:00:00.000Z')"),
                 {job});
    return job;
  }

  // Only the jobs row.
  long long addBareJob(const QString& tag, const QString& name = QStringLiteral("Bulk Star")) {
    db().execute(QStringLiteral("INSERT INTO jobs (name, vessel, port, date, cargo_type, mode, status, hold_count, "
                                "offline_mode, survey_type, created_at, updated_at, completed_at, job_uuid, "
                                "owner_user_id, cloud_version, cloud_synced_at, cloud_hash, cloud_error) VALUES "
                                "(?, 'MV Star', 'Santos', '2025-03-01', 'draft_survey', 'n/a', 'completed', 1, 0, "
                                "'discharge', '2025-03-01T00:00:00.000Z', '2025-03-04T00:00:00.000Z', "
                                "'2025-03-04T00:00:00.000Z', ?, 7, 5, '2025-03-04T01:00:00.000Z', 'h-1', "
                                "'server_error')"),
                 {name, tag + QStringLiteral("-uuid")});
    return db().lastInsertRowId();
  }

  // Every module row of the job as text, table by table in id order, without
  // the local ids; a survey_id shows as that survey's server_id. Columns in
  // skip are left out too.
  QStringList moduleRows(long long jobId, const QStringList& skip = {}) { return moduleRowsIn(db(), jobId, skip); }

  static QStringList moduleRowsIn(SqliteDatabase& database, long long jobId, const QStringList& skip = {}) {
    QHash<long long, QString> surveyServerIds;
    for (const DbRow& row :
         database.query(QStringLiteral("SELECT id, server_id FROM ds_surveys WHERE job_id = ?"), {jobId})) {
      surveyServerIds.insert(*row.asInt(QStringLiteral("id")), *row.asText(QStringLiteral("server_id")));
    }
    const auto render = [&](const QString& table, const DbRow& row) {
      QStringList parts{table};
      for (const auto& [column, value] : row.columns()) {
        if (column == QLatin1String("id") || column == QLatin1String("job_id") || skip.contains(column)) continue;
        if (column == QLatin1String("survey_id") && !isNull(value)) {
          parts << QStringLiteral("survey=") + surveyServerIds.value(std::get<long long>(value), QStringLiteral("?"));
        } else {
          parts << column + QLatin1Char('=') + dbValueText(value);
        }
      }
      return parts.join(QLatin1Char('|'));
    };
    QStringList out;
    const auto add = [&](const QString& table, const QString& where, const QString& order) {
      for (const DbRow& row :
           database.query(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3").arg(table, where, order), {jobId})) {
        out << render(table, row);
      }
    };
    const QString bySurveyOfJob = QStringLiteral("survey_id IN (SELECT id FROM ds_surveys WHERE job_id = ?)");
    add(QStringLiteral("ds_job_data"), QStringLiteral("job_id = ?"), QStringLiteral("job_id"));
    add(QStringLiteral("ds_surveys"), QStringLiteral("job_id = ?"), QStringLiteral("sequence, id"));
    for (const char* table : {"ds_deductibles", "ds_deductible_tanks", "ds_tank_density_settings"}) {
      add(QLatin1String(table), bySurveyOfJob,
          QStringLiteral("(SELECT sequence FROM ds_surveys WHERE ds_surveys.id = %1.survey_id), id")
              .arg(QLatin1String(table)));
    }
    add(QStringLiteral("ds_entry_log"),
        QStringLiteral("job_id = ?1 OR survey_id IN (SELECT id FROM ds_surveys WHERE job_id = ?1)"),
        QStringLiteral("id"));
    return out;
  }

  static QString dbValueText(const DbValue& value) {
    if (isNull(value)) return QStringLiteral("null");
    if (const auto* i = std::get_if<long long>(&value)) return QString::number(*i);
    if (const auto* d = std::get_if<double>(&value)) return QStringLiteral("r") + QString::number(*d, 'g', 17);
    return QStringLiteral("'") + std::get<QString>(value) + QLatin1Char('\'');
  }

  // Rows of every draft survey table and of jobs, vessel_details and
  // job_photos in the database.
  static QList<long long> tableCounts(SqliteDatabase& database) {
    QList<long long> counts;
    for (const char* table : {"jobs", "vessel_details", "job_photos", "ds_job_data", "ds_surveys", "ds_deductibles",
                              "ds_deductible_tanks", "ds_tank_density_settings", "ds_entry_log"}) {
      counts << database.queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM %1").arg(QLatin1String(table)))
                    ->asInt(QStringLiteral("c"))
                    .value_or(-1);
    }
    return counts;
  }
};

}  // namespace tw::test
