// Loading the draft survey job card: a job with 12 complete surveys of 25
// deductible tanks each (the load runs whenever a screen pushed over the card
// closes).

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/sync/open_jobs.h"
#include "core/sync/sync_state.h"
#include "modules/draft_survey/data/draft_survey_database_module.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_job_repository.h"
#include "modules/draft_survey/repository/ds_survey_repository.h"
#include "modules/draft_survey/screens/ds_job_card_controller.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

void BM_JobCardLoad(benchmark::State& state) {
  QTemporaryDir dir;
  tw::AppDatabase database(dir.filePath(QStringLiteral("tidewick_desktop.db")));
  database.registerModule(std::make_shared<tw::DraftSurveyDatabaseModule>());
  database.initialize();
  tw::SqliteDatabase& db = database.database();
  const tw::DsJob job =
      tw::DsJobRepository(database).createJob({QStringLiteral("bench"), QStringLiteral("MV Bench"),
                                               QStringLiteral("Rouen"), QDate(2025, 3, 5), tw::DsOperation::loading},
                                              QString(), QString(), QString());
  tw::DsJobDataRepository(database, nullptr)
      .updateFields(job.id, tw::DbRow({{"lbp", 180.0},
                                       {"breadth", 30.0},
                                       {"lf", -3.0},
                                       {"la", 5.0},
                                       {"lm", -0.5},
                                       {"keel_plate_m", 0.02},
                                       {"lightship", 7800.0}}));
  tw::DsSurveyRepository surveys(database, nullptr, {}, [] { return QStringLiteral("bench"); });
  std::vector<tw::DsSurvey> made{surveys.ensurePinnedSurvey(job.id, tw::DsSurveyKind::initial)};
  for (int i = 0; i < 10; ++i) made.push_back(surveys.addInterim(job.id));
  made.push_back(surveys.ensurePinnedSurvey(job.id, tw::DsSurveyKind::finalSurvey));
  int tank = 0;
  for (std::size_t i = 0; i < made.size(); ++i) {
    const double offset = static_cast<double>(i) * 0.5;
    surveys.updateFields(made[i].id, tw::DbRow({{"draft_fwd_p", 4.5 + offset},
                                                {"draft_fwd_s", 4.52 + offset},
                                                {"draft_mid_p", 5.01 + offset},
                                                {"draft_mid_s", 5.03 + offset},
                                                {"draft_aft_p", 5.6 + offset},
                                                {"draft_aft_s", 5.62 + offset},
                                                {"near_draft", 5.0 + offset},
                                                {"near_displacement", 16000.0 + 5000.0 * offset},
                                                {"tpc", 50.0},
                                                {"lcf_mode", QStringLiteral("midships")},
                                                {"lcf_value", -2.5},
                                                {"mtc_plus", 720.0},
                                                {"mtc_minus", 700.0},
                                                {"density_observed", 1.015}}));
    surveys.deductibles().setTotal(made[i].id, tw::DsDeductibleCategory::ifo, 120.5);
    for (int t = 0; t < 25; ++t)
      db.execute(QStringLiteral("INSERT INTO ds_deductible_tanks (server_id, survey_id, category, tank_name, "
                                "weight_mt, created_at, updated_at) VALUES (?, ?, 'ballast', ?, ?, 't', 't')"),
                 {QStringLiteral("t-%1").arg(++tank), made[i].id, QStringLiteral("Tank %1").arg(t), 100.0 + t});
  }

  tw::SyncState syncState;
  tw::OpenJobs openJobs;
  tw::DsJobCardServices services;
  services.database = &database;
  services.syncState = &syncState;
  services.openJobs = &openJobs;
  services.signedIn = [] { return true; };
  services.signedInUserId = [] { return std::optional<long long>(); };
  tw::DsJobCardController card(services);
  card.takeArgument(QVariant::fromValue(job));
  for (auto _ : state) {
    card.load();
    benchmark::DoNotOptimize(card.rows().size());
  }
  if (card.rows().size() != 12 || !card.rows().back().net) state.SkipWithError("the rows are not complete");
}
BENCHMARK(BM_JobCardLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QCoreApplication>(argc, argv); }
