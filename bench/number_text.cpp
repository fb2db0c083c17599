// Number texts are written for every value of a report and a bundle.

#include "core/utils/number_text.h"

#include <benchmark/benchmark.h>

static void BM_NumberText(benchmark::State& state) {
  double v = 12345.678901;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::numberText(v));
    v += 0.001;
  }
}
BENCHMARK(BM_NumberText);

static void BM_FixedText3(benchmark::State& state) {
  double v = 12345.678901;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::groupedFixedText(v, 3));
    v += 0.001;
  }
}
BENCHMARK(BM_FixedText3);

BENCHMARK_MAIN();
