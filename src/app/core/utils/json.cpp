#include "core/utils/json.h"

#include <cmath>
#include <istream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Builds the value of a SAX parse within JsonLimits. Members of an object are
// gathered with movable names and placed once the object ends, so no member
// is ever copied (the ordered object type copies its members when it grows)
// and a repeated name costs no quadratic search.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(const JsonLimits& limits) : limits_(limits) {}

  Json take() { return std::move(result_); }

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (limits_.integersMustFit &&
        value > static_cast<Json::number_unsigned_t>(std::numeric_limits<Json::number_integer_t>::max())) {
      outOfRange(std::to_string(value));
    }
    return put(Json(value));
  }
  bool number_float(Json::number_float_t value, const std::string& text) {
    if (!std::isfinite(value)) outOfRange(text);
    if (limits_.integersMustFit && text.find_first_of(".eE") == std::string::npos) outOfRange(text);
    return put(Json(value));
  }
  bool string(std::string& value) {
    if (!discarding()) spendText(value.size());
    return put(Json(std::move(value)));
  }
  bool binary(Json::binary_t&) { return put(Json(nullptr)); }

  bool start_object(std::size_t) { return open(true); }
  bool key(std::string& name) {
    Frame& frame = frames_.back();
    frame.skipMember = frames_.size() == 1 && limits_.keepTopLevelMember && !limits_.keepTopLevelMember(name);
    if (!frame.discard && !frame.skipMember) spendText(name.size());
    frame.pendingName = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(false); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // 406 is a number too large for a double ("1e400").
    if (error.id == 406) throw JsonParseError(JsonFault::numberOutOfRange, error.what());
    throw JsonParseError(JsonFault::syntax, error.what());
  }

 private:
  struct Frame {
    bool isObject = false;
    bool discard = false;     // the value being built is thrown away
    bool skipMember = false;  // the current member of the top-level object is skipped
    Json array;
    std::vector<std::pair<std::string, Json>> members;
    std::string pendingName;
  };

  bool discarding() const {
    if (frames_.empty()) return false;
    const Frame& top = frames_.back();
    return top.discard || (top.isObject && top.skipMember);
  }

  void count() {
    if (++values_ > limits_.maxValues) {
      throw JsonParseError(JsonFault::tooManyValues, "more than " + std::to_string(limits_.maxValues) + " values");
    }
  }

  void spendText(std::size_t bytes) {
    textBytes_ += bytes;
    if (textBytes_ > limits_.maxTextBytes) {
      throw JsonParseError(JsonFault::tooMuchText,
                           "more than " + std::to_string(limits_.maxTextBytes) + " bytes of text");
    }
  }

  [[noreturn]] void outOfRange(const std::string& text) {
    throw JsonParseError(JsonFault::numberOutOfRange, "the number " + text.substr(0, 40) + " is out of range");
  }

  bool put(Json value) {
    count();
    deliver(std::move(value));
    return true;
  }

  void deliver(Json value) {
    if (frames_.empty()) {
      result_ = std::move(value);
      return;
    }
    if (discarding()) return;
    Frame& top = frames_.back();
    if (top.isObject) {
      top.members.emplace_back(std::move(top.pendingName), std::move(value));
    } else {
      top.array.push_back(std::move(value));
    }
  }

  bool open(bool isObject) {
    count();
    if (frames_.size() >= static_cast<std::size_t>(limits_.maxDepth)) {
      throw JsonParseError(JsonFault::tooDeep, "nesting deeper than " + std::to_string(limits_.maxDepth) + " levels");
    }
    Frame frame;
    frame.isObject = isObject;
    frame.discard = discarding();
    if (!isObject) frame.array = Json::array();
    frames_.push_back(std::move(frame));
    return true;
  }

  bool close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (frame.discard) return true;
    Json value;
    if (frame.isObject) {
      value = objectOf(std::move(frame.members));
    } else {
      value = std::move(frame.array);
    }
    deliver(std::move(value));
    return true;
  }

  // The object of these members in their order; a repeated name keeps its
  // first place and its last value.
  static Json objectOf(std::vector<std::pair<std::string, Json>> members) {
    Json object = Json::object();
    auto& map = object.get_ref<Json::object_t&>();
    map.reserve(members.size());
    std::unordered_map<std::string_view, std::size_t> placed;
    for (auto& [name, value] : members) {
      const auto found = placed.find(name);
      if (found != placed.end()) {
        (map.begin() + static_cast<std::ptrdiff_t>(found->second))->second = std::move(value);
        continue;
      }
      map.emplace_back(std::move(name), std::move(value));
      placed.emplace(map.back().first, map.size() - 1);
    }
    return object;
  }

  const JsonLimits& limits_;
  std::vector<Frame> frames_;
  Json result_;
  std::size_t values_ = 0;
  std::size_t textBytes_ = 0;
};

}  // namespace

Json parseJson(std::string_view text, const JsonLimits& limits) {
  BoundedBuilder builder(limits);
  Json::sax_parse(text.begin(), text.end(), &builder);
  return builder.take();
}

Json parseJson(std::istream& in, const JsonLimits& limits) {
  BoundedBuilder builder(limits);
  Json::sax_parse(in, &builder);
  return builder.take();
}

std::optional<Json> tryParseJson(std::string_view text) {
  try {
    return parseJson(text);
  } catch (const JsonParseError&) {
    return std::nullopt;
  }
}

std::string dumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string dumpJsonPretty(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

namespace {
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}
}  // namespace

std::optional<std::string> jsonString(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<long long> jsonInt(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned()) {
      auto u = v->get<unsigned long long>();
      if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
      return static_cast<long long>(u);
    }
    return v->get<long long>();
  }
  return std::nullopt;
}

std::optional<double> jsonNumber(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<bool> jsonBool(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

}  // namespace tw
