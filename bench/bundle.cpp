// Job bundles with many large photos: writing a job of 200 photos of 3 MB to a
// bundle and importing it back, against a plain copy of the same files as the
// disk's own pace. Each run also reports how far the process's peak resident
// memory rose during the operation (peak_rss_growth_MB): photos are streamed,
// so it must stay far below the 600 MB of photo data.

#include "bench_support.h"
#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_writer.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <random>
#include <string>

namespace {

constexpr int kPhotos = 200;
constexpr qsizetype kPhotoBytes = 3 * 1024 * 1024;

// A cargo type whose module has no tables of its own.
class NoTablesCodec final : public tw::JobBundleCodec {
 public:
  QString cargoType() const override { return QStringLiteral("bench_cargo"); }
  tw::BundleTables exportTables(tw::SqliteDatabase&, long long) const override { return {}; }
  void importTables(tw::SqliteDatabase&, const tw::BundleTables&, tw::IdMap&) const override {}
  void deleteJobRows(tw::SqliteDatabase&, long long) const override {}
};

using tw::bench::peakGrowthMb;
using tw::bench::resetPeak;

using tw::bench::runTask;

struct Fixture {
  Fixture() {
    source.emplace(dir.filePath(QStringLiteral("a.db")));
    source->app.initialize();
    target.emplace(dir.filePath(QStringLiteral("b.db")));
    target->app.initialize();
    docsA = dir.filePath(QStringLiteral("docsA"));
    docsB = dir.filePath(QStringLiteral("docsB"));
    QDir().mkpath(docsA);
    QDir().mkpath(docsB);

    tw::SqliteDatabase& db = source->app.database();
    tw::DbRow job;
    job.append(QStringLiteral("name"), QStringLiteral("Bench"));
    job.append(QStringLiteral("date"), QStringLiteral("2025-01-31"));
    job.append(QStringLiteral("cargo_type"), QStringLiteral("bench_cargo"));
    job.append(QStringLiteral("mode"), QStringLiteral("standard"));
    job.append(QStringLiteral("created_at"), QStringLiteral("2025-01-31T10:00:00.000Z"));
    job.append(QStringLiteral("updated_at"), QStringLiteral("2025-01-31T10:00:00.000Z"));
    job.append(QStringLiteral("job_uuid"), QStringLiteral("bench-uuid"));
    jobId = db.insert(QStringLiteral("jobs"), job);

    std::mt19937_64 random(7);
    QByteArray bytes(kPhotoBytes, Qt::Uninitialized);
    const QString folder = QStringLiteral("photos/%1/job/general").arg(jobId);
    QDir(docsA).mkpath(folder);
    tw::SqliteDatabase::Transaction tx(db);
    for (int i = 0; i < kPhotos; ++i) {
      // Incompressible bytes, as in a JPEG.
      auto* words = reinterpret_cast<quint64*>(bytes.data());
      for (qsizetype w = 0; w < kPhotoBytes / 8; ++w) words[w] = random();
      const QString relative = folder + QStringLiteral("/photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
      QFile file(docsA + QLatin1Char('/') + relative);
      file.open(QIODevice::WriteOnly);
      file.write(bytes);
      db.execute(QStringLiteral("INSERT INTO job_photos (job_id, category, filepath, created_at) VALUES (?, ?, ?, ?)"),
                 {jobId, QStringLiteral("general"), relative, QStringLiteral("2025-01-31T10:00:00.000Z")});
    }
    tx.commit();
  }

  tw::JobBundleCollaborators on(tw::AppDatabase& app, const QString& documents) const {
    tw::JobBundleCollaborators c;
    c.database = &app;
    c.documentsRoot = [documents] { return documents; };
    c.appVersion = [] { return QStringLiteral("0.0.0+0"); };
    auto codec = std::make_shared<NoTablesCodec>();
    c.codecFor = [codec](const QString& cargo) -> std::shared_ptr<const tw::JobBundleCodec> {
      return cargo == codec->cargoType() ? codec : nullptr;
    };
    c.currentUserId = [] { return std::optional<long long>(1); };
    return c;
  }

  QString bundlePath() const { return dir.filePath(QStringLiteral("out/bench.twjob")); }

  struct Db {
    explicit Db(const QString& path) : app(path) {}
    tw::AppDatabase app;
  };

  QTemporaryDir dir;
  std::optional<Db> source;
  std::optional<Db> target;
  QString docsA;
  QString docsB;
  long long jobId = 0;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void setBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPhotos * kPhotoBytes);
}

void BM_CopyPhotosBaseline(benchmark::State& state) {
  Fixture& f = fixture();
  const QString from = f.docsA + QStringLiteral("/photos/%1/job/general").arg(f.jobId);
  const QString to = f.dir.filePath(QStringLiteral("copy"));
  for (auto _ : state) {
    state.PauseTiming();
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    state.ResumeTiming();
    for (const QString& name : QDir(from).entryList(QDir::Files)) QFile::copy(from + '/' + name, to + '/' + name);
  }
  QDir(to).removeRecursively();
  setBytes(state);
}
BENCHMARK(BM_CopyPhotosBaseline)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteJobBundle(benchmark::State& state) {
  Fixture& f = fixture();
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(f.bundlePath());
    const long long baseline = resetPeak();
    state.ResumeTiming();
    tw::JobBundleWriter writer(f.on(f.source->app, f.docsA));
    const tw::ExportResult result = runTask(writer.exportJob(f.jobId, f.bundlePath()));
    state.PauseTiming();
    peak = std::max(peak, peakGrowthMb(baseline));
    if (result.photosMissing != 0) state.SkipWithError("photos missing");
    state.ResumeTiming();
  }
  state.counters["peak_rss_growth_MB"] = peak;
  setBytes(state);
}
BENCHMARK(BM_WriteJobBundle)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportJobBundle(benchmark::State& state) {
  Fixture& f = fixture();
  if (!QFile::exists(f.bundlePath())) {
    tw::JobBundleWriter writer(f.on(f.source->app, f.docsA));
    runTask(writer.exportJob(f.jobId, f.bundlePath()));
  }
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tw::SqliteDatabase& db = f.target->app.database();
    db.execute(QStringLiteral("DELETE FROM job_photos"));
    db.execute(QStringLiteral("DELETE FROM jobs"));
    QDir(f.docsB + QStringLiteral("/photos")).removeRecursively();
    const long long baseline = resetPeak();
    state.ResumeTiming();
    tw::JobBundleImporter importer(f.on(f.target->app, f.docsB));
    const tw::ImportResult result =
        runTask(importer.importFile(f.bundlePath(), [](tw::ExistingJobSummary) -> QCoro::Task<tw::ExistingJobDecision> {
          co_return tw::ExistingJobDecision::skip;
        }));
    state.PauseTiming();
    peak = std::max(peak, peakGrowthMb(baseline));
    if (result.created != 1 || result.photosMissing != 0) state.SkipWithError("import incomplete");
    state.ResumeTiming();
  }
  state.counters["peak_rss_growth_MB"] = peak;
  setBytes(state);
}
BENCHMARK(BM_ImportJobBundle)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QCoreApplication>(argc, argv); }
