#include "core/export/bundle/bundle_json.h"

#include "core/export/bundle/bundle_errors.h"
#include "core/utils/number_text.h"

#include <limits>
#include <stdexcept>
#include <vector>

namespace tw {
namespace {

// Whether a list or object is small and shallow enough to print in a detail.
// Walks with an explicit stack: outside JSON may nest arbitrarily deep.
bool smallEnoughToPrint(const Json& value) {
  constexpr int kMaxNodes = 64;
  constexpr size_t kMaxDepth = 8;
  int nodes = 0;
  std::vector<std::pair<const Json*, size_t>> stack{{&value, 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (++nodes > kMaxNodes || depth > kMaxDepth) return false;
    if (node->is_structured()) {
      if (node->size() > static_cast<size_t>(kMaxNodes)) return false;
      for (const Json& child : *node) stack.emplace_back(&child, depth + 1);
    }
  }
  return true;
}

DbValue storedValue(const Json& value, const QString& place, const std::string& column) {
  switch (value.type()) {
    case Json::value_t::null: return DbNull{};
    case Json::value_t::number_integer: return value.get<long long>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<unsigned long long>();
      if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
        return static_cast<double>(u);
      }
      return static_cast<long long>(u);
    }
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean:
      // Truth values are stored as 0 and 1.
      return static_cast<long long>(value.get<bool>() ? 1 : 0);
    default:
      throw BundleFormatError(place + QStringLiteral(" holds a row whose column \"") + QString::fromStdString(column) +
                              QStringLiteral("\" is not a stored value"));
  }
}

}  // namespace

Json bundleRowToJson(const DbRow& row) {
  Json object = Json::object();
  for (const auto& [column, value] : row.columns()) {
    const std::string key = column.toStdString();
    if (std::holds_alternative<DbNull>(value)) {
      object[key] = nullptr;
    } else if (const auto* i = std::get_if<long long>(&value)) {
      object[key] = *i;
    } else if (const auto* d = std::get_if<double>(&value)) {
      object[key] = *d;
    } else if (const auto* s = std::get_if<QString>(&value)) {
      object[key] = s->toStdString();
    } else {
      throw std::invalid_argument("A BLOB value cannot travel in a job bundle (column " + key + ")");
    }
  }
  return object;
}

Json bundleTablesToJson(const BundleTables& tables) {
  Json object = Json::object();
  for (const auto& [table, rows] : tables) {
    Json list = Json::array();
    for (const DbRow& row : rows) list.push_back(bundleRowToJson(row));
    object[table.toStdString()] = std::move(list);
  }
  return object;
}

BundleTables bundleTablesFromJson(const Json& value, const QString& place) {
  if (!value.is_object()) throw BundleFormatError(place + QStringLiteral(" is not an object"));
  BundleTables tables;
  tables.reserve(value.size());
  for (auto member = value.begin(); member != value.end(); ++member) {
    const QString table = QString::fromStdString(member.key());
    const QString memberPlace = place + QLatin1Char('.') + table;
    if (!member.value().is_array()) throw BundleFormatError(memberPlace + QStringLiteral(" is not a list"));
    BundleRows rows;
    rows.reserve(member.value().size());
    for (const Json& item : member.value()) {
      if (!item.is_object()) throw BundleFormatError(memberPlace + QStringLiteral(" holds a non-row"));
      DbRow row;
      for (auto column = item.begin(); column != item.end(); ++column) {
        row.append(QString::fromStdString(column.key()), storedValue(column.value(), memberPlace, column.key()));
      }
      rows.push_back(std::move(row));
    }
    tables.emplace_back(table, std::move(rows));
  }
  return tables;
}

QString jsonValueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_structured() && !smallEnoughToPrint(value)) {
    return value.is_array() ? QStringLiteral("[…]") : QStringLiteral("{…}");
  }
  return QString::fromStdString(dumpJson(value));
}

QString dbValueText(const DbValue& value) {
  if (std::holds_alternative<DbNull>(value)) return QStringLiteral("null");
  if (const auto* i = std::get_if<long long>(&value)) return QString::number(*i);
  if (const auto* d = std::get_if<double>(&value)) return QString::fromStdString(doubleText(*d));
  if (const auto* s = std::get_if<QString>(&value)) return *s;
  return QStringLiteral("<%1 bytes>").arg(std::get<QByteArray>(value).size());
}

}  // namespace tw
