#include "modules/tools/engine/sea_distance_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace tw::sea_distance;
using tw::Json;

namespace {

Json parsed(const std::string& text) {
  auto json = tw::tryParseJson(text);
  if (!json) throw std::invalid_argument("fixture is not JSON: " + text);
  return *json;
}

// A graph file from compact node and edge lists: "id:lat:lon[:type[:name]]"
// and "a-b[:tag]".
std::string graphText(const std::vector<std::string>& nodes, const std::vector<std::string>& edges) {
  Json file = {{"nodes", Json::array()}, {"edges", Json::array()}};
  for (const std::string& spec : nodes) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = spec.find(':', start)) != std::string::npos; start = colon + 1) {
      parts.push_back(spec.substr(start, colon - start));
    }
    parts.push_back(spec.substr(start));
    Json node = {{"id", parts[0]}, {"lat", std::stod(parts[1])}, {"lon", std::stod(parts[2])}};
    node["type"] = parts.size() > 3 ? parts[3] : "waypoint";
    if (parts.size() > 4) node["name"] = parts[4];
    file["nodes"].push_back(node);
  }
  for (const std::string& spec : edges) {
    const auto dash = spec.find('-');
    const auto colon = spec.find(':');
    Json edge = {{"a", spec.substr(0, dash)}, {"b", spec.substr(dash + 1, colon - dash - 1)}};
    if (colon != std::string::npos) edge["canal"] = spec.substr(colon + 1);
    file["edges"].push_back(edge);
  }
  return tw::dumpJson(file);
}

SeaDistanceEngine engineFor(const std::vector<std::string>& nodes, const std::vector<std::string>& edges) {
  SeaDistanceEngine engine;
  engine.buildGraph(parsed(graphText(nodes, edges)));
  return engine;
}

SeaPort portAt(double lat, double lon, std::string code = "XXX", std::string name = "Port") {
  return SeaPort{std::move(code), std::move(name), lat, lon};
}

const double kNmPerDegree = SeaDistanceEngine::kEarthRadiusNm * std::numbers::pi / 180;

}  // namespace

TEST(SeaDistanceEngine, HaversineOnTheEarthOf3440NauticalMiles) {
  EXPECT_NEAR(SeaDistanceEngine::haversineNM(0, 0, 0, 1), kNmPerDegree, 1e-9);
  EXPECT_NEAR(SeaDistanceEngine::haversineNM(10, 20, 11, 20), kNmPerDegree, 1e-9);
  EXPECT_NEAR(SeaDistanceEngine::haversineNM(0, 0, 0, 90), 3440.065 * std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(SeaDistanceEngine::haversineNM(0, 0, 90, 0), 3440.065 * std::numbers::pi / 2, 1e-9);
  // Across the antimeridian the short way.
  EXPECT_NEAR(SeaDistanceEngine::haversineNM(0, 179.5, 0, -179.5), kNmPerDegree, 1e-9);
}

TEST(SeaDistanceEngine, BuildGraphReadsNodesAndEdges) {
  SeaDistanceEngine engine;
  const auto graph = engine.buildGraph(parsed(R"({
    "type": "ignored",
    "nodes": [
      {"id": "A", "lat": 0, "lon": 0, "type": "waypoint"},
      {"id": "B", "lat": 0.5, "lon": 1.25, "name": null, "type": "canal"},
      {"id": "C", "lat": 1, "lon": 1, "name": "Cape X", "type": "cape"},
      {"id": "A", "lat": 10, "lon": 10, "name": "Again", "type": "port"}
    ],
    "edges": [
      {"a": "A", "b": "B"},
      {"a": "B", "b": "C", "canal": null},
      {"a": "C", "b": "B", "canal": "kiel"}
    ]})"));
  ASSERT_TRUE(graph);
  EXPECT_EQ(engine.graph(), graph);
  ASSERT_EQ(graph->nodes().size(), 3u);
  // A repeated id keeps the node read last, and edges measure from it.
  EXPECT_EQ(graph->nodes().at("A"), (RouteNode{"A", "Again", 10, 10, "port"}));
  EXPECT_EQ(graph->nodes().at("B"), (RouteNode{"B", "", 0.5, 1.25, "canal"}));
  ASSERT_EQ(graph->edges().size(), 3u);
  EXPECT_EQ(graph->edges()[0].nm, SeaDistanceEngine::haversineNM(10, 10, 0.5, 1.25));
  EXPECT_EQ(graph->edges()[1].canal, std::nullopt);
  EXPECT_EQ(graph->edges()[2].a, "C");
  EXPECT_EQ(graph->edges()[2].canal, "kiel");
  EXPECT_EQ(graph->edges()[2].nm, SeaDistanceEngine::haversineNM(1, 1, 0.5, 1.25));

  // Snapping scans every node entry in file order, the repeated one included:
  // a port at the first position of "A" still snaps to "A".
  const RouteResult r = engine.route(portAt(0.01, 0.01), portAt(1, 1));
  EXPECT_EQ(r.nodePath.front(), "A");
  EXPECT_EQ(r.nodePath.back(), "C");
}

TEST(SeaDistanceEngine, MalformedGraphFilesFailAndKeepThePreviousGraph) {
  SeaDistanceEngine engine;
  const auto good = engine.buildGraph(parsed(graphText({"A:0:0", "B:0:1"}, {"A-B"})));
  const std::string shape = "buildGraph: searoute must have nodes[] and edges[]";
  const std::string node = R"({"id": "A", "lat": 0, "lon": 0, "type": "waypoint"})";
  struct Case {
    std::string file;
    std::string message;  // empty: a JSON type error
    std::string field;
  };
  const std::vector<Case> cases = {
      {"{}", shape, "searoute"},
      {"[]", shape, "searoute"},
      {R"({"nodes": []})", shape, "searoute"},
      {R"({"nodes": [], "edges": {}})", shape, "searoute"},
      {R"({"nodes": null, "edges": []})", shape, "searoute"},
      {R"({"nodes": [)" + node + R"(], "edges": [{"a": "A", "b": "Z"}]})",
       "buildGraph: edge references unknown node A/Z", "edges"},
      {R"({"nodes": [)" + node + R"(], "edges": [{"a": "A"}]})", "buildGraph: edge references unknown node A/null",
       "edges"},
      {R"({"nodes": [)" + node + R"(], "edges": [{"a": 5, "b": "A"}]})", "buildGraph: edge references unknown node 5/A",
       "edges"},
      {R"({"nodes": [7], "edges": []})", "", ""},
      {R"({"nodes": [{"lat": 0, "lon": 0, "type": "waypoint"}], "edges": []})", "", ""},
      {R"({"nodes": [{"id": 3, "lat": 0, "lon": 0, "type": "waypoint"}], "edges": []})", "", ""},
      {R"({"nodes": [{"id": "A", "lat": "0", "lon": 0, "type": "waypoint"}], "edges": []})", "", ""},
      {R"({"nodes": [{"id": "A", "lat": true, "lon": 0, "type": "waypoint"}], "edges": []})", "", ""},
      {R"({"nodes": [{"id": "A", "lat": 0, "type": "waypoint"}], "edges": []})", "", ""},
      {R"({"nodes": [{"id": "A", "lat": 0, "lon": 0, "name": 1, "type": "waypoint"}], "edges": []})", "", ""},
      {R"({"nodes": [{"id": "A", "lat": 0, "lon": 0}], "edges": []})", "", ""},
      {R"({"nodes": [)" + node + R"(], "edges": ["A-A"]})", "", ""},
      {R"({"nodes": [)" + node + R"(], "edges": [{"a": "A", "b": "A", "canal": 2}]})", "", ""},
  };
  for (const Case& c : cases) {
    if (c.message.empty()) {
      EXPECT_THROW(engine.buildGraph(parsed(c.file)), Json::type_error) << c.file;
    } else {
      try {
        engine.buildGraph(parsed(c.file));
        ADD_FAILURE() << "no error for " << c.file;
      } catch (const SeaEngineError& e) {
        EXPECT_EQ(e.message(), c.message) << c.file;
        EXPECT_EQ(e.field(), c.field) << c.file;
        EXPECT_EQ(std::string(e.what()), "SeaEngineError: " + c.message + " (" + c.field + ")");
      }
    }
    EXPECT_EQ(engine.graph(), good) << c.file;
    const RouteResult r = engine.route(portAt(0, 0), portAt(0, 1));
    EXPECT_EQ(r.nodePath, (std::vector<std::string>{"A", "B"})) << c.file;
  }
}

TEST(SeaDistanceEngine, NoGraphEmptyGraphAndSameNode) {
  SeaDistanceEngine engine;
  const RouteResult none = engine.route(portAt(0, 0), portAt(1, 1));
  EXPECT_EQ(none.error, "no_graph");
  EXPECT_EQ(none.totalNm, 0);
  EXPECT_TRUE(none.nodePath.empty() && none.legs.empty() && none.nodes.empty() && none.canalTags.empty());
  const auto noneOptions = engine.routeOptions(portAt(0, 0), portAt(1, 1));
  ASSERT_EQ(noneOptions.size(), 1u);
  EXPECT_EQ(noneOptions[0].label, "No route");
  EXPECT_EQ(noneOptions[0].error, "no_graph");
  EXPECT_TRUE(noneOptions[0].nodes.empty());

  // An empty graph builds; both ports snap to the empty id: 0 NM, no error.
  engine.buildGraph(parsed(R"({"nodes": [], "edges": []})"));
  const RouteResult empty = engine.route(portAt(0, 0, "AAA", "From"), portAt(1, 1, "", "To"));
  EXPECT_EQ(empty.error, std::nullopt);
  EXPECT_EQ(empty.nodePath, std::vector<std::string>{""});
  ASSERT_EQ(empty.nodes.size(), 2u);
  EXPECT_EQ(empty.nodes[0], (RouteNode{"AAA", "From", 0, 0, "port"}));
  EXPECT_EQ(empty.nodes[1], (RouteNode{"__port__", "To", 1, 1, "port"}));

  // Two ports on the same node of a real graph.
  engine = engineFor({"A:0:0", "B:0:5"}, {"A-B:suez"});
  const RouteResult same = engine.route(portAt(0.1, 0.1, "P1"), portAt(-0.1, 0.2, "P2"));
  EXPECT_EQ(same.totalNm, 0);
  EXPECT_EQ(same.nodePath, std::vector<std::string>{"A"});
  EXPECT_TRUE(same.legs.empty() && same.majorCanals.empty() && same.canalTags.empty());
  ASSERT_EQ(same.nodes.size(), 2u);
  EXPECT_EQ(same.nodes[0].id, "P1");
  EXPECT_EQ(same.nodes[1].id, "P2");
  const auto options = engine.routeOptions(portAt(0.1, 0.1), portAt(-0.1, 0.2));
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].label, "Direct");
  EXPECT_EQ(options[0].totalNm, 0);
  EXPECT_EQ(options[0].error, std::nullopt);

  // Disconnected nodes.
  engine = engineFor({"A:0:0", "B:0:5", "C:0:6"}, {"B-C"});
  EXPECT_EQ(engine.route(portAt(0, 0), portAt(0, 6)).error, "no_route");
  const auto lost = engine.routeOptions(portAt(0, 0), portAt(0, 6));
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].label, "No route");
  EXPECT_EQ(lost[0].error, "no_route");
}

TEST(SeaDistanceEngine, SnapsToTheNearestNodeInPlainDegrees) {
  // Port at (0, 0), exactly one square degree from L and R: the first listed wins.
  const auto startOf = [](const std::vector<std::string>& nodes, SeaPort from) {
    SeaDistanceEngine engine = engineFor(nodes, {"L-R", "L-G", "R-G"});
    return engine.route(from, portAt(10, 10)).nodePath.front();
  };
  EXPECT_EQ(startOf({"L:0:-1", "R:0:1", "G:10:10"}, portAt(0, 0)), "L");
  EXPECT_EQ(startOf({"R:0:1", "L:0:-1", "G:10:10"}, portAt(0, 0)), "R");
  EXPECT_EQ(startOf({"L:0:-1", "R:0:1", "G:10:10"}, portAt(0, 0.001)), "R");

  // No wrap at the antimeridian and no scaling of longitude by latitude.
  EXPECT_EQ(startOf({"L:0:-179.9", "R:0:170", "G:10:10"}, portAt(0, 179.9)), "R");
  // At 70 N three degrees of longitude are nearer than two of latitude on the
  // globe, but not in plain degrees.
  EXPECT_EQ(startOf({"L:70:3", "R:72:0", "G:10:10"}, portAt(70, 0)), "R");
}

TEST(SeaDistanceEngine, PathTagsLegsAndNodes) {
  SeaDistanceEngine engine = engineFor(
      {"S:0:0:port:Start", "K1:0:1:canal:Kiel (W)", "K2:0:2:canal:Kiel (E)", "X:0:3", "Y:0:4:cape:Some Cape", "G:0:5"},
      {"S-K1", "K1-K2:kiel", "K2-X:suez", "X-Y:kiel", "Y-G:panama"});
  const RouteResult r = engine.route(portAt(0, -0.2, "FROM", "From port"), portAt(0, 5.2, "TO", "To port"));
  ASSERT_EQ(r.error, std::nullopt);
  EXPECT_EQ(r.nodePath, (std::vector<std::string>{"S", "K1", "K2", "X", "Y", "G"}));
  EXPECT_EQ(r.canalTags, (std::vector<std::string>{"kiel", "suez", "panama"}));
  EXPECT_EQ(r.majorCanals, (std::vector<std::string>{"suez", "panama"}));
  EXPECT_EQ(r.totalNm, std::llround(5 * kNmPerDegree));
  ASSERT_EQ(r.legs.size(), 5u);
  EXPECT_EQ(r.legs[1].from, "K1");
  EXPECT_EQ(r.legs[1].to, "K2");
  EXPECT_EQ(r.legs[1].nm, 60);
  EXPECT_EQ(r.legs[1].canal, "kiel");
  EXPECT_EQ(r.legs[0].canal, std::nullopt);
  ASSERT_EQ(r.nodes.size(), 8u);
  EXPECT_EQ(r.nodes.front(), (RouteNode{"FROM", "From port", 0, -0.2, "port"}));
  EXPECT_EQ(r.nodes[2], (RouteNode{"K1", "Kiel (W)", 0, 1, "canal"}));
  EXPECT_EQ(r.nodes.back(), (RouteNode{"TO", "To port", 0, 5.2, "port"}));

  const auto coords = SeaDistanceEngine::routeCoordsFromNodes(r.nodes);
  std::vector<std::string> kinds;
  for (const RouteCoord& c : coords) kinds.push_back(c.kind);
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"port", "port", "canal", "canal", "waypoint", "cape", "waypoint", "port"}));
  EXPECT_EQ(coords[5], (RouteCoord{"Y", "Some Cape", 0, 4, "cape"}));
  EXPECT_EQ(SeaDistanceEngine::routeCoordsFromNodes({RouteNode{"n", "", 1, 2, "anchorage"}}),
            (std::vector<RouteCoord>{{"n", "", 1, 2, "waypoint"}}));
}

TEST(SeaDistanceEngine, ExcludedAndDisabledPassages) {
  // The short way from S to G is tagged; the long way round through M is open sea.
  const auto pathWith = [](const std::string& tag, std::vector<std::string> disabled) {
    SeaDistanceEngine engine = engineFor({"S:0:0", "G:0:2", "M:3:1"}, {"S-G:" + tag, "S-M", "M-G"});
    return engine.route(portAt(0, 0), portAt(0, 2), {.disabledCanals = std::move(disabled)}).nodePath;
  };
  const std::vector<std::string> direct{"S", "G"};
  const std::vector<std::string> around{"S", "M", "G"};
  EXPECT_EQ(pathWith("northwest", {}), around);
  EXPECT_EQ(pathWith("bering", {}), around);
  EXPECT_EQ(pathWith("suez", {}), direct);
  EXPECT_EQ(pathWith("suez", {"suez"}), around);
  EXPECT_EQ(pathWith("kiel", {"panama"}), direct);
  EXPECT_EQ(pathWith("kiel", {"kiel"}), around);

  // An untagged edge is used whatever is disabled.
  SeaDistanceEngine engine = engineFor({"S:0:0", "G:0:2"}, {"S-G"});
  const RouteResult r =
      engine.route(portAt(0, 0), portAt(0, 2),
                   {.disabledCanals = {"suez", "panama", "south_africa", "chili", "northwest", "bering", "kiel", ""}});
  EXPECT_EQ(r.nodePath, direct);
}

TEST(SeaDistanceEngine, ParallelEdgesGiveTheShortestLegFirstListedOnTies) {
  // Same two ends, so the same length: the edge listed first gives the leg.
  const auto tagsOf = [](std::vector<std::string> edges) {
    SeaDistanceEngine engine = engineFor({"S:0:0", "G:0:2"}, edges);
    const RouteResult r = engine.route(portAt(0, 0), portAt(0, 2));
    EXPECT_EQ(r.legs.size(), 1u);
    return r.canalTags;
  };
  EXPECT_TRUE(tagsOf({"S-G", "G-S:kiel"}).empty());
  EXPECT_EQ(tagsOf({"G-S:kiel", "S-G"}), std::vector<std::string>{"kiel"});

  // A graph whose parallel edges differ in length: the shorter one is the leg.
  SeaDistanceEngine engine = engineFor({"S:0:0", "G:0:2"}, {});
  const Graph graph({{"S", RouteNode{"S", "", 0, 0, "waypoint"}}, {"G", RouteNode{"G", "", 0, 2, "waypoint"}}},
                    {SeaEdge{"S", "G", "kiel", 10}, SeaEdge{"G", "S", std::nullopt, 7.4}});
  const RouteResult r = engine.route(portAt(0, 0), portAt(0, 2), {.graph = &graph});
  ASSERT_EQ(r.legs.size(), 1u);
  EXPECT_EQ(r.legs[0].nm, 7);
  EXPECT_EQ(r.legs[0].canal, std::nullopt);
  EXPECT_TRUE(r.canalTags.empty());
  EXPECT_EQ(r.totalNm, 7);
}

TEST(SeaDistanceEngine, EqualPathsKeepTheOneReachedFirst) {
  // A symmetric diamond: both ways are exactly as long; adjacency order decides.
  const std::vector<std::string> nodes{"S:0:0", "A:1:1", "B:-1:1", "G:0:2"};
  const auto pathOf = [&](std::vector<std::string> edges) {
    SeaDistanceEngine engine = engineFor(nodes, edges);
    return engine.route(portAt(0, 0), portAt(0, 2)).nodePath;
  };
  EXPECT_EQ(pathOf({"S-A", "S-B", "A-G", "B-G"}), (std::vector<std::string>{"S", "A", "G"}));
  EXPECT_EQ(pathOf({"S-B", "S-A", "B-G", "A-G"}), (std::vector<std::string>{"S", "B", "G"}));

  // A later path shorter by no more than 1e-9 NM does not take over.
  SeaDistanceEngine engine = engineFor(nodes, {});
  const auto viaWithShortcut = [&](double shortcut) {
    std::unordered_map<std::string, RouteNode> byId;
    for (const char* id : {"S", "A", "B", "G"}) byId[id] = RouteNode{id, "", 0, 0, "waypoint"};
    const Graph graph(byId, {SeaEdge{"S", "A", {}, 1.0}, SeaEdge{"S", "B", {}, 1.0}, SeaEdge{"A", "G", {}, 1.0},
                             SeaEdge{"B", "G", {}, 1.0 - shortcut}});
    return engine.route(portAt(0, 0), portAt(0, 2), {.graph = &graph}).nodePath.at(1);
  };
  EXPECT_EQ(viaWithShortcut(0), "A");
  EXPECT_EQ(viaWithShortcut(5e-10), "A");
  EXPECT_EQ(viaWithShortcut(1e-6), "B");

  // B and C are equally far and both lead to G. After A is settled the heap
  // holds D over the equal children B and C; the left one, B, settles first.
  std::unordered_map<std::string, RouteNode> byId;
  for (const char* id : {"S", "A", "B", "C", "D", "G"}) byId[id] = RouteNode{id, "", 0, 0, "waypoint"};
  const Graph fan(byId, {SeaEdge{"S", "A", {}, 1}, SeaEdge{"S", "B", {}, 2}, SeaEdge{"S", "C", {}, 2},
                         SeaEdge{"S", "D", {}, 3}, SeaEdge{"B", "G", {}, 1}, SeaEdge{"C", "G", {}, 1}});
  EXPECT_EQ(engine.route(portAt(0, 0), portAt(0, 2), {.graph = &fan}).nodePath,
            (std::vector<std::string>{"S", "B", "G"}));

  // Here the last entry moved to the top after A is popped (D) equals its
  // left child (B) and stays: D settles first although B was listed earlier.
  const Graph fan2(byId, {SeaEdge{"S", "A", {}, 1}, SeaEdge{"S", "B", {}, 2}, SeaEdge{"S", "C", {}, 3},
                          SeaEdge{"S", "D", {}, 2}, SeaEdge{"B", "G", {}, 1}, SeaEdge{"D", "G", {}, 1}});
  EXPECT_EQ(engine.route(portAt(0, 0), portAt(0, 2), {.graph = &fan2}).nodePath,
            (std::vector<std::string>{"S", "D", "G"}));
}

TEST(SeaDistanceEngine, NodesMissingFromAGivenGraphArePlainWaypoints) {
  SeaDistanceEngine engine = engineFor({"S:0:0", "G:0:2"}, {});
  const Graph bare({}, {SeaEdge{"S", "X", {}, 3}, SeaEdge{"X", "G", {}, 4}});
  const RouteResult r = engine.route(portAt(0, 0), portAt(0, 2), {.graph = &bare});
  EXPECT_EQ(r.nodePath, (std::vector<std::string>{"S", "X", "G"}));
  EXPECT_EQ(r.totalNm, 7);
  ASSERT_EQ(r.nodes.size(), 5u);
  EXPECT_EQ(r.nodes[2], (RouteNode{"X", "", 0, 0, "waypoint"}));
}

TEST(SeaDistanceEngine, AlternativesAvoidSuezThenPanama) {
  // S -suez- M -panama- G in a straight line; a detour round each canal.
  SeaDistanceEngine engine = engineFor({"S:0:0", "X1:0:1:canal:Suez (N)", "X2:0:2:canal:Suez (S)", "M:0:3", "Y1:0:4",
                                        "Y2:0:5", "G:0:6", "D1:5:1.5:cape:Good Hope", "D2:-5:4.5:cape:Horn"},
                                       {"S-X1", "X1-X2:suez", "X2-M", "M-Y1", "Y1-Y2:panama", "Y2-G",
                                        "S-D1:south_africa", "D1-M", "M-D2", "D2-G:chili"});
  const auto options = engine.routeOptions(portAt(0, -0.1, "AAA"), portAt(0, 6.1, "BBB"));
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].label, "via Suez");
  EXPECT_EQ(options[0].majorCanals, (std::vector<std::string>{"suez", "panama"}));
  EXPECT_EQ(options[0].totalNm, std::llround(6 * kNmPerDegree));
  EXPECT_EQ(options[1].label, "via Panama");  // tags south_africa, panama
  EXPECT_EQ(options[1].majorCanals, std::vector<std::string>{"panama"});
  EXPECT_EQ(options[1].nodes[2].id, "D1");
  EXPECT_EQ(options[2].label, "via Suez");  // tags suez, chili
  EXPECT_EQ(options[2].majorCanals, std::vector<std::string>{"suez"});
  EXPECT_EQ(options[2].nodes[5].id, "D2");
  for (const RouteOption& o : options) {
    EXPECT_EQ(o.error, std::nullopt);
    EXPECT_EQ(o.nodes.front().id, "AAA");
    EXPECT_EQ(o.nodes.back().id, "BBB");
    EXPECT_EQ(o.legs.size() + 3, o.nodes.size());
    EXPECT_GE(o.totalNm, options[0].totalNm);
  }
}

TEST(SeaDistanceEngine, AlternativesWithoutARouteOrWithARepeatedPathAreDropped) {
  const auto labelsOf = [](std::vector<std::string> nodes, std::vector<std::string> edges) {
    SeaDistanceEngine engine = engineFor(nodes, edges);
    std::vector<std::string> labels;
    for (const RouteOption& o : engine.routeOptions(portAt(0, 0), portAt(0, 2))) labels.push_back(o.label);
    return labels;
  };
  // The only way is through Suez.
  EXPECT_EQ(labelsOf({"S:0:0", "G:0:2"}, {"S-G:suez"}), std::vector<std::string>{"via Suez"});
  // An open-sea edge parallel to the canal: avoiding Suez gives the same path.
  EXPECT_EQ(labelsOf({"S:0:0", "G:0:2"}, {"S-G:suez", "S-G"}), std::vector<std::string>{"via Suez"});
  // Avoiding Suez and avoiding Panama both give the same detour: offered once.
  EXPECT_EQ(labelsOf({"S:0:0", "M:0:1", "G:0:2", "D:4:1"}, {"S-M:suez", "M-G:panama", "S-D", "D-G"}),
            (std::vector<std::string>{"via Suez", "Direct"}));
  // Only Panama on the best route: one alternative.
  EXPECT_EQ(labelsOf({"S:0:0", "M:0:1", "G:0:2", "D:-4:1"}, {"S-M:panama", "M-G", "S-D:chili", "D-G"}),
            (std::vector<std::string>{"via Panama", "via Cape Horn"}));
}

TEST(SeaDistanceEngine, Labels) {
  struct Case {
    std::vector<std::string> tags;
    const char* label;
  };
  const Case cases[] = {{{}, "Direct"},
                        {{"kiel"}, "Direct"},
                        {{"northwest"}, "Direct"},
                        {{"panama", "suez"}, "via Suez"},
                        {{"chili", "panama"}, "via Panama"},
                        {{"chili", "south_africa"}, "via Cape of Good Hope"},
                        {{"kiel", "chili"}, "via Cape Horn"}};
  for (const Case& c : cases) EXPECT_EQ(SeaDistanceEngine::labelOf(c.tags), c.label);
}
