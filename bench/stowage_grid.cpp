// One keystroke of the distribution grid on a real database file with 12
// holds and 8 grades: the cell written, the dataset's entries read again, the
// engine's figures of every hold card and the diagram's data rebuilt. Run
// once with the database's own durability and once without the flush to disk
// at commit (synchronous = OFF), so the difference is the flush's share.

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/jobs/job_identity.h"
#include "core/logging/crash_logger.h"
#include "modules/stowage/data/stowage_database_module.h"
#include "modules/stowage/repository/stow_entry_repository.h"
#include "modules/stowage/repository/stow_grade_repository.h"
#include "modules/stowage/repository/stow_hold_repository.h"
#include "modules/stowage/repository/stow_job_repository.h"
#include "modules/stowage/screens/stow_grid_controller.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>

namespace {

void keystrokes(benchmark::State& state, bool flush) {
  QTemporaryDir dir;
  tw::AppDatabase database(dir.filePath(QStringLiteral("tidewick_desktop.db")));
  database.registerModule(std::make_shared<tw::StowageDatabaseModule>());
  database.initialize();
  if (!flush) database.database().execute(QStringLiteral("PRAGMA synchronous = OFF"));
  int uuids = 0;
  tw::JobIdentity identity([&uuids] { return QStringLiteral("bench-job-%1").arg(++uuids); },
                           [] { return std::optional<long long>(); });
  tw::StowNewJob input;
  input.name = QStringLiteral("bench");
  input.date = QDate(2026, 3, 15);
  input.holdCount = 12;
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

  tw::CrashLogger crashLogger(dir.filePath(QStringLiteral("logs")));
  tw::StowGridController grid(database, crashLogger);
  grid.takeArgument(QVariant::fromValue<qlonglong>(job.id));
  tw::bench::runTask(grid.load());
  const long long entryId = grid.entries()[40].id;
  // The values the tonnage field gives as "125.5" is typed.
  const double tonnages[] = {1.0, 12.0, 125.0, 125.5};
  std::size_t next = 0;
  for (auto _ : state) {
    tw::bench::runTask(grid.setTonnage(entryId, tonnages[next++ % 4]));
    const auto views = grid.holdViews();
    benchmark::DoNotOptimize(views.data());
    benchmark::DoNotOptimize(grid.totalText());
    benchmark::DoNotOptimize(grid.meanSfText());
    benchmark::DoNotOptimize(grid.diagramData().get());
  }
}

void BM_GridKeystroke(benchmark::State& state) { keystrokes(state, true); }
void BM_GridKeystrokeWithoutDiskFlush(benchmark::State& state) { keystrokes(state, false); }

BENCHMARK(BM_GridKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GridKeystrokeWithoutDiskFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QApplication>(argc, argv); }
