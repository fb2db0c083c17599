#pragma once
// The program's one JSON type: members keep the order they were written in,
// integers stay apart from reals, and reals are always written with a fraction
// or an exponent ("2.0", "5e-07").

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tw {

using Json = nlohmann::ordered_json;

// Parses text as JSON. Returns none for malformed text instead of throwing.
// Integers that do not fit 64 bits come back as reals (never wrapped).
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
