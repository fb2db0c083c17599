// The bulk label import of 200 photos of 3 MB into a data job (a coil, a
// copied file, a photo row and a status write per photo, three in flight),
// beside a plain copy of the same files into one folder. The import should
// take at most twice the plain copy.
//
// Both work in a folder under $TMPDIR. On a disk the import's two database
// commits per photo (each synced to the disk) weigh most; with TMPDIR on a
// memory file system what is left is the import's own work.

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/storage/photo_storage_service.h"
#include "modules/steel_coil/v2/repository/coil_database_module.h"
#include "modules/steel_coil/v2/services/bulk_import_service.h"
#include "shared/models/batch_progress.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <optional>

namespace {

constexpr int kPhotos = 200;
constexpr qsizetype kPhotoBytes = 3 * 1024 * 1024;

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

// The picked photos (random bytes: the import copies them unchanged) and a
// documents folder with the coil tables.
struct Library {
  QTemporaryDir dir;
  QStringList photos;

  Library() {
    QDir(dir.path()).mkpath(QStringLiteral("picked"));
    QDir(dir.path()).mkpath(QStringLiteral("documents"));
    qputenv("TIDEWICK_DOCUMENTS_DIR", QFile::encodeName(dir.filePath(QStringLiteral("documents"))));
    QRandomGenerator random(7);
    QByteArray bytes(kPhotoBytes, Qt::Uninitialized);
    for (int i = 0; i < kPhotos; ++i) {
      random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
      const QString path = dir.filePath(QStringLiteral("picked/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("could not write a photo");
      photos << path;
    }
  }

  static Library& shared() {
    static Library library;
    return library;
  }
};

void BM_BulkImport(benchmark::State& state) {
  Library& library = Library::shared();
  tw::AppDatabase database(library.dir.filePath(QStringLiteral("documents/tidewick_desktop.db")));
  database.registerModule(std::make_shared<tw::coil::CoilDatabaseModule>());
  database.initialize();
  tw::PhotoStorageService storage;
  tw::coil::BulkImportService service(database, storage);
  static int run = 0;  // over repetitions, which share the database file
  for (auto _ : state) {
    state.PauseTiming();
    database.database().execute(
        QStringLiteral("INSERT INTO jobs (name, date, cargo_type, mode, status, created_at, updated_at, job_uuid) "
                       "VALUES ('Labels', '2024-05-01', 'coil', 'data', 'active', '2024-05-01T10:00:00.000Z', "
                       "'2024-05-01T10:00:00.000Z', ?)"),
        {QStringLiteral("bench-%1").arg(++run)});
    tw::coil::Job job;
    job.id = database.database().lastInsertRowId();
    job.mode = tw::coil::JobMode::data;
    tw::BatchProgressNotifier progress(tw::BatchProgress::start(kPhotos));
    state.ResumeTiming();

    const tw::coil::BulkImportResult result = await(service.importImages(job, progress, library.photos));

    state.PauseTiming();
    if (result.succeeded != kPhotos) state.SkipWithError("an image failed");
    QDir(storage.absolutePath(QStringLiteral("photos/%1").arg(job.id))).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["photos"] = kPhotos;
  state.SetBytesProcessed(state.iterations() * kPhotos * kPhotoBytes);
}
BENCHMARK(BM_BulkImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PlainCopy(benchmark::State& state) {
  Library& library = Library::shared();
  const QString target = library.dir.filePath(QStringLiteral("plain"));
  for (auto _ : state) {
    state.PauseTiming();
    QDir().mkpath(target);
    state.ResumeTiming();

    for (qsizetype i = 0; i < library.photos.size(); ++i) {
      if (!QFile::copy(library.photos[i], target + QStringLiteral("/copy_%1.jpg").arg(i))) {
        state.SkipWithError("copy failed");
      }
    }

    state.PauseTiming();
    QDir(target).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["photos"] = kPhotos;
  state.SetBytesProcessed(state.iterations() * kPhotos * kPhotoBytes);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QCoreApplication>(argc, argv); }
