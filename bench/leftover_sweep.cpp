// The start-up sweep of files a crash left half written, over a documents
// folder holding 4,000 and 40,000 of them (spread over job folders, 100 to a
// folder, beside the files that stay). Its time grows with their number, not
// with its square: 40,000 take at most about ten times as long as 4,000.

#include "core/utils/crash_leftovers.h"

#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int kPerFolder = 100;

// Leftovers named as the writers name them, last changed a day ago, and one
// photo of the surveyor's beside each.
void makeLeftovers(const QString& root, int count) {
  const struct timespec dayAgo { ::time(nullptr) - 86400, 0 };
  const struct timespec times[2] = {dayAgo, dayAgo};
  for (int i = 0; i < count; ++i) {
    const QString folder = root + QStringLiteral("/photos/%1/job/general").arg(i / kPerFolder);
    if (i % kPerFolder == 0) {
      QDir().mkpath(folder);
      QFile kept(folder + QStringLiteral("/photo_kept.jpg"));
      kept.open(QIODevice::WriteOnly);
    }
    const QByteArray path =
        QFile::encodeName(folder + QStringLiteral("/.photo_%1.jpg.tw-%2").arg(i).arg(i, 8, 16, QLatin1Char('0')));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    ::futimens(fd, times);
    ::close(fd);
  }
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void BM_SweepLeftovers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  const QString root = dir.path() + QStringLiteral("/documents");
  const QList<tw::LeftoverPlace> places{{root, true}};
  // Each removal is logged; the console is not what is measured.
  const QtMessageHandler previous = qInstallMessageHandler(quiet);
  for (auto _ : state) {
    state.PauseTiming();
    makeLeftovers(root, count);
    state.ResumeTiming();
    const QStringList removed = tw::removeCrashLeftovers(places, QDateTime::currentDateTimeUtc());
    state.PauseTiming();
    if (removed.size() != count) state.SkipWithError("the sweep did not remove every leftover");
    state.ResumeTiming();
  }
  qInstallMessageHandler(previous);
  state.counters["leftovers"] = count;
}
BENCHMARK(BM_SweepLeftovers)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
