#pragma once
// Helpers the benchmark programs share: their main routine, running a task on
// the event loop, the process's peak resident memory around an operation, and
// camera-sized photos stored once and linked in wherever a job holds them.

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <unistd.h>
#include <algorithm>
#include <exception>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tw::bench {

// A benchmark program's main routine: the Qt application of type App, on the
// offscreen platform unless QT_QPA_PLATFORM names another (a QCoreApplication
// has none), then the benchmarks the command line selects.
template <class App>
int runBenchmarks(int argc, char** argv) {
  if constexpr (!std::is_same_v<App, QCoreApplication>) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  App app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Runs the event loop until the task is done; rethrows its failure.
template <typename T>
T runTask(QCoro::Task<T> task) {
  QEventLoop loop;
  bool done = false;
  std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
  std::exception_ptr error;
  auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        result.emplace(0);
      } else {
        result.emplace(co_await std::move(t));
      }
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
    loop.quit();
  };
  auto running = runner(std::move(task));
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
  }
  return 0;
}

// Resets the peak (VmHWM) to the current resident size and answers it.
inline long long resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusKb("VmRSS");
}

// How far the peak rose above the baseline, in MiB.
inline double peakGrowthMb(long long baselineKb) {
  return static_cast<double>(statusKb("VmHWM") - baselineKb) / 1024.0;
}

// Runs a report export once per iteration (exportReport answers the saved
// report's path) and reports the process's peak resident memory ("peak_MB"),
// how far the export raised it ("growth_MB", the largest of the iterations)
// and the report's size ("docx_MB"), in MiB; each report is removed after it
// is measured.
template <typename ExportReport>
void measureExportMemory(benchmark::State& state, ExportReport exportReport) {
  double growthMb = 0;
  double peakMb = 0;
  double docxMb = 0;
  for (auto _ : state) {
    const long long baseline = resetPeak();
    const QString saved = exportReport();
    growthMb = std::max(growthMb, peakGrowthMb(baseline));
    peakMb = std::max(peakMb, static_cast<double>(statusKb("VmHWM")) / 1024.0);
    docxMb = static_cast<double>(QFileInfo(saved).size()) / (1024.0 * 1024.0);
    QFile::remove(saved);
  }
  state.counters["peak_MB"] = peakMb;
  state.counters["growth_MB"] = growthMb;
  state.counters["docx_MB"] = docxMb;
}

// A picture with gradients, shapes and sensor-like noise (each channel moved
// by up to `noise` either way), so its JPEG has the detail and the size (about
// 2.5 MB at the defaults) of a phone camera's 12-megapixel shot.
inline QByteArray cameraJpeg(int seed, int noise = 8, int quality = 90) {
  constexpr int kWidth = 4000;
  constexpr int kHeight = 3000;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor::fromHsv((seed * 50) % 360, 120, 230));
  sky.setColorAt(1, QColor::fromHsv((seed * 50 + 120) % 360, 160, 90));
  QPainter painter(&image);
  painter.fillRect(image.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  QRandomGenerator random(static_cast<quint32>(seed));
  for (int i = 0; i < 300; ++i) {
    painter.setBrush(QColor::fromRgb(random.generate()));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(random.bounded(kWidth), random.bounded(kHeight)), random.bounded(20, 300),
                        random.bounded(20, 300));
  }
  painter.end();
  for (int y = 0; y < kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const int n = static_cast<int>(random.bounded(2 * noise)) - noise;
      const QRgb p = line[x];
      line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", quality);
  return bytes;
}

// Writes `count` distinct camera pictures into `folder` and answers their paths.
inline QStringList writeCameraPictures(const QString& folder, int count) {
  QDir().mkpath(folder);
  QStringList paths;
  for (int seed = 0; seed < count; ++seed) {
    paths << QDir(folder).filePath(QStringLiteral("picture_%1.jpg").arg(seed));
    QFile file(paths.last());
    file.open(QIODevice::WriteOnly);
    file.write(cameraJpeg(seed));
  }
  return paths;
}

// Makes `target` (and its folder) a hard link to `source`, so many stored
// photos take the disk of one.
inline void linkPicture(const QString& source, const QString& target) {
  QDir().mkpath(QFileInfo(target).path());
  if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
    throw std::runtime_error("could not link a photo");
  }
}

}  // namespace tw::bench
