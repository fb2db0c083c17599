#include "core/database/sql_lists.h"

#include "core/database/sqlite_database.h"

#include <QStringList>

namespace tw {

QString sqlPlaceholders(std::size_t count) {
  QStringList marks;
  for (std::size_t i = 0; i < count; ++i) marks << QStringLiteral("?");
  return marks.join(QStringLiteral(", "));
}

QMap<long long, int> rowCountsByColumn(SqliteDatabase& db, const QString& table, const QString& column,
                                       const std::vector<long long>& ids) {
  QMap<long long, int> counts;
  if (ids.empty()) return counts;
  const std::vector<DbRow> rows =
      db.query(QStringLiteral("SELECT %2, COUNT(*) AS c FROM %1 WHERE %2 IN (%3) GROUP BY %2")
                   .arg(table, column, sqlPlaceholders(ids.size())),
               DbParams(ids.begin(), ids.end()));
  for (const DbRow& row : rows) {
    if (const std::optional<long long> id = row.asInt(column)) {
      counts.insert(*id, static_cast<int>(row.asInt(QStringLiteral("c")).value_or(0)));
    }
  }
  return counts;
}

}  // namespace tw
