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
