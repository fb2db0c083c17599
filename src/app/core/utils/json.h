#pragma once
// The program's one JSON type: members keep the order they were written in,
// integers stay apart from reals, and reals are always written with a fraction
// or an exponent ("2.0", "5e-07").

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tw {

using Json = nlohmann::ordered_json;

// Bounds for JSON that comes from outside the program. Parsing stops at the
// first bound crossed, before the memory or stack it would cost is spent.
struct JsonLimits {
  static constexpr int kDefaultMaxDepth = 64;
  // Values a sane document of a few megabytes holds, with ample room.
  static constexpr std::size_t kDefaultMaxValues = 1'000'000;

  int maxDepth = kDefaultMaxDepth;            // nesting of arrays and objects
  std::size_t maxValues = kDefaultMaxValues;  // values of every kind, arrays and objects included
  std::size_t maxTextBytes = std::numeric_limits<std::size_t>::max();  // bytes of strings and names kept
  // An integer beyond 64 bits is a fault instead of becoming a real.
  bool integersMustFit = false;
  // When set, members of the top-level object whose name it refuses are
  // skipped while parsing and never built.
  std::function<bool(std::string_view name)> keepTopLevelMember;
};

enum class JsonFault { syntax, tooDeep, tooManyValues, tooMuchText, numberOutOfRange };

class JsonParseError : public std::runtime_error {
 public:
  JsonParseError(JsonFault fault, const std::string& description) : std::runtime_error(description), fault_(fault) {}
  JsonFault fault() const { return fault_; }

 private:
  JsonFault fault_;
};

// Parses text within the limits; JsonParseError for malformed text or a
// crossed bound. Objects are built without copying their members.
Json parseJson(std::string_view text, const JsonLimits& limits = {});
// The same, reading the stream to its end.
Json parseJson(std::istream& in, const JsonLimits& limits = {});

// Parses text as JSON within the default limits. Returns none for malformed
// or overlong text instead of throwing. Integers that do not fit 64 bits come
// back as reals (never wrapped).
std::optional<Json> tryParseJson(std::string_view text);

// Compact text with member order kept; invalid UTF-8 in strings is replaced
// by U+FFFD rather than throwing.
std::string dumpJson(const Json& value);

// Two-space indented text, the form written into bundles and debug output.
std::string dumpJsonPretty(const Json& value);

// Typed member reads that never throw: none when the member is missing or has
// another type. `jsonInt` accepts integers only, `jsonNumber` integers and reals.
std::optional<std::string> jsonString(const Json& object, std::string_view key);
std::optional<long long> jsonInt(const Json& object, std::string_view key);
std::optional<double> jsonNumber(const Json& object, std::string_view key);
std::optional<bool> jsonBool(const Json& object, std::string_view key);

}  // namespace tw
