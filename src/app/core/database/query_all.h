#pragma once
// Reading query results straight into records: every row goes through the
// record's strict `T::fromRow`, so a repository states its SQL and nothing else.

#include "core/database/sqlite_database.h"

#include <optional>
#include <vector>

namespace tw {

template <typename T>
std::vector<T> queryAll(SqliteDatabase& db, const QString& sql, const DbParams& params = {}) {
  const std::vector<DbRow> rows = db.query(sql, params);
  std::vector<T> out;
  out.reserve(rows.size());
  for (const DbRow& row : rows) out.push_back(T::fromRow(row));
  return out;
}

template <typename T>
std::optional<T> queryOne(SqliteDatabase& db, const QString& sql, const DbParams& params = {}) {
  if (auto row = db.queryFirst(sql, params)) return T::fromRow(*row);
  return std::nullopt;
}

}  // namespace tw
