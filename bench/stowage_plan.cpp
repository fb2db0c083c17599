// A Stowage Plan request for 12 holds and 8 grades from a real database file:
// reading the job, the figures, the 2000 x 640 diagram and the packed DOCX.

#include "bench_support.h"
#include "core/company/company_config_service.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "modules/stowage/data/stowage_database_module.h"
#include "modules/stowage/engine/stowage_engine.h"
#include "modules/stowage/export/stow_plan_assembly.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_data_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "platform/preferences_store.h"

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <map>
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

// An empty preference file: the company profile reads as empty.
class NoPreferences final : public tw::PreferencesStore {
 public:
  std::optional<QString> getString(const QString&) const override { return std::nullopt; }
  std::optional<long long> getInt(const QString&) const override { return std::nullopt; }
  std::optional<bool> getBool(const QString&) const override { return std::nullopt; }
  bool setString(const QString&, const QString&) override { return true; }
  bool setInt(const QString&, long long) override { return true; }
  bool setBool(const QString&, bool) override { return true; }
  bool remove(const QString&) override { return true; }
  bool contains(const QString&) const override { return false; }
  QStringList keys() const override { return {}; }
};

void BM_StowagePlanRequest(benchmark::State& state) {
  QTemporaryDir dir;
  tw::AppDatabase database(dir.filePath(QStringLiteral("tidewick_desktop.db")));
  database.registerModule(std::make_shared<tw::StowageDatabaseModule>());
  database.initialize();
  int uuids = 0;
  tw::JobIdentity identity([&uuids] { return QStringLiteral("bench-job-%1").arg(++uuids); },
                           [] { return std::optional<long long>(); });

  tw::StowNewJob input;
  input.name = QStringLiteral("bench");
  input.vessel = QStringLiteral("MV Ocean Star");
  input.date = QDate(2026, 3, 15);
  input.holdCount = 12;
  input.unitSystem = tw::StowUnitSystem::cuft;
  const tw::StowJob job = tw::StowJobRepository(database, identity).createJob(input);

  tw::StowHoldRepository holdRepo(database);
  tw::StowGradeRepository gradeRepo(database);
  tw::StowEntryRepository entryRepo(database);
  std::vector<long long> grades;
  for (int g = 0; g < 8; ++g) {
    grades.push_back(gradeRepo.insertGrade(job.id, QStringLiteral("Grade %1").arg(g + 1), 0xFF1565C0 + 0x1100 * g,
                                           1.25 + 0.03 * g, g));
  }
  for (const tw::StowHold& hold : holdRepo.holdsForJob(job.id)) {
    holdRepo.updateHold(hold.id, 9000.0 + 250.0 * static_cast<double>(hold.holdNo));
    for (int g = 0; g < 8; ++g) {
      entryRepo.upsertCell(job.id, hold.id, grades[static_cast<std::size_t>(g)], tw::StowDataset::finalData, g,
                           600.0 + 12.5 * g + static_cast<double>(hold.holdNo));
    }
  }
  tw::StowJobDataRepository(database).updateFields(job.id, tw::DbRow({{QStringLiteral("transit_draft_fwd_m"), 11.2},
                                                                      {QStringLiteral("transit_draft_aft_m"), 11.6}}));

  NoPreferences preferences;
  tw::CompanyConfigService company(
      {[&preferences]() -> tw::PreferencesStore& { return preferences; }, [&dir] { return dir.path(); }});
  const tw::StowExportSources sources{&database, &company};

  for (auto _ : state) {
    const tw::ReportRequest request = await(tw::buildStowagePlanRequest(job, {}, sources));
    benchmark::DoNotOptimize(request.templateBytes.constData());
    state.counters["docx_kb"] = static_cast<double>(request.templateBytes.size()) / 1024.0;
  }
}
BENCHMARK(BM_StowagePlanRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stowage factor sweeps whose ranges hold far more steps than rows: the row
// limit and a start below zero must not make the sweep walk them (each well
// under a millisecond).
void BM_StowSweepWideRanges(benchmark::State& state) {
  const std::vector<tw::StowHoldInput> holds{{1, 5000.0}, {2, std::nullopt}, {3, 0.0}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::StowageEngine::sfSweep(holds, 1, 1e-6, 1e9, 31));
    benchmark::DoNotOptimize(tw::StowageEngine::sfSweep(holds, -1e9, 1e-6, 1e-5));
  }
}
BENCHMARK(BM_StowSweepWideRanges)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QApplication>(argc, argv); }
