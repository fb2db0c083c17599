#include "core/sync/job_content_hash.h"

#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/utils/json.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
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

// A digest as lower-case hexadecimal digits.
QString hexOf(const unsigned char* digest, unsigned int length) {
  static constexpr char kHex[] = "0123456789abcdef";
  QString hex(static_cast<qsizetype>(length) * 2, Qt::Uninitialized);
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = QLatin1Char(kHex[digest[i] >> 4]);
    hex[2 * i + 1] = QLatin1Char(kHex[digest[i] & 0x0F]);
  }
  return hex;
}

// Where canonical text goes, piece by piece: the output type of the library's
// serializer, which writes every scalar exactly as dumpJson does.
using Output = nlohmann::detail::output_adapter_protocol<char>;

// Canonical text gathered in a string.
class StringOutput final : public Output {
 public:
  void write_character(char c) override { text.push_back(c); }
  void write_characters(const char* s, std::size_t length) override { text.append(s, length); }

  std::string text;
};

// Canonical text digested with SHA-256 as it comes, in blocks, so the text of
// a large job is never held whole. libcrypto uses the processor's SHA
// instructions.
class DigestOutput final : public Output {
 public:
  DigestOutput() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 digest failed");
    }
  }

  void write_character(char c) override {
    if (used_ == buffer_.size()) flush();
    buffer_[used_++] = c;
  }
  void write_characters(const char* s, std::size_t length) override {
    if (length > buffer_.size() - used_) {
      flush();
      if (length >= buffer_.size()) {
        update(s, length);
        return;
      }
    }
    std::memcpy(buffer_.data() + used_, s, length);
    used_ += length;
  }

  // The digest of everything written, as lower-case hexadecimal digits.
  QString hex() {
    flush();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) throw std::runtime_error("SHA-256 digest failed");
    return hexOf(digest, length);
  }

 private:
  void update(const char* s, std::size_t length) {
    if (EVP_DigestUpdate(context_.get(), s, length) != 1) throw std::runtime_error("SHA-256 digest failed");
  }
  void flush() {
    update(buffer_.data(), used_);
    used_ = 0;
  }

  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
  std::array<char, 16384> buffer_{};
  std::size_t used_ = 0;
};

// Writes JSON in canonical form: compact, map keys in UTF-16 order and lists
// in their order, all the way down; scalars and texts exactly as dumpJson
// writes them. The document is only read: members are visited through their
// sorted positions instead of a sorted copy.
class CanonicalWriter {
 public:
  explicit CanonicalWriter(const std::shared_ptr<Output>& out)
      : out_(out.get()), scalars_(out, ' ', Json::error_handler_t::replace) {}

  // The value; the sync columns of skipRow (when given) are left out.
  void value(const Json& value, const Json* skipRow = nullptr) {
    if (value.is_object()) {
      const bool skip = &value == skipRow;
      members(value, [&](const std::string& name, const Json& member) {
        if (skip && isSyncColumn(name)) return;
        key(name);
        this->value(member, skipRow);
      });
    } else if (value.is_array()) {
      out_->write_character('[');
      bool first = true;
      for (const Json& element : value) {
        if (!std::exchange(first, false)) out_->write_character(',');
        this->value(element, skipRow);
      }
      out_->write_character(']');
    } else {
      scalars_.dump(value, false, false, 0);
    }
  }

  // The object's members in UTF-16 order of their keys, each handed to
  // writeMember(name, value), which writes it with key() and value() or
  // leaves it out.
  template <typename WriteMember>
  void members(const Json& object, WriteMember&& writeMember) {
    const auto& entries = static_cast<const ObjectBase&>(object.get_ref<const Json::object_t&>());
    // Positions of every open object's members, outermost first; inner
    // objects add theirs behind and take them away again.
    const std::size_t from = order_.size();
    order_.resize(from + entries.size());
    std::iota(order_.begin() + static_cast<std::ptrdiff_t>(from), order_.end(), std::size_t{0});
    std::sort(order_.begin() + static_cast<std::ptrdiff_t>(from), order_.end(),
              [&](std::size_t x, std::size_t y) { return utf16Less(entries[x].first, entries[y].first); });
    out_->write_character('{');
    const bool outerFirst = std::exchange(firstMember_, true);
    for (std::size_t i = from; i < from + entries.size(); ++i) {
      const auto& [name, member] = entries[order_[i]];
      writeMember(name, member);
    }
    firstMember_ = outerFirst;
    out_->write_character('}');
    order_.resize(from);
  }

  // A member's name and colon, after a comma when it is not the first one.
  void key(const std::string& name) {
    if (!std::exchange(firstMember_, false)) out_->write_character(',');
    text(name);
    out_->write_character(':');
  }

  // A text as a JSON string. Names of printable ASCII without quotes or
  // backslashes, the usual case, need no escaping.
  void text(const std::string& content) {
    const bool plain = std::all_of(content.begin(), content.end(),
                                   [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; });
    if (!plain) {
      scalars_.dump(Json(content), false, false, 0);
      return;
    }
    out_->write_character('"');
    out_->write_characters(content.data(), content.size());
    out_->write_character('"');
  }

 private:
  Output* out_;
  nlohmann::detail::serializer<Json> scalars_;
  std::vector<std::size_t> order_;
  bool firstMember_ = true;  // of the innermost open object
};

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
  return hexOf(digest, length);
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

// The fingerprint's texts of tables' rows: each row in canonical form
// without ids, references as server ids, photo files without their folders.
class RowTexts {
 public:
  RowTexts(const ServerIdIndex& index, const Json* syncRow)
      : out_(std::make_shared<StringOutput>()), writer_(out_), index_(index), syncRow_(syncRow) {}

  // The texts of the table's rows, in UTF-16 order.
  std::vector<std::string> of(const Json& rows, const std::string& table) {
    const bool photos = table == "job_photos";
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const Json& row : rows) {
      out_->text.clear();
      if (row.is_object()) {
        writeRow(row, photos);
      } else {
        writer_.value(row);
      }
      texts.push_back(out_->text);
    }
    sortUtf16(texts);
    return texts;
  }

 private:
  void writeRow(const Json& row, bool photos) {
    const bool skip = &row == syncRow_;
    writer_.members(row, [&](const std::string& column, const Json& value) {
      if (skip && isSyncColumn(column)) return;
      if (value.is_number_integer() && (column == "id" || endsWith(column, "_id"))) {
        if (column == "id") return;
        const std::optional<long long> id = integerOf(value);
        if (const std::optional<std::string> serverId = id ? resolve(index_, column, *id) : std::nullopt) {
          writer_.key(column);
          writer_.text(*serverId);
        }
        return;
      }
      writer_.key(column);
      if (photos && column == "filepath" && value.is_string()) {
        writer_.text(lastPathSegment(value.get<std::string>()));
      } else {
        writer_.value(value);
      }
    });
  }

  std::shared_ptr<StringOutput> out_;
  CanonicalWriter writer_;
  const ServerIdIndex& index_;
  const Json* syncRow_;
};

// Appends a row text as a JSON string, exactly as dumpJson would write it: a
// row text is canonical text (valid UTF-8, every control character already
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

// A table's row texts as a JSON list.
void appendTable(std::string& out, const std::vector<std::string>& texts) {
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
  const auto out = std::make_shared<StringOutput>();
  CanonicalWriter writer(out);
  if (!document.is_object()) {
    writer.value(document);
    return std::move(out->text);
  }
  const Json* syncRow = syncRowOf(document);
  const ServerIdIndex index = serverIdIndex(document, syncRow);
  RowTexts rowTexts(index, syncRow);
  writer.members(document, [&](const std::string& groupName, const Json& group) {
    writer.key(groupName);
    if (!group.is_object()) {
      writer.value(group);
      return;
    }
    writer.members(group, [&](const std::string& table, const Json& rows) {
      writer.key(table);
      if (rows.is_array()) {
        appendTable(out->text, rowTexts.of(rows, table));
      } else {
        writer.value(rows);
      }
    });
  });
  return std::move(out->text);
}

}  // namespace

std::string JobContentHash::canonicalJson(const Json& document) {
  const auto out = std::make_shared<StringOutput>();
  CanonicalWriter(out).value(document, syncRowOf(document));
  return std::move(out->text);
}

QString JobContentHash::compute(const Json& document) {
  const auto out = std::make_shared<DigestOutput>();
  CanonicalWriter(out).value(document, syncRowOf(document));
  return out->hex();
}

QString JobContentHash::fingerprint(const Json& document) { return sha256Hex(fingerprintJson(document)); }

Json JobContentHash::documentOf(const BundleJobJson& job) {
  Json document = Json::object();
  document["core"] = bundleTablesToJson(job.core);
  document["module"] = bundleTablesToJson(job.module);
  return document;
}

}  // namespace tw
