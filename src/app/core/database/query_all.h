#pragma once
// Reading query results straight into records: every row goes through the
// record's strict `T::fromRow`, so a repository states its SQL and nothing else.

#include "core/database/sqlite_database.h"

#include <optional>
#include <vector>

namespace tw {

// Every row as a T, in the query's order; Container chooses the list type
// (queryAll<JobPhoto, QList>(...) for a QList).
template <typename T, template <typename...> class Container = std::vector>
Container<T> queryAll(SqliteDatabase& db, const QString& sql, const DbParams& params = {}) {
  const std::vector<DbRow> rows = db.query(sql, params);
  Container<T> out;
  out.reserve(static_cast<typename Container<T>::size_type>(rows.size()));
  for (const DbRow& row : rows) out.push_back(T::fromRow(row));
  return out;
}

template <typename T>
std::optional<T> queryOne(SqliteDatabase& db, const QString& sql, const DbParams& params = {}) {
  if (auto row = db.queryFirst(sql, params)) return T::fromRow(*row);
  return std::nullopt;
}

}  // namespace tw
