// The sea distance map: building the land paths from the shipped world
// outline (once per map), and painting one 1000 x 480 frame at zoom 3 with a
// Rotterdam - Piraeus - Singapore route, its dots and labels, as every step of
// a drag does.

#include "modules/tools/sea_distance/widgets/sea_distance_map.h"
#include "bench_support.h"
#include "modules/tools/sea_distance/land_paths.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QImage>

using namespace tw;
using namespace tw::sea_distance;

namespace {

Json readResource(const char* name) {
  QFile file(QStringLiteral(":/assets/tools/sea_distance/") + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("resource missing: ") + name);
  const QByteArray bytes = file.readAll();
  auto doc = tryParseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!doc) throw std::runtime_error(std::string("not JSON: ") + name);
  return *doc;
}

const Json& outline() {
  static const Json doc = readResource("world-110m.geo.json");
  return doc;
}

std::vector<RouteCoord> threePortRoute() {
  SeaDistanceEngine engine;
  engine.buildGraph(readResource("searoute.json"));
  const SeaPort rotterdam{"NLRTM", "Rotterdam", 51.95, 4.10};
  const SeaPort piraeus{"GRPIR", "Piraeus", 37.94, 23.63};
  const SeaPort singapore{"SGSIN", "Singapore", 1.26, 103.83};
  std::vector<RouteNode> nodes = engine.route(rotterdam, piraeus).nodes;
  const std::vector<RouteNode> second = engine.route(piraeus, singapore).nodes;
  nodes.insert(nodes.end(), second.begin() + 1, second.end());
  return SeaDistanceEngine::routeCoordsFromNodes(nodes);
}

void BM_BuildLandPaths(benchmark::State& state) {
  const Json& doc = outline();
  for (auto _ : state) {
    std::vector<LandPath> paths = buildLandPaths(buildLand(LandCheck::flattenLand(doc)));
    std::vector<CountryLabel> names = buildCountryLabels(doc);
    benchmark::DoNotOptimize(paths.data());
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_BuildLandPaths)->Unit(benchmark::kMillisecond);

void BM_PaintFrameAtZoom3(benchmark::State& state) {
  SeaDistanceMap map(outline(), threePortRoute(), 480);
  map.resize(1000, 480);
  map.moveCamera({28, 40}, 3);
  QImage target(1000, 480, QImage::Format_ARGB32_Premultiplied);
  map.render(&target);  // fills the label caches, as the first frame does
  for (auto _ : state) {
    map.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PaintFrameAtZoom3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QApplication>(argc, argv); }
