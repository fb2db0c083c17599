#include "core/export/bundle/bundle_row_import.h"

#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/core_job_codec.h"

#include <stdexcept>
#include <string>

namespace tw {

long long BundleRowImport::integer(const DbRow& row, const QString& column) const {
  const DbValue value = row.value(column);
  if (const auto* number = std::get_if<long long>(&value)) return *number;
  throw std::logic_error((QString::fromLatin1(module_) + QStringLiteral(" bundle row: ") + column +
                          QStringLiteral(" \"") + dbValueText(value) + QStringLiteral("\" is not an integer"))
                             .toStdString());
}

DbRow BundleRowImport::remapped(const DbRow& row, const QString& column, const IdMap& ids, const QString& table) const {
  return withColumn(row, column, mapped(ids, table, integer(row, column)));
}

DbValue BundleRowImport::mappedOrNull(const DbRow& row, const QString& column, const IdMap& ids,
                                      const QString& table) const {
  if (isNull(row.value(column))) return DbNull{};
  return mapped(ids, table, integer(row, column));
}

long long BundleRowImport::mapped(const IdMap& ids, const QString& table, long long oldId) {
  const std::optional<long long> id = ids.tryMap(table, oldId);
  if (!id) throw std::logic_error("IdMap: no mapping for " + table.toStdString() + " id " + std::to_string(oldId));
  return *id;
}

const BundleRows& BundleRowImport::rowsOf(const BundleTables& tables, const QString& table) {
  static const BundleRows none;
  const BundleRows* rows = findBundleTable(tables, table);
  return rows ? *rows : none;
}

void BundleRowImport::readStrictly(const QString& table, const std::function<void()>& read) {
  try {
    read();
  } catch (const std::exception& e) {
    throw BundleFormatError(table + QStringLiteral(" row: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace tw
