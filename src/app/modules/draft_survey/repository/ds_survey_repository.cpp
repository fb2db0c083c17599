#include "modules/draft_survey/repository/ds_survey_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "modules/draft_survey/repository/ds_survey_child_rows.h"

#include <stdexcept>
#include <string>

namespace tw {
namespace {

QString kindCode(DsSurveyKind kind) { return kind.codeText(); }

// "Most recently updated": stamps compared as times, since synced rows may
// carry microseconds that text order misplaces; equal stamps go to the later row.
const QString kLatestFirst = QStringLiteral("ORDER BY julianday(updated_at) DESC, id DESC");

}  // namespace

DsSurveyRepository::DsSurveyRepository(AppDatabase& database, std::shared_ptr<Clock> clock, DsUuidSource uuids,
                                       DsDeviceLabelSource deviceLabel)
    : database_(database),
      clock_(clock),
      uuids_(uuids),
      tanks_(database, clock, uuids),
      densities_(database, clock, uuids, deviceLabel),
      deductibles_(database, clock, uuids),
      log_(database, clock, deviceLabel) {}

DsSurveyRepository::DsSurveyRepository() : DsSurveyRepository(AppDatabase::instance(), nullptr, nullptr, nullptr) {}

const QStringList& DsSurveyRepository::dataColumns() {
  static const QStringList columns = {
      QStringLiteral("surveyed_at"),
      QStringLiteral("completed_at"),
      QStringLiteral("draft_fwd_p"),
      QStringLiteral("draft_fwd_s"),
      QStringLiteral("draft_mid_p"),
      QStringLiteral("draft_mid_s"),
      QStringLiteral("draft_aft_p"),
      QStringLiteral("draft_aft_s"),
      QStringLiteral("near_draft"),
      QStringLiteral("near_displacement"),
      QStringLiteral("tpc"),
      QStringLiteral("lcf_mode"),
      QStringLiteral("lcf_value"),
      QStringLiteral("trim_factor_fwd"),
      QStringLiteral("trim_factor_aft"),
      QStringLiteral("mtc_plus"),
      QStringLiteral("mtc_minus"),
      QStringLiteral("density_observed"),
      QStringLiteral("hydrometer_no"),
      QStringLiteral("seastate"),
      QStringLiteral("lf"),
      QStringLiteral("la"),
      QStringLiteral("lm"),
      QStringLiteral("parcel_label"),
      QStringLiteral("notes"),
  };
  return columns;
}

int DsSurveyRepository::interimNumber(SqliteDatabase& db, long long jobId, long long sequence) {
  const std::optional<DbRow> row = db.queryFirst(
      QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys WHERE job_id = ? AND kind = ? AND sequence <= ?"),
      {jobId, kindCode(DsSurveyKind::intermediate), sequence});
  return row ? static_cast<int>(row->asInt(QStringLiteral("c")).value_or(0)) : 0;
}

int DsSurveyRepository::interimNumberOf(const DsSurvey& survey) {
  return interimNumber(database_.database(), survey.jobId, survey.sequence);
}

QString DsSurveyRepository::labelOf(const DsSurvey& survey) {
  if (survey.kind != DsSurveyKind::intermediate) return survey.label();
  return survey.label(interimNumberOf(survey));
}

std::vector<DsSurvey> DsSurveyRepository::surveysForJob(long long jobId) {
  // A kind code this version does not know reads as intermediate, so it ranks there too.
  return queryAll<DsSurvey>(database_.database(),
                            QStringLiteral("SELECT * FROM ds_surveys WHERE job_id = ? ORDER BY CASE kind "
                                           "WHEN 'initial' THEN 0 WHEN 'final' THEN 2 ELSE 1 END, sequence, id"),
                            {jobId});
}

std::optional<DsSurvey> DsSurveyRepository::surveyById(long long surveyId) {
  return queryOne<DsSurvey>(database_.database(), QStringLiteral("SELECT * FROM ds_surveys WHERE id = ?"), {surveyId});
}

DsSurvey DsSurveyRepository::ensurePinnedSurvey(long long jobId, DsSurveyKind kind) {
  if (kind == DsSurveyKind::intermediate) {
    throw std::invalid_argument("Only the initial and the final survey are made on demand");
  }
  if (auto existing = queryOne<DsSurvey>(
          database_.database(),
          QStringLiteral("SELECT * FROM ds_surveys WHERE job_id = ? AND kind = ? ORDER BY id LIMIT 1"),
          {jobId, kindCode(kind)})) {
    return *existing;
  }
  return createSurvey(jobId, kind, kind == DsSurveyKind::initial ? kInitialSequence : kFinalSequence);
}

DsSurvey DsSurveyRepository::addInterim(long long jobId) {
  return createSurvey(jobId, DsSurveyKind::intermediate, nextInterimSequence(jobId));
}

long long DsSurveyRepository::nextInterimSequence(long long jobId) {
  const std::optional<DbRow> row =
      database_.database().queryFirst(QStringLiteral("SELECT MAX(sequence) AS m FROM ds_surveys WHERE job_id = ? AND "
                                                     "kind = ?"),
                                      {jobId, kindCode(DsSurveyKind::intermediate)});
  const std::optional<long long> highest = row ? row->asInt(QStringLiteral("m")) : std::nullopt;
  return highest ? *highest + 1 : 1;
}

DsSurvey DsSurveyRepository::createSurvey(long long jobId, DsSurveyKind kind, long long sequence) {
  // One statement after another, not one transaction: calls are synchronous on
  // the UI thread, so two creations cannot interleave.
  SqliteDatabase& db = database_.database();
  const std::optional<DbRow> seed =
      db.queryFirst(QStringLiteral("SELECT id, lf, la, lm, lcf_mode FROM ds_surveys WHERE job_id = ? ") + kLatestFirst +
                        QStringLiteral(" LIMIT 1"),
                    {jobId});
  const QString stamp = dsStampNow(clock_);
  DbRow row;
  row.append(QStringLiteral("server_id"), dsNewUuid(uuids_));
  row.append(QStringLiteral("job_id"), jobId);
  row.append(QStringLiteral("kind"), kindCode(kind));
  row.append(QStringLiteral("sequence"), sequence);
  std::optional<long long> source;
  if (seed) {
    source = seed->asInt(QStringLiteral("id"));
    for (const char* column : {"lf", "la", "lm", "lcf_mode"}) {
      row.append(QLatin1String(column), seed->value(QLatin1String(column)));
    }
  }
  row.append(QStringLiteral("created_at"), stamp);
  row.append(QStringLiteral("updated_at"), stamp);
  const long long id = db.insert(QStringLiteral("ds_surveys"), row);

  if (source) tanks_.seedRosterFrom(*source, id);
  densities_.seedForNewSurvey(id, source);
  return *surveyById(id);
}

DsSurvey DsSurveyRepository::copyAsInterim(long long surveyId) {
  const QString stamp = dsStampNow(clock_);
  const long long newId = database_.database().transaction([&](SqliteDatabase& txn) {
    const std::optional<DbRow> sourceRow =
        txn.queryFirst(QStringLiteral("SELECT * FROM ds_surveys WHERE id = ?"), {surveyId});
    if (!sourceRow) throw std::logic_error("Survey " + std::to_string(surveyId) + " no longer exists");
    const DsSurvey source = DsSurvey::fromRow(*sourceRow);
    const QString sourceLabel = source.kind == DsSurveyKind::intermediate
                                    ? source.label(interimNumber(txn, source.jobId, source.sequence))
                                    : source.label();
    const long long sequence = nextInterimSequence(source.jobId);

    DbRow row;
    for (const QString& column : dataColumns()) row.append(column, sourceRow->value(column));
    row.append(QStringLiteral("server_id"), dsNewUuid(uuids_));
    row.append(QStringLiteral("job_id"), source.jobId);
    row.append(QStringLiteral("kind"), kindCode(DsSurveyKind::intermediate));
    row.append(QStringLiteral("sequence"), sequence);
    row.append(QStringLiteral("created_at"), stamp);
    row.append(QStringLiteral("updated_at"), stamp);
    const long long id = txn.insert(QStringLiteral("ds_surveys"), row);

    for (const char* table : {"ds_deductibles", "ds_deductible_tanks", "ds_tank_density_settings"}) {
      copySurveyChildRows(txn, QLatin1String(table), surveyId, id, uuids_);
    }
    const QString newLabel = QStringLiteral("Interim ") + QString::number(interimNumber(txn, source.jobId, sequence));
    log_.logChangeIn(txn, QStringLiteral("survey_copied"), {.newValue = newLabel, .oldValue = sourceLabel},
                     DsLogOwner::job(source.jobId));
    return id;
  });
  return *surveyById(newId);
}

void DsSurveyRepository::updateFields(long long surveyId, const DbRow& fields) {
  DbRow values;
  for (const auto& [column, value] : fields.columns()) {
    if (!dataColumns().contains(column)) {
      throw std::invalid_argument("ds_surveys has no data column \"" + column.toStdString() + "\"");
    }
    if (values.has(column)) {
      throw std::invalid_argument("ds_surveys column \"" + column.toStdString() + "\" given twice");
    }
    values.append(column, value);
  }
  values.append(QStringLiteral("updated_at"), dsStampNow(clock_));
  database_.database().update(QStringLiteral("ds_surveys"), values, QStringLiteral("id = ?"), {surveyId});
}

void DsSurveyRepository::deleteSurvey(long long surveyId) {
  // Pinned surveys may go too; ensurePinnedSurvey makes them again when asked.
  database_.database().execute(QStringLiteral("DELETE FROM ds_surveys WHERE id = ?"), {surveyId});
}

std::optional<bool> DsSurveyRepository::latestMidshipsLcfIsAft(long long jobId, long long excludedSurveyId) {
  const std::optional<DbRow> row = database_.database().queryFirst(
      QStringLiteral("SELECT lcf_value FROM ds_surveys WHERE job_id = ? AND id != ? AND lcf_mode = ? AND lcf_value "
                     "IS NOT NULL AND lcf_value != 0 ") +
          kLatestFirst + QStringLiteral(" LIMIT 1"),
      {jobId, excludedSurveyId, DsLcfMode(DsLcfMode::midships).codeText()});
  if (!row) return std::nullopt;
  const std::optional<double> value = row->asDouble(QStringLiteral("lcf_value"));
  if (!value) return std::nullopt;
  return *value > 0;
}

}  // namespace tw
