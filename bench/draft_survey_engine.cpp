// The results panel recomputes a job's surveys and its cargo on every
// keystroke; a job card and a certificate do the same for all its surveys.

#include "modules/draft_survey/engine/ds_calculation_engine.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace tw;

namespace {

constexpr int kSurveys = 20;

DsJobCalcParams job() {
  DsJobCalcParams p;
  p.lbp = 180.0;
  p.breadth = 30.0;
  p.lf = -3.0;
  p.la = 5.0;
  p.lm = -0.5;
  p.keelPlate = 0.02;
  p.tableDensity = 1.025;
  return p;
}

// A discharge: each survey sits lighter than the one before, with its own
// trim, list and table row.
std::vector<DsSurveyInputs> surveys() {
  std::vector<DsSurveyInputs> all;
  for (int i = 0; i < kSurveys; ++i) {
    const double mean = 12.0 - i * 0.35;
    const double trim = 0.2 + (i % 5) * 0.3;
    DsSurveyInputs in;
    in.draftFwdP = mean - trim / 2 - 0.01;
    in.draftFwdS = mean - trim / 2 + 0.01;
    in.draftMidP = mean + 0.012;
    in.draftMidS = mean - 0.008;
    in.draftAftP = mean + trim / 2;
    in.draftAftS = mean + trim / 2 + 0.02;
    in.nearDraft = static_cast<int>(mean * 10) / 10.0;
    in.nearDisplacement = 20000.0 + mean * 3800.0;
    in.tpc = 48.0 + mean * 0.4;
    in.lcfMode = i % 3 == 0 ? DsLcfMode::midships : (i % 3 == 1 ? DsLcfMode::app : DsLcfMode::trimFactors);
    in.lcfValue = i % 3 == 0 ? -2.5 + i * 0.05 : 87.5 - i * 0.05;
    in.trimFactorFwd = 0.48;
    in.trimFactorAft = 0.52;
    in.mtcPlus = 700.0 + mean * 5;
    in.mtcMinus = 690.0 + mean * 5;
    in.densityObserved = 1.012 + (i % 4) * 0.003;
    in.totalDeductions = 900.0 + i * 25.0;
    if (i % 2 == 1) in.lf = -3.2;
    all.push_back(in);
  }
  return all;
}

std::vector<DsJobSurveyNet> nets(const std::vector<DsSurveyInputs>& inputs, const DsJobCalcParams& params) {
  std::vector<DsJobSurveyNet> out;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string label = i == 0 ? "Initial" : (i + 1 == inputs.size() ? "Final" : "Interim " + std::to_string(i));
    out.push_back({label, DsCalculationEngine::computeSurvey(inputs[i], params).netDisplacement});
  }
  return out;
}

void BM_ComputeSurvey20(benchmark::State& state) {
  const auto inputs = surveys();
  const auto params = job();
  for (auto _ : state) {
    for (const DsSurveyInputs& in : inputs) benchmark::DoNotOptimize(DsCalculationEngine::computeSurvey(in, params));
  }
  state.SetItemsProcessed(state.iterations() * kSurveys);
}
BENCHMARK(BM_ComputeSurvey20);

void BM_ComputeJob20(benchmark::State& state) {
  const auto list = nets(surveys(), job());
  for (auto _ : state) {
    benchmark::DoNotOptimize(DsCalculationEngine::computeJob(30300.0, 210.0, false, 7800.0, list));
  }
}
BENCHMARK(BM_ComputeJob20);

// One keystroke on the survey screen: every survey, then the job's cargo and
// the open survey's running figures.
void BM_Keystroke20(benchmark::State& state) {
  const auto inputs = surveys();
  const auto params = job();
  for (auto _ : state) {
    const auto list = nets(inputs, params);
    const DsCargoResult cargo = DsCalculationEngine::computeJob(30300.0, 210.0, false, 7800.0, list);
    benchmark::DoNotOptimize(cargo.progressTo("Final"));
    benchmark::DoNotOptimize(cargo.previousLabelFor("Final"));
  }
}
BENCHMARK(BM_Keystroke20);

}  // namespace

BENCHMARK_MAIN();
