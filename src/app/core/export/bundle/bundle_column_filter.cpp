#include "core/export/bundle/bundle_column_filter.h"

#include "core/database/sqlite_database.h"
#include "core/utils/log.h"

#include <QStringList>

namespace tw {
namespace {

// Column names come from outside: control characters are shown escaped so that
// a name cannot break the console line in two.
QString printable(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

const QSet<QString>& BundleColumnFilter::columnsOf(const QString& table) {
  auto it = columns_.find(table);
  if (it == columns_.end()) {
    const QStringList names = db_.tableColumns(table);
    it = columns_.insert(table, QSet<QString>(names.begin(), names.end()));
  }
  return *it;
}

DbRow BundleColumnFilter::filter(const QString& table, const DbRow& row) {
  const QSet<QString>& known = columnsOf(table);
  QStringList dropped;
  for (const auto& [name, value] : row.columns()) {
    if (!known.contains(name)) dropped << printable(name);
  }
  if (dropped.isEmpty()) return row;
  logLine(QStringLiteral("[JobBundle]"), table + QStringLiteral(": dropping unknown columns [") +
                                             dropped.join(QStringLiteral(", ")) + QLatin1Char(']'));
  DbRow kept;
  for (const auto& [name, value] : row.columns()) {
    if (known.contains(name)) kept.append(name, value);
  }
  return kept;
}

}  // namespace tw
