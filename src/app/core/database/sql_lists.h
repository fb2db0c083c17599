#pragma once
// Queries over an SQL "IN (...)" list of ids: its bound placeholders, and the
// number of a table's rows for each id.

#include <QMap>
#include <QString>

#include <cstddef>
#include <vector>

namespace tw {

class SqliteDatabase;

// "?, ?, ?" for count values; empty for none.
QString sqlPlaceholders(std::size_t count);

// Each id to its number of rows in table whose column holds it; ids without
// rows are absent. An empty list runs no query.
QMap<long long, int> rowCountsByColumn(SqliteDatabase& db, const QString& table, const QString& column,
                                       const std::vector<long long>& ids);

}  // namespace tw
