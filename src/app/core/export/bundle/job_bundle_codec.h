#pragma once
// A module's share of job bundles: how the rows of its own tables for one job
// are exported, imported and deleted. The module registry finds a codec by the
// job's cargo type.
//
// Tables travel as an ordered list of (table name, rows); a row maps column
// names to stored values in column order. Every operation works on the
// program's database connection: exportTables reads outside any transaction,
// importTables and deleteJobRows run inside the importer's open transaction.
//
// What importTables of every codec does (bundle rows are untrusted input):
// - tables are looked up by the codec's own constant names (findBundleTable),
//   never taken from the bundle; rows are inserted in list order;
// - a row's own "id" is dropped; where later rows refer to the table, the new
//   id is recorded in the IdMap under the table's name, keyed by the old id;
// - references are renumbered through the IdMap ("job_id" through "jobs");
//   a reference that is not an integer, or has no mapping, throws
//   std::logic_error ("IdMap: no mapping for <table> id <old id>"), which rolls
//   the whole job back;
// - each row passes one BundleColumnFilter of the call (over the same
//   transaction) before SqliteDatabase::insert, which binds every value.

#include "core/database/db_value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tw {

class SqliteDatabase;

using BundleRows = std::vector<DbRow>;
using BundleTables = std::vector<std::pair<QString, BundleRows>>;

// The rows of one table of a bundle, or null when the bundle has no such table.
inline const BundleRows* findBundleTable(const BundleTables& tables, const QString& name) {
  for (const auto& [table, rows] : tables) {
    if (table == name) return &rows;
  }
  return nullptr;
}

// Per table, which new local row id each row id of the bundle became.
class IdMap {
 public:
  // A second put for the same old id replaces the first.
  void put(const QString& table, long long oldId, long long newId) { map_[table].insert(oldId, newId); }
  // None when the map holds nothing for the table or the old id.
  std::optional<long long> tryMap(const QString& table, long long oldId) const {
    const auto t = map_.constFind(table);
    if (t == map_.constEnd()) return std::nullopt;
    const auto id = t->constFind(oldId);
    if (id == t->constEnd()) return std::nullopt;
    return *id;
  }
  // Every new id recorded under the table, in no particular order.
  QList<long long> newIds(const QString& table) const { return map_.value(table).values(); }

 private:
  QHash<QString, QHash<long long, long long>> map_;
};

class JobBundleCodec {
 public:
  virtual ~JobBundleCodec() = default;

  // The jobs.cargo_type of the module's jobs; codecFor matches on it.
  virtual QString cargoType() const = 0;
  // Every row of the module's tables that belongs to the job, all columns as
  // stored.
  virtual BundleTables exportTables(SqliteDatabase& db, long long jobId) const = 0;
  // Inserts the module rows after the job row; ids["jobs"] already maps the
  // bundle's job id to the local one.
  virtual void importTables(SqliteDatabase& txn, const BundleTables& tables, IdMap& ids) const = 0;
  // Deletes every module row of the job, children before parents.
  virtual void deleteJobRows(SqliteDatabase& txn, long long jobId) const = 0;
  // Photo files (relative to the documents folder) that module rows refer to
  // and that travel with the job.
  virtual QStringList photoPaths(const BundleTables& tables) const {
    Q_UNUSED(tables);
    return {};
  }
};

}  // namespace tw
