// The coil list's reload: listCoilsForJob on a job of 1,000 coils with three
// photos each (every coil with its fields, an issue list and a photo count);
// and the list's search filter over 1,000 entries, as run on every keystroke.

#include "core/database/app_database.h"
#include "core/storage/photo_storage_service.h"
#include "modules/steel_coil/v2/repository/coil_database_module.h"
#include "modules/steel_coil/v2/repository/coil_repository.h"
#include "modules/steel_coil/v2/screens/coil_list_controller.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

namespace {

void BM_ListCoilsForJob(benchmark::State& state) {
  const int coilCount = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  tw::AppDatabase database(dir.filePath(QStringLiteral("tidewick_desktop.db")));
  database.registerModule(std::make_shared<tw::coil::CoilDatabaseModule>());
  database.initialize();
  tw::SqliteDatabase& db = database.database();
  tw::PhotoStorageService storage;
  tw::coil::CoilRepository coils(database, storage);

  db.execute(
      QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at, job_uuid) "
                     "VALUES ('Coils', '2024-05-01', 'coil', 'data', 'active', '2024-05-01T10:00:00.000Z', "
                     "'2024-05-01T10:00:00.000Z', 'bench')"));
  const long long job = db.lastInsertRowId();
  // The field writes log one line per coil; the set-up keeps the console quiet.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  db.transaction([&](tw::SqliteDatabase&) {
    for (int i = 0; i < coilCount; ++i) {
      const tw::coil::Coil coil =
          coils.createCoil(job, QStringLiteral("BC%1").arg(i, 6, 10, QLatin1Char('0')), tw::coil::ProductType::hr);
      tw::coil::CoilFields fields;
      fields.barcode = coil.barcode;
      fields.productType = tw::coil::ProductType::hr;
      fields.netMassKg = 12000.0 + i;
      fields.grossMassKg = 12150.0 + i;
      fields.manufacturer = QStringLiteral("Mill");
      fields.specification = QStringLiteral("S235JR");
      fields.sizeMm = QStringLiteral("2.0 x 1500");
      fields.coatingCode = QStringLiteral("Z275");
      fields.heatNumber = QStringLiteral("H%1").arg(i);
      fields.captureStatus = tw::coil::CaptureStatus::success;
      if (i % 4 == 0) fields.issues = {{QStringLiteral("RUST_LIGHT"), QStringLiteral("CAUSE_SEAWATER")}};
      coils.updateCoilFields(coil.id, fields);
      for (auto type :
           {tw::coil::CoilPhotoType::label, tw::coil::CoilPhotoType::damage, tw::coil::CoilPhotoType::general}) {
        coils.addPhoto(coil.id, QStringLiteral("photos/1/coils/%1/photo.jpg").arg(coil.id), type);
      }
    }
  });
  qInstallMessageHandler(previous);

  for (auto _ : state) {
    auto listed = coils.listCoilsForJob(job);
    if (listed.size() != coilCount || listed.front().second != 3) state.SkipWithError("wrong listing");
    benchmark::DoNotOptimize(listed);
  }
  state.counters["coils"] = coilCount;
}
BENCHMARK(BM_ListCoilsForJob)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchFilter(benchmark::State& state) {
  QList<tw::coil::CoilListEntry> entries;
  for (int i = 1; i <= 1000; ++i) {
    tw::coil::CoilListEntry entry;
    entry.coil.id = i;
    entry.coil.sequenceNum = i;
    entry.coil.barcode = QStringLiteral("AB%1CD").arg(i * 7919 % 1000000, 6, 10, QLatin1Char('0'));
    entry.photoCount = 2;
    entries.append(entry);
  }
  // Two tokens, the second one narrowing the first's matches.
  const QString search = QStringLiteral(" ab  12 ");
  for (auto _ : state) {
    auto shown = tw::coil::CoilListController::filter(entries, search);
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_SearchFilter)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
