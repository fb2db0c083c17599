// Generating the recommendations of a hold condition job: 20 areas with 25
// significant or critical findings each (500 recommendations written in one
// transaction). Each run starts from a job without recommendations.

#include "core/database/app_database.h"
#include "modules/hold_condition/repository/hc_area_repository.h"
#include "modules/hold_condition/repository/hc_finding_repository.h"
#include "modules/hold_condition/repository/hc_recommendation_repository.h"
#include "modules/hold_condition/repository/hold_condition_database_module.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

namespace {

void BM_GenerateFromFindings(benchmark::State& state) {
  const int areaCount = 20;
  const int findingsPerArea = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  tw::AppDatabase database(dir.filePath(QStringLiteral("tidewick_desktop.db")));
  database.registerModule(std::make_shared<tw::HoldConditionDatabaseModule>());
  database.initialize();
  tw::SqliteDatabase& db = database.database();
  db.execute(
      QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, created_at, updated_at) "
                     "VALUES ('bench', '2025-03-05', 'hold_condition', 'n/a', '2025-03-05T08:00:00Z', "
                     "'2025-03-05T08:00:00Z')"));
  const long long job = db.lastInsertRowId();

  tw::HcAreaRepository areas(database);
  tw::HcFindingRepository findings(database);
  const auto& types = tw::HcSubComponent::all();
  db.transaction([&](tw::SqliteDatabase&) {
    for (int a = 0; a < areaCount; ++a) {
      const tw::HcArea area =
          areas.createArea(job, a < 7 ? tw::HcAreaType::hold : tw::HcAreaType::mainDeck, a < 7 ? a + 1 : 0);
      for (int f = 0; f < findingsPerArea; ++f) {
        tw::HcFindingValues v;
        v.damageTypeId = QStringLiteral("deform_denting");
        v.severity = f % 2 ? tw::HcSeverity::critical : tw::HcSeverity::significant;
        v.subComponent = types[static_cast<std::size_t>(f) % types.size()];
        v.position = tw::HcPosition::port;
        v.frameFrom = f;
        v.frameTo = f + 3;
        v.actionRequired = tw::HcActionRequired::repairNextPort;
        findings.createFinding(area.id, v);
      }
    }
  });

  tw::HcRecommendationRepository recommendations(database);
  const int expected = areaCount * findingsPerArea;
  for (auto _ : state) {
    state.PauseTiming();
    db.execute(QStringLiteral("DELETE FROM hc_recommendations"));
    state.ResumeTiming();
    if (recommendations.generateFromFindings(job) != expected) state.SkipWithError("not every finding was covered");
  }
  state.counters["recommendations"] = expected;
}
BENCHMARK(BM_GenerateFromFindings)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
