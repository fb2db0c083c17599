#include "modules/stowage/repository/stow_job_bundle_codec.h"

#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_column_filter.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/bundle_row_import.h"
#include "core/export/bundle/core_job_codec.h"
#include "modules/stowage/models/stow_entry.h"
#include "modules/stowage/models/stow_grade.h"
#include "modules/stowage/models/stow_hold.h"
#include "modules/stowage/models/stow_job.h"
#include "modules/stowage/models/stow_job_data.h"

#include <stdexcept>

namespace tw {
namespace {

const QString kJobsTable = QString::fromLatin1(CoreJobCodec::kJobs);
const QString kJobDataTable = QString::fromLatin1(StowJobBundleCodec::kJobData);
const QString kHoldsTable = QString::fromLatin1(StowJobBundleCodec::kHolds);
const QString kGradesTable = QString::fromLatin1(StowJobBundleCodec::kGrades);
const QString kEntriesTable = QString::fromLatin1(StowJobBundleCodec::kEntries);

const QString kId = QStringLiteral("id");
const QString kJobId = QStringLiteral("job_id");
const QString kHoldId = QStringLiteral("hold_id");
const QString kGradeId = QStringLiteral("grade_id");

const BundleRowImport kRows("stow");

std::vector<DbRow> rowsOfJob(SqliteDatabase& db, const QString& table, long long jobId) {
  return db.query(QStringLiteral("SELECT * FROM %1 WHERE job_id = ? ORDER BY id ASC").arg(table), {jobId});
}

// Reads the imported job and its stowage rows the way the screens will.
void checkImportedJob(SqliteDatabase& txn, long long jobId) {
  if (const std::optional<DbRow> job = txn.queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId})) {
    BundleRowImport::readStrictly(kJobsTable, [&] { StowJob::fromRow(*job); });
  }
  for (const DbRow& row : txn.query(QStringLiteral("SELECT * FROM stow_job_data WHERE job_id = ?"), {jobId})) {
    BundleRowImport::readStrictly(kJobDataTable, [&] { StowJobData::fromRow(row); });
  }
  for (const DbRow& row : rowsOfJob(txn, kHoldsTable, jobId)) {
    BundleRowImport::readStrictly(kHoldsTable, [&] { StowHold::fromRow(row); });
  }
  for (const DbRow& row : rowsOfJob(txn, kGradesTable, jobId)) {
    BundleRowImport::readStrictly(kGradesTable, [&] { StowGrade::fromRow(row); });
  }
  for (const DbRow& row : rowsOfJob(txn, kEntriesTable, jobId)) {
    BundleRowImport::readStrictly(kEntriesTable, [&] {
      StowEntry::fromRow(row);
      // Any other text would slip past the unique cell index and give one cell
      // two entries of the same dataset as the screens read it.
      const DbValue dataset = row.value(QStringLiteral("dataset"));
      const auto* text = std::get_if<QString>(&dataset);
      if (!text || (*text != QLatin1String("plan") && *text != QLatin1String("final"))) {
        throw std::invalid_argument("dataset \"" + dbValueText(dataset).toStdString() + "\" is neither plan nor final");
      }
    });
  }
}

}  // namespace

BundleTables StowJobBundleCodec::exportTables(SqliteDatabase& db, long long jobId) const {
  BundleTables tables;
  tables.emplace_back(kJobDataTable, db.query(QStringLiteral("SELECT * FROM stow_job_data WHERE job_id = ?"), {jobId}));
  for (const QString& table : {kHoldsTable, kGradesTable, kEntriesTable}) {
    tables.emplace_back(table, rowsOfJob(db, table, jobId));
  }
  return tables;
}

void StowJobBundleCodec::importTables(SqliteDatabase& txn, const BundleTables& tables, IdMap& ids) const {
  BundleColumnFilter filter(txn);

  for (const DbRow& row : BundleRowImport::rowsOf(tables, kJobDataTable)) {
    txn.insert(kJobDataTable, filter.filter(kJobDataTable, kRows.remapped(row, kJobId, ids, kJobsTable)));
  }

  for (const QString& table : {kHoldsTable, kGradesTable}) {
    for (const DbRow& row : BundleRowImport::rowsOf(tables, table)) {
      const DbRow values = kRows.remapped(withoutColumn(row, kId), kJobId, ids, kJobsTable);
      const long long newId = txn.insert(table, filter.filter(table, values));
      ids.put(table, kRows.integer(row, kId), newId);
    }
  }

  for (const DbRow& row : BundleRowImport::rowsOf(tables, kEntriesTable)) {
    DbRow values = kRows.remapped(withoutColumn(row, kId), kJobId, ids, kJobsTable);
    values = kRows.remapped(values, kHoldId, ids, kHoldsTable);
    values = kRows.remapped(values, kGradeId, ids, kGradesTable);
    const long long newId = txn.insert(kEntriesTable, filter.filter(kEntriesTable, values));
    const DbValue oldId = row.value(kId);
    if (const auto* id = std::get_if<long long>(&oldId)) ids.put(kEntriesTable, *id, newId);
  }

  for (const long long jobId : ids.newIds(kJobsTable)) checkImportedJob(txn, jobId);
}

void StowJobBundleCodec::deleteJobRows(SqliteDatabase& txn, long long jobId) const {
  for (const QString& table : {kEntriesTable, kGradesTable, kHoldsTable, kJobDataTable}) {
    txn.execute(QStringLiteral("DELETE FROM %1 WHERE job_id = ?").arg(table), {jobId});
  }
}

}  // namespace tw
