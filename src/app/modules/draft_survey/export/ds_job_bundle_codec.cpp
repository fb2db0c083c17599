#include "modules/draft_survey/export/ds_job_bundle_codec.h"

#include "core/database/sql_lists.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_column_filter.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/bundle_row_import.h"
#include "core/export/bundle/core_job_codec.h"
#include "modules/draft_survey/models/ds_deductible_tank.h"
#include "modules/draft_survey/models/ds_entry_log_entry.h"
#include "modules/draft_survey/models/ds_job.h"
#include "modules/draft_survey/models/ds_job_data.h"
#include "modules/draft_survey/models/ds_survey.h"

#include <QStringList>

#include <algorithm>

namespace tw {
namespace {

const QString kJobsTable = QString::fromLatin1(CoreJobCodec::kJobs);
const QString kJobDataTable = QString::fromLatin1(DsJobBundleCodec::kJobData);
const QString kSurveysTable = QString::fromLatin1(DsJobBundleCodec::kSurveys);
const QString kDeductiblesTable = QString::fromLatin1(DsJobBundleCodec::kDeductibles);
const QString kTanksTable = QString::fromLatin1(DsJobBundleCodec::kTanks);
const QString kDensitySettingsTable = QString::fromLatin1(DsJobBundleCodec::kDensitySettings);
const QString kEntryLogTable = QString::fromLatin1(DsJobBundleCodec::kEntryLog);

const QString kId = QStringLiteral("id");
const QString kJobId = QStringLiteral("job_id");
const QString kSurveyId = QStringLiteral("survey_id");

// The tables whose rows hang off a survey, in export and import order.
const QStringList& surveyTables() {
  static const QStringList tables = {kDeductiblesTable, kTanksTable, kDensitySettingsTable};
  return tables;
}

DbParams idParams(const std::vector<long long>& ids) { return DbParams(ids.begin(), ids.end()); }

// The rows of a survey table whose survey_id is one of surveyIds, by id; no
// query when there are none.
std::vector<DbRow> bySurvey(SqliteDatabase& db, const QString& table, const std::vector<long long>& surveyIds) {
  if (surveyIds.empty()) return {};
  return db.query(QStringLiteral("SELECT * FROM %1 WHERE survey_id IN (%2) ORDER BY id ASC")
                      .arg(table, sqlPlaceholders(surveyIds.size())),
                  idParams(surveyIds));
}

std::vector<long long> surveyIdsOf(SqliteDatabase& db, long long jobId) {
  std::vector<long long> ids;
  for (const DbRow& row :
       db.query(QStringLiteral("SELECT id FROM ds_surveys WHERE job_id = ? ORDER BY id ASC"), {jobId})) {
    ids.push_back(row.asInt(kId).value_or(0));
  }
  return ids;
}

// The job's log rows: its own and those of its surveys, by id.
std::vector<DbRow> entryLogRows(SqliteDatabase& db, long long jobId, const std::vector<long long>& surveyIds) {
  if (surveyIds.empty()) {
    return db.query(QStringLiteral("SELECT * FROM ds_entry_log WHERE job_id = ? ORDER BY id ASC"), {jobId});
  }
  DbParams params{jobId};
  params.insert(params.end(), surveyIds.begin(), surveyIds.end());
  return db.query(QStringLiteral("SELECT * FROM ds_entry_log WHERE job_id = ? OR survey_id IN (%1) ORDER BY id ASC")
                      .arg(sqlPlaceholders(surveyIds.size())),
                  params);
}

const BundleRowImport kRows("ds");

// Reads the imported job and its module rows the way the screens will.
void checkImportedJob(SqliteDatabase& txn, long long jobId) {
  if (const std::optional<DbRow> job = txn.queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId})) {
    BundleRowImport::readStrictly(kJobsTable, [&] { DsJob::fromRow(*job); });
  }
  for (const DbRow& row : txn.query(QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = ?"), {jobId})) {
    BundleRowImport::readStrictly(kJobDataTable, [&] { DsJobData::fromRow(row); });
  }
  for (const DbRow& row : txn.query(QStringLiteral("SELECT * FROM ds_surveys WHERE job_id = ?"), {jobId})) {
    BundleRowImport::readStrictly(kSurveysTable, [&] { DsSurvey::fromRow(row); });
  }
  const std::vector<long long> surveyIds = surveyIdsOf(txn, jobId);
  for (const DbRow& row : bySurvey(txn, kTanksTable, surveyIds)) {
    BundleRowImport::readStrictly(kTanksTable, [&] { DsDeductibleTank::fromRow(row); });
  }
  for (const DbRow& row : entryLogRows(txn, jobId, surveyIds)) {
    BundleRowImport::readStrictly(kEntryLogTable, [&] { DsEntryLogEntry::fromRow(row); });
  }
}

}  // namespace

BundleTables DsJobBundleCodec::exportTables(SqliteDatabase& db, long long jobId) const {
  BundleTables tables;
  tables.emplace_back(kJobDataTable, db.query(QStringLiteral("SELECT * FROM ds_job_data WHERE job_id = ?"), {jobId}));
  tables.emplace_back(kSurveysTable,
                      db.query(QStringLiteral("SELECT * FROM ds_surveys WHERE job_id = ? ORDER BY id ASC"), {jobId}));
  std::vector<long long> surveyIds;
  for (const DbRow& row : tables.back().second) surveyIds.push_back(row.asInt(kId).value_or(0));
  for (const QString& table : surveyTables()) tables.emplace_back(table, bySurvey(db, table, surveyIds));
  tables.emplace_back(kEntryLogTable, entryLogRows(db, jobId, surveyIds));
  return tables;
}

void DsJobBundleCodec::importTables(SqliteDatabase& txn, const BundleTables& tables, IdMap& ids) const {
  BundleColumnFilter filter(txn);

  for (const DbRow& row : BundleRowImport::rowsOf(tables, kJobDataTable)) {
    const DbRow values = kRows.remapped(row, kJobId, ids, kJobsTable);
    txn.insert(kJobDataTable, filter.filter(kJobDataTable, values));
  }

  for (const DbRow& row : BundleRowImport::rowsOf(tables, kSurveysTable)) {
    const DbRow values = kRows.remapped(withoutColumn(row, kId), kJobId, ids, kJobsTable);
    const long long newId = txn.insert(kSurveysTable, filter.filter(kSurveysTable, values));
    ids.put(kSurveysTable, kRows.integer(row, kId), newId);
  }

  for (const QString& table : surveyTables()) {
    for (const DbRow& row : BundleRowImport::rowsOf(tables, table)) {
      const DbRow values = kRows.remapped(withoutColumn(row, kId), kSurveyId, ids, kSurveysTable);
      const long long newId = txn.insert(table, filter.filter(table, values));
      if (const std::optional<long long> oldId = row.asInt(kId)) ids.put(table, *oldId, newId);
    }
  }

  // Log rows go in by their old ids, so the log keeps its order.
  std::vector<std::pair<long long, const DbRow*>> logRows;
  for (const DbRow& row : BundleRowImport::rowsOf(tables, kEntryLogTable))
    logRows.emplace_back(kRows.integer(row, kId), &row);
  std::stable_sort(logRows.begin(), logRows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [oldId, row] : logRows) {
    DbRow values = withoutColumn(*row, kId);
    values = withColumn(values, kJobId, kRows.mappedOrNull(*row, kJobId, ids, kJobsTable));
    values = withColumn(values, kSurveyId, kRows.mappedOrNull(*row, kSurveyId, ids, kSurveysTable));
    const long long newId = txn.insert(kEntryLogTable, filter.filter(kEntryLogTable, values));
    ids.put(kEntryLogTable, oldId, newId);
  }

  for (const long long jobId : ids.newIds(kJobsTable)) checkImportedJob(txn, jobId);
}

void DsJobBundleCodec::deleteJobRows(SqliteDatabase& txn, long long jobId) const {
  const std::vector<long long> surveyIds = surveyIdsOf(txn, jobId);
  if (!surveyIds.empty()) {
    const QString inSurveys = sqlPlaceholders(surveyIds.size());
    for (const QString& table : {kEntryLogTable, kDensitySettingsTable, kTanksTable, kDeductiblesTable}) {
      txn.execute(QStringLiteral("DELETE FROM %1 WHERE survey_id IN (%2)").arg(table, inSurveys), idParams(surveyIds));
    }
  }
  txn.execute(QStringLiteral("DELETE FROM ds_entry_log WHERE job_id = ?"), {jobId});
  txn.execute(QStringLiteral("DELETE FROM ds_surveys WHERE job_id = ?"), {jobId});
  txn.execute(QStringLiteral("DELETE FROM ds_job_data WHERE job_id = ?"), {jobId});
}

}  // namespace tw
