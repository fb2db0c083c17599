// Opening the program's database: creating a new file, and upgrading a
// version-24 file that holds 10,000 jobs (every job gets its UUID inside the
// one opening transaction).

#include "../tests/core/database_legacy_files.h"
#include "core/database/app_database.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "modules/stowage/data/stowage_database_module.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

void openWithModules(const QString& path) {
  tw::AppDatabase app(path);
  app.registerModule(std::make_shared<tw::DraftSurveyDatabaseModule>());
  app.registerModule(std::make_shared<tw::StowageDatabaseModule>());
  app.initialize();
}

void BM_CreateFreshDatabase(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tidewick_desktop.db"));
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    state.ResumeTiming();
    openWithModules(path);
  }
}
BENCHMARK(BM_CreateFreshDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpgradeVersion24(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tidewick_desktop.db"));
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    tw::test::writeLegacyDatabase(path, 24, jobs);
    state.ResumeTiming();

    openWithModules(path);

    state.PauseTiming();
    auto db = tw::SqliteDatabase::open(path);
    const auto row = db->queryFirst(
        QStringLiteral("SELECT COUNT(DISTINCT job_uuid) AS d, SUM(job_uuid IS NULL) AS n, COUNT(*) AS c FROM jobs"));
    if (db->userVersion() != tw::AppDatabase::kSchemaVersion || row->asInt(QStringLiteral("d")) != jobs ||
        row->asInt(QStringLiteral("n")) != 0) {
      state.SkipWithError("upgrade left jobs without distinct UUIDs");
    }
    state.ResumeTiming();
  }
  state.counters["jobs"] = jobs;
}
BENCHMARK(BM_UpgradeVersion24)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
