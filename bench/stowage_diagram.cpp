// The stowage diagram is drawn into each Loading Plan and Stowage Plan (a 2000 x 640
// PNG) and repainted on the grid at every keystroke (about 1000 x 320).

#include "modules/stowage/widgets/stowage_diagram.h"
#include "bench_support.h"
#include "modules/stowage/presentation/stow_diagram_png.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QEventLoop>
#include <QImage>

#include <array>
#include <optional>

namespace {

// Runs the event loop until the task is done.
template <typename T>
T await(QCoro::Task<T> task) {
  QEventLoop loop;
  std::optional<T> result;
  auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
    result.emplace(co_await std::move(t));
    loop.quit();
  };
  auto running = runner(std::move(task));
  if (!result) loop.exec();
  return std::move(*result);
}

// Twelve holds, each loaded with the six grades.
std::shared_ptr<const tw::StowDiagramData> twelveHoldsSixGrades() {
  constexpr std::array<std::uint32_t, 6> kColours{0xFF1565C0, 0xFFE65100, 0xFF2E7D32,
                                                  0xFF6A1B9A, 0xFFC62828, 0xFF00838F};
  const std::array<const char*, 6> names{"Milling Wheat", "Feed Barley", "Yellow Maize",
                                         "Soybeans",      "Rapeseed",    "Oats"};
  std::vector<tw::StowGrade> grades;
  for (std::size_t g = 0; g < 6; ++g) {
    grades.push_back({static_cast<long long>(g + 1), QString::fromLatin1(names[g]), kColours[g], 1.3});
  }
  std::vector<tw::StowHold> holds;
  std::vector<tw::StowEntry> entries;
  long long id = 1;
  for (long long h = 1; h <= 12; ++h) {
    holds.push_back({100 + h, h, 12000.0});
    for (long long g = 1; g <= 6; ++g) entries.push_back({id++, 100 + h, g, 400.0 + 37.125 * g + 11.5 * h, g});
  }
  return std::make_shared<const tw::StowDiagramData>(tw::StowDiagramData::build(entries, grades, holds));
}

void BM_RenderDocumentPng(benchmark::State& state) {
  const auto data = twelveHoldsSixGrades();
  for (auto _ : state) benchmark::DoNotOptimize(await(tw::renderStowageDiagramPng(data)));
}
BENCHMARK(BM_RenderDocumentPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintOnScreen(benchmark::State& state) {
  tw::StowageDiagram diagram(twelveHoldsSixGrades());
  diagram.resize(1000, 320);
  QImage target(1000, 320, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    diagram.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PaintOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QApplication>(argc, argv); }
