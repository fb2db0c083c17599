#include "core/export/bundle/bundle_json.h"

#include "core/export/bundle/bundle_errors.h"
#include "core/utils/number_text.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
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

namespace {

// The text as UTF-8. ASCII, nearly every stored text, is copied across
// without the intermediate byte array of toStdString.
std::string utf8Of(const QString& text) {
  const QChar* const data = text.constData();
  const auto size = static_cast<size_t>(text.size());
  if (!std::all_of(data, data + size, [](QChar c) { return c.unicode() < 0x80; })) return text.toStdString();
  std::string out(size, '\0');
  std::transform(data, data + size, out.begin(), [](QChar c) { return static_cast<char>(c.unicode()); });
  return out;
}

}  // namespace

Json bundleRowToJson(const DbRow& row) {
  Json object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  members.reserve(row.columns().size());
  for (const auto& [column, value] : row.columns()) {
    // A repeated column keeps its first place and its last value.
    Json& member = members[utf8Of(column)];
    if (std::holds_alternative<DbNull>(value)) {
      member = nullptr;
    } else if (const auto* i = std::get_if<long long>(&value)) {
      member = *i;
    } else if (const auto* d = std::get_if<double>(&value)) {
      member = *d;
    } else if (const auto* s = std::get_if<QString>(&value)) {
      member = utf8Of(*s);
    } else {
      throw std::invalid_argument("A BLOB value cannot travel in a job bundle (column " + column.toStdString() + ")");
    }
  }
  return object;
}

Json bundleTablesToJson(const BundleTables& tables) {
  Json object = Json::object();
  for (const auto& [table, rows] : tables) {
    Json list = Json::array();
    auto& elements = list.get_ref<Json::array_t&>();
    elements.reserve(rows.size());
    for (const DbRow& row : rows) elements.push_back(bundleRowToJson(row));
    object[table.toStdString()] = std::move(list);
  }
  return object;
}

namespace {

// Reads the tables; with consume set, each row's JSON is released once read.
template <typename JsonRef>
BundleTables tablesFromJson(JsonRef& value, const QString& place, bool consume) {
  if (!value.is_object()) throw BundleFormatError(place + QStringLiteral(" is not an object"));
  // One shared text per column name, however many rows carry it.
  std::unordered_map<std::string, QString> names;
  const auto nameOf = [&names](const std::string& key) -> const QString& {
    auto found = names.find(key);
    if (found == names.end()) found = names.emplace(key, QString::fromStdString(key)).first;
    return found->second;
  };
  BundleTables tables;
  tables.reserve(value.size());
  for (auto member = value.begin(); member != value.end(); ++member) {
    const QString table = QString::fromStdString(member.key());
    const QString memberPlace = place + QLatin1Char('.') + table;
    auto& list = member.value();
    if (!list.is_array()) throw BundleFormatError(memberPlace + QStringLiteral(" is not a list"));
    BundleRows rows;
    rows.reserve(list.size());
    for (auto& item : list) {
      if (!item.is_object()) throw BundleFormatError(memberPlace + QStringLiteral(" holds a non-row"));
      DbRow row;
      for (auto column = item.begin(); column != item.end(); ++column) {
        row.append(nameOf(column.key()), storedValue(column.value(), memberPlace, column.key()));
      }
      rows.push_back(std::move(row));
      if constexpr (!std::is_const_v<JsonRef>) {
        if (consume) item = nullptr;
      }
    }
    if constexpr (!std::is_const_v<JsonRef>) {
      if (consume) list = Json::array();
    }
    tables.emplace_back(table, std::move(rows));
  }
  return tables;
}

}  // namespace

BundleTables bundleTablesFromJson(const Json& value, const QString& place) {
  return tablesFromJson(value, place, false);
}

BundleTables bundleTablesFromJson(Json&& value, const QString& place) {
  Json owned = std::move(value);
  return tablesFromJson(owned, place, true);
}

JsonLimits bundleJsonLimits(std::initializer_list<std::string_view> topLevelMembers) {
  JsonLimits limits;
  limits.maxDepth = JsonLimits::kDefaultMaxDepth;
  // A job's rows and text in a sane bundle stay far below these; at both
  // bounds an import peaks well under 256 MB.
  limits.maxValues = 500'000;
  limits.maxTextBytes = kBundleJsonMaxTextBytes;
  limits.integersMustFit = true;
  std::vector<std::string> kept(topLevelMembers.begin(), topLevelMembers.end());
  limits.keepTopLevelMember = [kept = std::move(kept)](std::string_view name) {
    return std::find(kept.begin(), kept.end(), name) != kept.end();
  };
  return limits;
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
