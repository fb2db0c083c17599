// Sea route search: the screen builds the graph once and asks for the route
// options on every rebuild. Uses the shipped route graph when the source tree
// holds it ($TIDEWICK_SOURCE_DIR, else next to this file), otherwise a
// generated grid graph of about 10,000 nodes with two canal walls.

#include "core/utils/json.h"
#include "modules/tools/engine/sea_distance_engine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tw::sea_distance;

namespace {

constexpr int kRows = 100;
constexpr int kCols = 100;

std::string nodeId(int row, int col) { return "n" + std::to_string(row) + "_" + std::to_string(col); }

double gridLat(int row) { return -30.0 + row * 0.6; }
double gridLon(int col) { return -60.0 + col * 1.2; }

// A 100 x 100 grid with two walls (columns 33 and 66) crossed only by a "suez"
// edge and a "panama" edge in the middle row, or by open sea along the top row
// (first wall) and the bottom row (second wall): routing along the middle row
// gives the best route and two alternatives.
std::string gridGraphText() {
  tw::Json file = {{"nodes", tw::Json::array()}, {"edges", tw::Json::array()}};
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      file["nodes"].push_back({{"id", nodeId(r, c)}, {"lat", gridLat(r)}, {"lon", gridLon(c)}, {"type", "waypoint"}});
    }
  }
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (r + 1 < kRows) file["edges"].push_back({{"a", nodeId(r, c)}, {"b", nodeId(r + 1, c)}});
      if (c + 1 >= kCols) continue;
      const bool wall = c == 33 || c == 66;
      const bool open = (c == 33 && r == kRows - 1) || (c == 66 && r == 0);
      if (!wall || open) {
        file["edges"].push_back({{"a", nodeId(r, c)}, {"b", nodeId(r, c + 1)}});
      } else if (r == kRows / 2) {
        file["edges"].push_back({{"a", nodeId(r, c)}, {"b", nodeId(r, c + 1)}, {"canal", c == 33 ? "suez" : "panama"}});
      }
    }
  }
  return tw::dumpJson(file);
}

std::optional<std::string> shippedGraphText() {
  std::vector<std::filesystem::path> roots;
  if (const char* env = std::getenv("TIDEWICK_SOURCE_DIR"); env && *env) roots.emplace_back(env);
  roots.push_back(std::filesystem::path(__FILE__).parent_path().parent_path());
  for (const auto& root : roots) {
    const auto path = root / "assets/tools/sea_distance/searoute.json";
    if (!std::filesystem::exists(path)) continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return std::nullopt;
}

struct Fixture {
  bool shipped = false;
  std::string text;
  tw::Json json;
  SeaDistanceEngine engine;
  std::vector<std::pair<SeaPort, SeaPort>> queries;
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture f;
    if (auto text = shippedGraphText()) {
      f.shipped = true;
      f.text = std::move(*text);
      f.queries = {{{"NLRTM", "Rotterdam", 51.95, 4.10}, {"SGSIN", "Singapore", 1.26, 103.83}},
                   {{"CNSHA", "Shanghai", 31.35, 121.65}, {"USNYC", "New York", 40.68, -74.04}}};
    } else {
      f.text = gridGraphText();
      f.queries = {{{"W", "West", gridLat(50), gridLon(5)}, {"E", "East", gridLat(50), gridLon(95)}}};
    }
    f.json = *tw::tryParseJson(f.text);
    f.engine.buildGraph(f.json);
    const auto& graph = *f.engine.graph();
    std::fprintf(stderr, "sea_route: %s graph, %zu nodes, %zu edges, %zu bytes\n",
                 f.shipped ? "shipped" : "generated grid", graph.nodes().size(), graph.edges().size(), f.text.size());
    for (const auto& [from, to] : f.queries) {
      for (const RouteOption& o : f.engine.routeOptions(from, to)) {
        std::fprintf(stderr, "  %s -> %s: %s, %lld NM\n", from.name.c_str(), to.name.c_str(), o.label.c_str(),
                     o.totalNm);
      }
    }
    return f;
  }();
  return f;
}

void BM_ParseGraphText(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(tw::tryParseJson(f.text));
}
BENCHMARK(BM_ParseGraphText)->Unit(benchmark::kMillisecond);

void BM_BuildGraph(benchmark::State& state) {
  const Fixture& f = fixture();
  SeaDistanceEngine engine;
  for (auto _ : state) benchmark::DoNotOptimize(engine.buildGraph(f.json));
}
BENCHMARK(BM_BuildGraph)->Unit(benchmark::kMillisecond);

void BM_Route(benchmark::State& state) {
  const Fixture& f = fixture();
  const auto& [from, to] = f.queries.at(static_cast<std::size_t>(state.range(0)) % f.queries.size());
  for (auto _ : state) benchmark::DoNotOptimize(f.engine.route(from, to));
}
BENCHMARK(BM_Route)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The query the screen runs on every rebuild: best route plus alternatives.
void BM_RouteOptions(benchmark::State& state) {
  const Fixture& f = fixture();
  const auto& [from, to] = f.queries.at(static_cast<std::size_t>(state.range(0)) % f.queries.size());
  for (auto _ : state) benchmark::DoNotOptimize(f.engine.routeOptions(from, to));
}
BENCHMARK(BM_RouteOptions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
