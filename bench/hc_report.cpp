// Writing the hold condition report document: 20 areas of 10 findings each,
// every finding and area with notes, 30 recommendations and no photos (the
// body, the tables and the packing). Target: under 50 ms.

#include "modules/hold_condition/report/hc_template_builder.h"

#include <benchmark/benchmark.h>

namespace {

tw::HcDocumentInputs largeJob(int areaCount, int findingsPerArea) {
  tw::HcDocumentInputs in;
  in.vesselName = QStringLiteral("Ocean Star");
  in.holdCount = 7;
  in.purpose = tw::HcSurveyPurpose::offHire;
  in.particularRows = tw::particularRowsFor(std::nullopt);
  in.branding.companyName = QStringLiteral("Harbour Surveys");
  in.branding.address = QStringLiteral("Quay 1\n3011 Rotterdam");
  in.branding.website = QStringLiteral("www.survey.example");
  for (int a = 0; a < areaCount; ++a) {
    tw::HcAreaBlock area;
    area.areaLabel = QStringLiteral("Hold %1").arg(a + 1);
    area.gradeLabel = QStringLiteral("Fair");
    area.notes = QStringLiteral("Scale on tank top & lower hopper\n\nLadder rungs bent at frame %1").arg(a * 10);
    for (int f = 0; f < findingsPerArea; ++f) {
      area.findings << tw::HcFindingBlock{QStringLiteral("Pitting corrosion"),
                                          QStringLiteral("Port - Tank Top - Fr %1-%2").arg(f).arg(f + 4),
                                          QStringLiteral("Significant"),
                                          QStringLiteral("General"),
                                          QStringLiteral("Repair at Next Port"),
                                          QStringLiteral("Pits up to 3 mm deep\nCoating broken down around <pits>"),
                                          {}};
    }
    in.areas << area;
  }
  for (int r = 0; r < 30; ++r) {
    in.recommendations << tw::HcRecommendationRow{
        QStringLiteral("High"),
        QStringLiteral("Renew coating in hold %1\nRe-inspect after repair").arg(r % areaCount + 1),
        QStringLiteral("30/09/2025")};
  }
  return in;
}

void BM_HcTemplateBuild(benchmark::State& state) {
  const tw::HcDocumentInputs in = largeJob(20, static_cast<int>(state.range(0)));
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray docx = tw::HcTemplateBuilder().build(in);
    bytes = docx.size();
    benchmark::DoNotOptimize(docx.constData());
  }
  state.counters["docx_KB"] = static_cast<double>(bytes) / 1024.0;
  state.SetLabel("20 areas x 10 findings, no photos");
}
BENCHMARK(BM_HcTemplateBuild)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
