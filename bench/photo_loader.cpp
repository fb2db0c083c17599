// The report photo loader on 40 stored photos of 4000 x 3000 pixels (12
// megapixels, about the size of a phone camera's shots): each comes back as a
// JPEG of at most 1200 pixels, 4 loads in flight. Beside it the same batch and
// a single photo with the image fully decoded before shrinking, which is what
// decoding at reduced size saves.

#include "core/export/photos/photo_loader.h"
#include "bench_support.h"
#include "core/images/image_decoding.h"
#include "core/images/qt_image_compressor.h"
#include "platform/platform_registry.h"

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <optional>

namespace {

constexpr int kPhotos = 40;

struct Library {
  QTemporaryDir dir;
  QStringList paths;  // relative to the documents folder
  qint64 bytes = 0;

  Library() {
    qputenv("TIDEWICK_DOCUMENTS_DIR", QFile::encodeName(dir.path()));
    QDir(dir.path()).mkpath(QStringLiteral("photos/1/job/general"));
    QList<QByteArray> distinct;
    for (int seed = 0; seed < 4; ++seed) distinct << tw::bench::cameraJpeg(seed, 12, 92);  // about 3 MB each
    for (int i = 0; i < kPhotos; ++i) {
      const QString relative = QStringLiteral("photos/1/job/general/photo_20250314T093005_%1.jpg").arg(100000 + i);
      QFile file(dir.path() + QLatin1Char('/') + relative);
      file.open(QIODevice::WriteOnly);
      file.write(distinct[i % distinct.size()]);
      bytes += distinct[i % distinct.size()].size();
      paths << relative;
    }
    tw::PlatformRegistry::instance().add<tw::ImageCompressor>(std::make_shared<tw::QtImageCompressor>());
  }
  QString absolute(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }
};

Library& library() {
  static Library lib;
  return lib;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// The same work as the loader, with the photo decoded in full and shrunk
// afterwards.
std::optional<QByteArray> fullDecodeThenShrink(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  image =
      image.scaled(tw::fittedSize(image.size(), QSize(1200, 1200)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return tw::encodeImage(image, tw::CompressFormat::jpeg, 80);
}

void BM_LoaderBatch40(benchmark::State& state) {
  Library& lib = library();
  for (auto _ : state) {
    const auto results = tw::bench::runTask(tw::PhotoLoader::instance().loadResizedBatch(lib.paths));
    for (const auto& r : results) {
      if (!r) state.SkipWithError("a photo did not load");
    }
    benchmark::DoNotOptimize(results);
  }
  state.counters["photos"] = kPhotos;
  state.counters["MB_read"] = static_cast<double>(lib.bytes) / 1e6;
}
BENCHMARK(BM_LoaderBatch40)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_FullDecodeBatch40(benchmark::State& state) {
  Library& lib = library();
  QThreadPool pool;
  pool.setMaxThreadCount(tw::PhotoLoader::kInFlight);
  for (auto _ : state) {
    const QList<std::optional<QByteArray>> results = QtConcurrent::blockingMapped<QList<std::optional<QByteArray>>>(
        &pool, lib.paths, [&lib](const QString& p) { return fullDecodeThenShrink(readAll(lib.absolute(p))); });
    benchmark::DoNotOptimize(results);
  }
  state.counters["photos"] = kPhotos;
}
BENCHMARK(BM_FullDecodeBatch40)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_OnePhotoScaledDecode(benchmark::State& state) {
  const QByteArray bytes = readAll(library().absolute(library().paths.first()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(tw::compressImageBytes(bytes, 1200, 1200, 80, tw::CompressFormat::jpeg));
  }
}
BENCHMARK(BM_OnePhotoScaledDecode)->Unit(benchmark::kMillisecond);

void BM_OnePhotoFullDecode(benchmark::State& state) {
  const QByteArray bytes = readAll(library().absolute(library().paths.first()));
  for (auto _ : state) benchmark::DoNotOptimize(fullDecodeThenShrink(bytes));
}
BENCHMARK(BM_OnePhotoFullDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QGuiApplication>(argc, argv); }
