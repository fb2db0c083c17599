#include "core/sync/job_content_hash.h"

#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/utils/json.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {
namespace {

using ObjectBase = Json::object_t::Container;

constexpr std::array<std::string_view, 6> kSyncColumns = {"id",         "owner_user_id",   "cloud_version",
                                                          "cloud_hash", "cloud_synced_at", "cloud_error"};

bool isSyncColumn(std::string_view column) {
  return std::find(kSyncColumns.begin(), kSyncColumns.end(), column) != kSyncColumns.end();
}

// a < b in the order of their UTF-16 code units, on UTF-8 texts. Byte order
// is code point order, which is UTF-16 order except where a character from
// U+E000..U+FFFF (lead byte 0xEE or 0xEF) meets a supplementary one (lead
// byte 0xF0..0xF4, a surrogate pair in UTF-16, which sorts first). Malformed
// UTF-8 compares by bytes.
bool utf16Less(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (std::memcmp(a.data() + i, b.data() + i, 8) != 0) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  if (i == n) return a.size() < b.size();
  const auto x = static_cast<unsigned char>(a[i]);
  const auto y = static_cast<unsigned char>(b[i]);
  const auto highBmp = [](unsigned char c) { return c == 0xEE || c == 0xEF; };
  const auto supplementary = [](unsigned char c) { return c >= 0xF0 && c <= 0xF4; };
  if (highBmp(x) && supplementary(y)) return false;
  if (supplementary(x) && highBmp(y)) return true;
  return x < y;
}

// Sorts texts in UTF-16 order. Without any character from U+E000..U+FFFF
// (lead byte 0xEE or 0xEF) that order is plain byte order, which sorts much
// faster.
void sortUtf16(std::vector<std::string>& texts) {
  const bool byteOrder = std::none_of(texts.begin(), texts.end(), [](const std::string& t) {
    return std::memchr(t.data(), 0xEE, t.size()) != nullptr || std::memchr(t.data(), 0xEF, t.size()) != nullptr;
  });
  if (byteOrder) {
    std::sort(texts.begin(), texts.end());
  } else {
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return utf16Less(a, b); });
  }
}

// The positions of an object's members in UTF-16 order of their keys.
std::vector<size_t> sortedMembers(const ObjectBase& members) {
  std::vector<size_t> order(members.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&](size_t x, size_t y) { return utf16Less(members[x].first, members[y].first); });
  return order;
}

// A copy with map keys in UTF-16 order and lists in their order, all the way
// down; the sync columns of skipRow (when given) are left out.
Json canonical(const Json& value, const Json* skipRow = nullptr) {
  if (value.is_object()) {
    const auto& members = static_cast<const ObjectBase&>(value.get_ref<const Json::object_t&>());
    Json sorted = Json::object();
    auto& out = static_cast<ObjectBase&>(sorted.get_ref<Json::object_t&>());
    out.reserve(members.size());
    const bool skip = &value == skipRow;
    for (const size_t k : sortedMembers(members)) {
      if (skip && isSyncColumn(members[k].first)) continue;
      out.emplace_back(members[k].first, canonical(members[k].second, skipRow));
    }
    return sorted;
  }
  if (value.is_array()) {
    Json list = Json::array();
    auto& out = list.get_ref<Json::array_t&>();
    out.reserve(value.size());
    for (const Json& element : value) out.push_back(canonical(element, skipRow));
    return list;
  }
  return value;
}

// The job row whose sync columns go: the first row of "core"."jobs", when the
// document has that shape.
const Json* syncRowOf(const Json& document) {
  if (!document.is_object()) return nullptr;
  const auto core = document.find("core");
  if (core == document.end() || !core->is_object()) return nullptr;
  const auto jobs = core->find("jobs");
  if (jobs == core->end() || !jobs->is_array() || jobs->empty()) return nullptr;
  const Json& first = jobs->front();
  return first.is_object() ? &first : nullptr;
}

// SHA-256 through libcrypto, which uses the processor's SHA instructions.
QString sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 digest failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  QString hex(static_cast<qsizetype>(length) * 2, Qt::Uninitialized);
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = QLatin1Char(kHex[digest[i] >> 4]);
    hex[2 * i + 1] = QLatin1Char(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Table name -> row id -> server id, over every table of every group.
using ServerIdIndex = std::map<std::string, std::map<long long, std::string>>;

std::optional<long long> integerOf(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    return static_cast<long long>(u);
  }
  if (value.is_number_integer()) return value.get<long long>();
  return std::nullopt;
}

ServerIdIndex serverIdIndex(const Json& document, const Json* syncRow) {
  ServerIdIndex index;
  if (!document.is_object()) return index;
  for (const auto& [group, tables] : document.items()) {
    if (!tables.is_object()) continue;
    for (const auto& [table, rows] : tables.items()) {
      if (!rows.is_array()) continue;
      for (const Json& row : rows) {
        if (!row.is_object() || &row == syncRow) continue;  // the job row's id is one of its sync columns
        const auto id = row.find("id");
        const auto serverId = row.find("server_id");
        if (id == row.end() || serverId == row.end() || !serverId->is_string()) continue;
        if (const std::optional<long long> key = integerOf(*id)) {
          index[table][*key] = serverId->get<std::string>();
        }
      }
    }
  }
  return index;
}

// The server id a reference column's integer stands for: the table is the
// only one named "<base>s" or "..._<base>s" (base: the name without "_id").
std::optional<std::string> resolve(const ServerIdIndex& index, std::string_view column, long long id) {
  const std::string base(column.substr(0, column.size() - 3));
  const std::string plural = base + "s";
  const std::string suffix = "_" + plural;
  const ServerIdIndex::mapped_type* match = nullptr;
  for (const auto& [table, ids] : index) {
    if (table == plural || endsWith(table, suffix)) {
      if (match) return std::nullopt;
      match = &ids;
    }
  }
  if (!match) return std::nullopt;
  const auto found = match->find(id);
  if (found == match->end()) return std::nullopt;
  return found->second;
}

std::string lastPathSegment(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One row as the fingerprint sees it, in canonical form: no ids, references
// as server ids, photo files without their folders.
Json fingerprintRow(const Json& row, bool photos, const ServerIdIndex& index, const Json* syncRow) {
  const auto& members = static_cast<const ObjectBase&>(row.get_ref<const Json::object_t&>());
  Json out = Json::object();
  auto& kept = static_cast<ObjectBase&>(out.get_ref<Json::object_t&>());
  kept.reserve(members.size());
  const bool skip = &row == syncRow;
  for (const size_t k : sortedMembers(members)) {
    const std::string& column = members[k].first;
    const Json& value = members[k].second;
    if (skip && isSyncColumn(column)) continue;
    if (value.is_number_integer() && (column == "id" || endsWith(column, "_id"))) {
      if (column == "id") continue;
      const std::optional<long long> id = integerOf(value);
      std::optional<std::string> serverId = id ? resolve(index, column, *id) : std::nullopt;
      if (serverId) kept.emplace_back(column, std::move(*serverId));
      continue;
    }
    if (photos && column == "filepath" && value.is_string()) {
      kept.emplace_back(column, lastPathSegment(value.get<std::string>()));
      continue;
    }
    kept.emplace_back(column, canonical(value));
  }
  return out;
}

// Appends a row text as a JSON string, exactly as dumpJson would write it: a
// row text is dumpJson output (valid UTF-8, every control character already
// escaped), so only its quotes and backslashes need escapes. This saves
// running the general escaper a second time over every row of the job.
void appendRowText(std::string& out, const std::string& text) {
  out += '"';
  const char* from = text.data();
  const char* const end = from + text.size();
  while (from < end) {
    const char* at = from;
    while (at < end && *at != '"' && *at != '\\') ++at;
    out.append(from, static_cast<size_t>(at - from));
    if (at == end) break;
    out += '\\';
    out += *at;
    from = at + 1;
  }
  out += '"';
}

// A table's rows as a JSON list of their sorted texts.
void appendTable(std::string& out, const Json& rows, const std::string& table, const ServerIdIndex& index,
                 const Json* syncRow) {
  const bool photos = table == "job_photos";
  std::vector<std::string> texts;
  texts.reserve(rows.size());
  for (const Json& row : rows) {
    texts.push_back(dumpJson(row.is_object() ? fingerprintRow(row, photos, index, syncRow) : canonical(row)));
  }
  sortUtf16(texts);
  size_t length = 2;
  for (const std::string& text : texts) length += text.size() + text.size() / 4 + 3;
  out.reserve(out.size() + length);
  out += '[';
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    appendRowText(out, texts[i]);
  }
  out += ']';
}

// The compact JSON of the fingerprint document, written in canonical order
// as it goes: groups and tables by name, each table's rows as sorted texts.
std::string fingerprintJson(const Json& document) {
  if (!document.is_object()) return dumpJson(canonical(document));
  const Json* syncRow = syncRowOf(document);
  const ServerIdIndex index = serverIdIndex(document, syncRow);
  const auto& groups = static_cast<const ObjectBase&>(document.get_ref<const Json::object_t&>());
  std::string out = "{";
  bool firstGroup = true;
  for (const size_t g : sortedMembers(groups)) {
    const auto& [groupName, group] = groups[g];
    if (!std::exchange(firstGroup, false)) out += ',';
    out += dumpJson(Json(groupName));
    out += ':';
    if (!group.is_object()) {
      out += dumpJson(canonical(group));
      continue;
    }
    const auto& tables = static_cast<const ObjectBase&>(group.get_ref<const Json::object_t&>());
    out += '{';
    bool firstTable = true;
    for (const size_t t : sortedMembers(tables)) {
      const auto& [table, rows] = tables[t];
      if (!std::exchange(firstTable, false)) out += ',';
      out += dumpJson(Json(table));
      out += ':';
      if (rows.is_array()) {
        appendTable(out, rows, table, index, syncRow);
      } else {
        out += dumpJson(canonical(rows));
      }
    }
    out += '}';
  }
  out += '}';
  return out;
}

}  // namespace

std::string JobContentHash::canonicalJson(const Json& document) {
  return dumpJson(canonical(document, syncRowOf(document)));
}

QString JobContentHash::compute(const Json& document) { return sha256Hex(canonicalJson(document)); }

QString JobContentHash::fingerprint(const Json& document) { return sha256Hex(fingerprintJson(document)); }

Json JobContentHash::documentOf(const BundleJobJson& job) {
  Json document = Json::object();
  document["core"] = bundleTablesToJson(job.core);
  document["module"] = bundleTablesToJson(job.module);
  return document;
}

}  // namespace tw
