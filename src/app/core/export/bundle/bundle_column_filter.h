#pragma once
// Drops the columns of a bundle row that the local table lacks, so that rows
// written by an older or newer schema load. One filter serves one import call
// over one transaction; it reads each table's columns once.
//
// After the filter, every column name of a row is a column of the local table,
// which is what lets SqliteDatabase::insert and update quote and use it.

#include "core/database/db_value.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace tw {

class SqliteDatabase;

class BundleColumnFilter {
 public:
  explicit BundleColumnFilter(SqliteDatabase& txn) : db_(txn) {}
  BundleColumnFilter(const BundleColumnFilter&) = delete;
  BundleColumnFilter& operator=(const BundleColumnFilter&) = delete;

  // The table's column names (empty for a table that does not exist here),
  // read from the schema on first use and cached.
  const QSet<QString>& columnsOf(const QString& table);

  // The row without its members that are not columns of the table, in the
  // row's order. Dropping prints one console line naming the dropped columns.
  DbRow filter(const QString& table, const DbRow& row);

 private:
  SqliteDatabase& db_;
  QHash<QString, QSet<QString>> columns_;
};

}  // namespace tw
