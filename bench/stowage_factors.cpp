// The stowage factor list filters and sorts the whole catalogue on every
// keystroke, and decodes the shipped catalogue once per run.

#include "bench_support.h"
#include "modules/tools/stowage_factors/stowage_cargo.h"
#include "modules/tools/stowage_factors/stowage_dataset.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <array>

namespace {

using tw::stowage_factors::StowageCargo;
using tw::stowage_factors::StowageDataset;
using tw::stowage_factors::StowageFilter;
using tw::stowage_factors::StowageSort;

// 500 cargoes with realistic names, aliases, shipping names and spread of
// figures, in no particular order.
const QList<StowageCargo>& generatedCatalogue() {
  static const QList<StowageCargo> cargoes = [] {
    const std::array<const char*, 10> words{"Iron",   "Ore",   "Wheat", "Coal",    "Steel",
                                            "Bagged", "Fines", "Meal",  "Pellets", "Concentrate"};
    const std::array<const char*, 6> groups{"A", "B", "C", "A and B", "A and C", "n/a"};
    const std::array<const char*, 4> forms{"bulk", "bagged", "breakbulk", "unitised"};
    QList<StowageCargo> list;
    for (int i = 0; i < 500; ++i) {
      StowageCargo::Fields f;
      f.slug = QStringLiteral("cargo-%1").arg(i);
      f.name = QStringLiteral("%1 %2 No. %3").arg(words[(i * 7) % 10], words[(i * 3 + 1) % 10]).arg(i);
      f.aliases = {QStringLiteral("%1 grade %2").arg(words[i % 10]).arg(i % 17),
                   QStringLiteral("Trade name %1").arg(i * 31 % 997)};
      f.categories = {QString::fromLatin1(tw::stowage_factors::kStowageCategories[i % 10].key)};
      f.form = QString::fromLatin1(forms[i % 4]);
      const double typical = 0.3 + (i * 37 % 290) / 100.0;
      f.sf = {typical * 0.9, typical * 1.1, typical};
      f.imsbcGroup = QString::fromLatin1(groups[i % 6]);
      if (i % 3 != 0) f.bcsn = f.name.toUpper();
      f.summary = QStringLiteral("A generated cargo.");
      list.append(StowageCargo(std::move(f)));
    }
    return list;
  }();
  return cargoes;
}

// One keystroke of "iron ore" typed letter by letter, each sort.
void BM_FilterAndSortPerKeystroke(benchmark::State& state) {
  const QList<StowageCargo>& cargoes = generatedCatalogue();
  StowageFilter filter;
  filter.query = QStringLiteral("iron ore").left(int(state.range(0)));
  filter.sort = StowageSort(state.range(1));
  qsizetype shown = 0;
  for (auto _ : state) {
    QList<StowageCargo> result = tw::stowage_factors::filterStowageCargoes(cargoes, filter);
    shown = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["shown"] = double(shown);
  state.SetLabel(filter.query.toStdString());
}
BENCHMARK(BM_FilterAndSortPerKeystroke)
    ->ArgsProduct({{0, 1, 4, 8}, {int(StowageSort::nameAsc), int(StowageSort::sfAsc), int(StowageSort::sfDesc)}})
    ->Unit(benchmark::kMicrosecond);

// Every condition set at once: category, form, group, bounds and a query.
void BM_FilterAllConditions(benchmark::State& state) {
  const QList<StowageCargo>& cargoes = generatedCatalogue();
  StowageFilter filter;
  filter.query = QStringLiteral("o");
  filter.group = QStringLiteral("A");
  filter.form = QStringLiteral("bulk");
  filter.category = QStringLiteral("grains");
  filter.minTypical = 0.5;
  filter.maxTypical = 2.5;
  for (auto _ : state) benchmark::DoNotOptimize(tw::stowage_factors::filterStowageCargoes(cargoes, filter));
}
BENCHMARK(BM_FilterAllConditions)->Unit(benchmark::kMicrosecond);

// Reading and decoding the shipped catalogue from the embedded resources,
// as the first load does on its worker.
void BM_DecodeShippedCatalogue(benchmark::State& state) {
  qsizetype count = 0;
  for (auto _ : state) {
    const StowageDataset dataset =
        StowageDataset::fromJsonText(tw::stowage_factors::StowageDatasetLoader::readResource());
    count = dataset.cargoes().size();
    benchmark::DoNotOptimize(dataset);
  }
  state.counters["cargoes"] = double(count);
}
BENCHMARK(BM_DecodeShippedCatalogue)->Unit(benchmark::kMillisecond);

// A whole first load as the list screen sees it: the worker's read and
// decode, and the hand-back to the event loop.
void BM_FirstLoadOfShippedCatalogue(benchmark::State& state) {
  qsizetype count = 0;
  for (auto _ : state) {
    tw::stowage_factors::StowageDatasetLoader loader;
    QEventLoop loop;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
      QCoro::Task<StowageDataset> loading = loader.load();
      const StowageDataset dataset = co_await std::move(loading);
      count = dataset.cargoes().size();
      done = true;
      loop.quit();
    };
    QCoro::Task<> running = run();
    if (!done) loop.exec();
  }
  state.counters["cargoes"] = double(count);
}
BENCHMARK(BM_FirstLoadOfShippedCatalogue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QCoreApplication>(argc, argv); }
