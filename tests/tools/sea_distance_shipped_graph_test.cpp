// Routing on the route graph shipped with the program. Runs when the graph
// file is in the source tree ($TIDEWICK_SOURCE_DIR, set by ctest).

#include "modules/tools/engine/sea_distance_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tw::sea_distance;

namespace {

// Builds the shipped route graph into a new engine before each test and checks the routes that
// come out between real ports. SetUp skips when the variable or the file is missing but fails on
// bad JSON or a throwing build, so a test body only runs with a graph in place. The first two
// tests compare a route with its alternative, and the last one holds three distances against
// published tables.
const char* kGraphPath = "assets/tools/sea_distance/searoute.json";

// Port positions at the harbour entrances (decimal degrees).
const SeaPort kRotterdam{"NLRTM", "Rotterdam", 51.95, 4.10};
const SeaPort kSingapore{"SGSIN", "Singapore", 1.26, 103.83};
const SeaPort kShanghai{"CNSHA", "Shanghai", 31.35, 121.65};
const SeaPort kNewYork{"USNYC", "New York", 40.68, -74.04};
const SeaPort kHongKong{"HKHKG", "Hong Kong", 22.30, 114.17};
const SeaPort kYokohama{"JPYOK", "Yokohama", 35.44, 139.65};
const SeaPort kSanFrancisco{"USSFO", "San Francisco", 37.80, -122.42};

class ShippedGraph : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("TIDEWICK_SOURCE_DIR");
    if (!source || !*source) GTEST_SKIP() << "TIDEWICK_SOURCE_DIR is not set; the shipped route graph cannot be found";
    // The skips and assertions return from SetUp at once, and googletest then leaves the test body
    // out, so no test can query an engine without a graph.
    const std::filesystem::path path = std::filesystem::path(source) / kGraphPath;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "shipped route graph not present yet: " << path;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto json = tw::tryParseJson(text.str());
    ASSERT_TRUE(json) << path << " is not valid JSON";
    ASSERT_NO_THROW(engine.buildGraph(*json));
  }

  SeaDistanceEngine engine;
};

bool has(const std::vector<std::string>& list, const char* value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

TEST_F(ShippedGraph, RotterdamSingaporeViaSuezWithTheCapeAlternative) {
  const auto options = engine.routeOptions(kRotterdam, kSingapore);
  // Fatal, because options[1] is indexed further down.
  ASSERT_GE(options.size(), 2u);
  EXPECT_EQ(options[0].error, std::nullopt);
  EXPECT_EQ(options[0].label, "via Suez");
  EXPECT_EQ(options[0].majorCanals, std::vector<std::string>{"suez"});

  // Routing again with Suez closed gives an independent reference: the second option must have
  // exactly this length, so its label is tied to a real route round the Cape.
  const RouteResult cape = engine.route(kRotterdam, kSingapore, {.disabledCanals = {"suez"}});
  ASSERT_EQ(cape.error, std::nullopt);
  EXPECT_TRUE(has(cape.canalTags, "south_africa"));
  EXPECT_FALSE(has(cape.canalTags, "suez"));
  EXPECT_EQ(options[1].label, "via Cape of Good Hope");
  EXPECT_EQ(options[1].totalNm, cape.totalNm);
  EXPECT_GT(options[1].totalNm, options[0].totalNm + 2000);
}

TEST_F(ShippedGraph, ShanghaiNewYorkViaPanamaWithAnAlternative) {
  const auto options = engine.routeOptions(kShanghai, kNewYork);
  ASSERT_GE(options.size(), 2u);
  EXPECT_EQ(options[0].label, "via Panama");
  EXPECT_TRUE(has(options[0].majorCanals, "panama"));
  // Only the last option has to avoid Panama; with three or more options, those in between are not
  // looked at here.
  const RouteOption& alternative = options.back();
  EXPECT_EQ(alternative.error, std::nullopt);
  EXPECT_FALSE(has(alternative.majorCanals, "panama"));
  EXPECT_GT(alternative.totalNm, options[0].totalNm);
}

// Published port-to-port distances (nautical miles) from the standard
// distance tables: Rotterdam-Singapore via Suez 8,288; Singapore-Hong Kong
// 1,460; Yokohama-San Francisco 4,536 (across the 180th meridian).
TEST_F(ShippedGraph, DistancesWithinFivePercentOfPublishedFigures) {
  struct Pair {
    SeaPort from;
    SeaPort to;
    double published;
  };
  const Pair pairs[] = {
      {kRotterdam, kSingapore, 8288},
      {kSingapore, kHongKong, 1460},
      {kYokohama, kSanFrancisco, 4536},
  };
  for (const Pair& p : pairs) {
    const RouteResult r = engine.route(p.from, p.to);
    ASSERT_EQ(r.error, std::nullopt) << p.from.name << " - " << p.to.name;
    // The tolerance scales with the distance: 414.4 miles either side of 8,288, but only 73 either
    // side of 1,460.
    EXPECT_NEAR(static_cast<double>(r.totalNm), p.published, p.published * 0.05) << p.from.name << " - " << p.to.name;
    // The same distance the other way round.
    EXPECT_NEAR(static_cast<double>(engine.route(p.to, p.from).totalNm), static_cast<double>(r.totalNm), 1.0);
  }
}
