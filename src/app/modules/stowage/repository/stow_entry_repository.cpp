#include "modules/stowage/repository/stow_entry_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/utils/time_stamps.h"

#include <set>
#include <utility>

namespace tw {

StowEntryRepository::StowEntryRepository(AppDatabase& database) : database_(database) {}

StowEntryRepository::StowEntryRepository() : StowEntryRepository(AppDatabase::instance()) {}

std::vector<StowEntry> StowEntryRepository::entriesForJob(long long jobId, StowDataset dataset) {
  return queryAll<StowEntry>(database_.database(),
                             QStringLiteral("SELECT * FROM stow_entries WHERE job_id = ? AND dataset = ? "
                                            "ORDER BY hold_id, layer_order, id"),
                             {jobId, dataset.codeText()});
}

void StowEntryRepository::upsertCell(long long jobId, long long holdId, long long gradeId, StowDataset dataset,
                                     long long layerOrder, std::optional<double> tonnageMt) {
  const QString now = QString::fromStdString(isoUtcNow());
  database_.database().execute(
      QStringLiteral("INSERT INTO stow_entries "
                     "(job_id, hold_id, grade_id, dataset, tonnage_mt, layer_order, created_at, updated_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                     "ON CONFLICT(hold_id, grade_id, dataset) DO UPDATE SET "
                     "tonnage_mt = excluded.tonnage_mt, updated_at = excluded.updated_at, "
                     "layer_order = excluded.layer_order"),
      {jobId, holdId, gradeId, dataset.codeText(), tonnageMt ? DbValue(*tonnageMt) : DbValue(DbNull{}), layerOrder, now,
       now});
}

void StowEntryRepository::deleteEntry(long long entryId) {
  database_.database().execute(QStringLiteral("DELETE FROM stow_entries WHERE id = ?"), {entryId});
}

void StowEntryRepository::reorderLayers(long long holdId, StowDataset dataset, const std::vector<long long>& entryIds) {
  const QString now = QString::fromStdString(isoUtcNow());
  const QString code = dataset.codeText();
  database_.database().transaction([&](SqliteDatabase& txn) {
    SqliteStatement update = txn.prepare(QStringLiteral(
        "UPDATE stow_entries SET layer_order = ?, updated_at = ? WHERE id = ? AND hold_id = ? AND dataset = ?"));
    for (std::size_t i = 0; i < entryIds.size(); ++i) {
      update.reset();
      update.bindAll({static_cast<long long>(i), now, entryIds[i], holdId, code});
      while (update.step()) {
      }
    }
  });
}

int StowEntryRepository::seedFinalFromPlan(long long jobId) {
  const QString plan = StowDataset(StowDataset::plan).codeText();
  const QString finalCode = StowDataset(StowDataset::finalData).codeText();
  return database_.database().transaction([&](SqliteDatabase& txn) {
    const std::vector<DbRow> planRows =
        txn.query(QStringLiteral("SELECT hold_id, grade_id, tonnage_mt, layer_order FROM stow_entries "
                                 "WHERE job_id = ? AND dataset = ?"),
                  {jobId, plan});
    if (planRows.empty()) return 0;

    const auto key = [](const DbRow& row) {
      return std::pair(row.asInt(QStringLiteral("hold_id")).value_or(0),
                       row.asInt(QStringLiteral("grade_id")).value_or(0));
    };
    std::set<std::pair<long long, long long>> finalCells;
    for (const DbRow& row :
         txn.query(QStringLiteral("SELECT hold_id, grade_id FROM stow_entries WHERE job_id = ? AND dataset = ?"),
                   {jobId, finalCode})) {
      finalCells.insert(key(row));
    }

    const QString now = QString::fromStdString(isoUtcNow());
    SqliteStatement insert = txn.prepare(
        QStringLiteral("INSERT INTO stow_entries "
                       "(job_id, hold_id, grade_id, dataset, tonnage_mt, layer_order, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    int created = 0;
    for (const DbRow& row : planRows) {
      if (finalCells.count(key(row))) continue;
      insert.reset();
      insert.bindAll({jobId, row.value(QStringLiteral("hold_id")), row.value(QStringLiteral("grade_id")), finalCode,
                      row.value(QStringLiteral("tonnage_mt")), row.value(QStringLiteral("layer_order")), now, now});
      while (insert.step()) {
      }
      ++created;
    }
    if (created > 0) {
      txn.execute(QStringLiteral("UPDATE stow_job_data SET final_seeded_at = ?, updated_at = ? "
                                 "WHERE job_id = ? AND final_seeded_at IS NULL"),
                  {now, now, jobId});
    }
    return created;
  });
}

}  // namespace tw
