#include "core/utils/json.h"

#include <gtest/gtest.h>

using namespace tw;

TEST(Json, KeepsMemberOrderAndNumberKinds) {
  Json j;
  j["zeta"] = 1;
  j["alpha"] = 2.0;
  j["mid"] = 5e-7;
  j["big"] = 1e21;
  j["neg"] = -3;
  EXPECT_EQ(dumpJson(j), R"({"zeta":1,"alpha":2.0,"mid":5e-07,"big":1e+21,"neg":-3})");
}

TEST(Json, ParsesIntegersApartFromReals) {
  const auto j = tryParseJson(R"({"i": 7, "r": 7.0, "e": 1e2, "huge": 123456789012345678901234567890, "s": "x"})");
  ASSERT_TRUE(j);
  EXPECT_TRUE((*j)["i"].is_number_integer());
  EXPECT_TRUE((*j)["r"].is_number_float());
  EXPECT_TRUE((*j)["e"].is_number_float());
  EXPECT_TRUE((*j)["huge"].is_number_float());  // never wrapped into an integer
  EXPECT_EQ(jsonInt(*j, "i"), 7);
  EXPECT_EQ(jsonInt(*j, "r"), std::nullopt);
  EXPECT_EQ(jsonInt(*j, "huge"), std::nullopt);
  EXPECT_EQ(jsonNumber(*j, "i"), 7.0);
  EXPECT_EQ(jsonString(*j, "s"), "x");
  EXPECT_EQ(jsonString(*j, "i"), std::nullopt);
  EXPECT_EQ(jsonBool(*j, "missing"), std::nullopt);
  const auto u = tryParseJson("18446744073709551615");
  ASSERT_TRUE(u);
  EXPECT_EQ(jsonInt(Json{{"u", *u}}, "u"), std::nullopt);
}

TEST(Json, MalformedTextGivesNone) {
  EXPECT_FALSE(tryParseJson("not json"));
  EXPECT_FALSE(tryParseJson("{\"a\":"));
  EXPECT_FALSE(tryParseJson(""));
  EXPECT_TRUE(tryParseJson("[]"));
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
  Json j = std::string(
      "a\xff"
      "b");
  EXPECT_EQ(dumpJson(j),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

namespace {

std::string nested(int depth, char open, char close) { return std::string(depth, open) + std::string(depth, close); }

std::optional<JsonFault> faultOf(std::string_view text, const JsonLimits& limits = {}) {
  try {
    parseJson(text, limits);
    return std::nullopt;
  } catch (const JsonParseError& e) {
    return e.fault();
  }
}

}  // namespace

TEST(Json, OutsideTextIsBoundedBeforeItCostsStackOrMemory) {
  JsonLimits small;
  small.maxValues = 5;
  small.maxTextBytes = 8;
  JsonLimits strictIntegers;
  strictIntegers.integersMustFit = true;
  const std::string objects = [] {
    std::string text;
    for (int i = 0; i < 65; ++i) text += "{\"a\":";
    return text + "1" + std::string(65, '}');
  }();
  struct Case {
    const char* name;
    std::string text;
    JsonLimits limits;
    std::optional<JsonFault> fault;
  };
  const std::vector<Case> cases = {
      {"64 levels of arrays", nested(64, '[', ']'), {}, std::nullopt},
      {"65 levels of arrays", nested(65, '[', ']'), {}, JsonFault::tooDeep},
      {"90,000 levels of arrays", nested(90'000, '[', ']'), {}, JsonFault::tooDeep},
      {"65 levels of objects", objects, {}, JsonFault::tooDeep},
      {"five values", "[1,2,[3]]", small, std::nullopt},
      {"six values", "[1,2,[3],4,5]", small, JsonFault::tooManyValues},
      {"eight bytes of text", R"({"abcd":"efgh"})", small, std::nullopt},
      {"nine bytes of text", R"({"abcd":"efghi"})", small, JsonFault::tooMuchText},
      {"a real beyond a double", "[1e400]", {}, JsonFault::numberOutOfRange},
      {"an integer beyond 64 bits as a real", "[1180591620717411303424]", {}, std::nullopt},
      {"an integer beyond 64 bits refused", "[1180591620717411303424]", strictIntegers, JsonFault::numberOutOfRange},
      {"an unsigned beyond signed 64 bits refused", "[9223372036854775808]", strictIntegers,
       JsonFault::numberOutOfRange},
      {"the largest signed integer", "[9223372036854775807]", strictIntegers, std::nullopt},
      {"a syntax error", "[1,]", {}, JsonFault::syntax},
      {"trailing text", "[1] x", {}, JsonFault::syntax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(faultOf(c.text, c.limits), c.fault);
  }
  EXPECT_FALSE(tryParseJson(nested(90'000, '[', ']')));
  EXPECT_FALSE(tryParseJson("{\"n\": 1e400}"));
}

TEST(Json, ObjectsKeepOrderAndDropRefusedTopLevelMembersWhileParsing) {
  JsonLimits limits;
  limits.maxValues = 10;
  limits.keepTopLevelMember = [](std::string_view name) { return name == "core" || name == "module"; };
  // The dropped member holds more values than the bound allows to be kept,
  // but its values still count: parsing stays bounded.
  const Json value = parseJson(R"({"junk": {"a": [1, 2]}, "module": {"z": 1, "a": 2, "z": 3}, "core": []})", limits);
  EXPECT_EQ(dumpJson(value), R"({"module":{"z":3,"a":2},"core":[]})");
  limits.maxValues = 9;
  EXPECT_EQ(faultOf(R"({"junk": {"a": [1, 2]}, "module": {"z": 1, "a": 2, "z": 3}, "core": []})", limits),
            JsonFault::tooManyValues);

  // A wide object is built without quadratic work or copies of its members.
  std::string wide = "{";
  for (int i = 0; i < 200'000; ++i) wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":[" + std::to_string(i) + "]";
  wide += "}";
  const Json parsed = parseJson(wide);
  ASSERT_EQ(parsed.size(), 200'000u);
  EXPECT_EQ(parsed.back(), Json::array({199'999}));
}
