// Cloud sync transfers: uploading and downloading a 30 MB job bundle over
// loopback through the sync client. The sync server double runs in a child
// process, so its own copy of the bundle does not count; each run reports how
// far this process's peak resident memory rose during a transfer
// (peak_rss_growth_MB). Bundles are streamed, so it must stay under 16 MiB.

#include "bench_support.h"
#include "core/sync/sync_client.h"
#include "sync_server_double.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace {

using tw::bench::peakGrowthMb;
using tw::bench::resetPeak;
using tw::bench::runTask;

constexpr size_t kBundleBytes = 30 * 1000 * 1000;
constexpr long long kUserId = 1;
const char* const kToken = "bench-token";
const char* const kJobUuid = "bench-0000-4000-8000-000000000001";

uint16_t serverPort = 0;

// Serves until the parent closes its end of the pipe. The request log is
// emptied now and then: it keeps every upload's body.
void runServer(int portPipe, int lifePipe) {
  tw::test::SyncServerDouble server([](const std::string& token) -> std::optional<long long> {
    if (token == kToken) return kUserId;
    return std::nullopt;
  });
  const uint16_t port = server.http().port();
  if (write(portPipe, &port, sizeof port) != sizeof port) return;
  close(portPipe);
  while (true) {
    pollfd wait{lifePipe, POLLIN, 0};
    if (poll(&wait, 1, 200) != 0) break;
    server.http().clearLog();
  }
}

struct Fixture {
  Fixture() {
    tw::SyncClient::Options options;
    options.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(serverPort);
    options.tokenProvider = [] { return std::optional<QString>(QString::fromLatin1(kToken)); };
    options.refresher = []() -> QCoro::Task<bool> { co_return false; };
    client.emplace(options);

    {
      // A bundle whose bulk is incompressible, as photos are.
      std::mt19937_64 random(11);
      std::string padding(kBundleBytes, '\0');
      auto* words = reinterpret_cast<uint64_t*>(padding.data());
      for (size_t i = 0; i < kBundleBytes / 8; ++i) words[i] = random();
      const std::string bytes = tw::test::SyncServerDouble::makeBundle(
          {kJobUuid, "Bench", std::string("Ocean Star"), std::string("Rotterdam"), "2025-01-31", std::move(padding)});
      size = bytes.size();
      QFile file(upload());
      file.open(QIODevice::WriteOnly);
      file.write(bytes.data(), qint64(bytes.size()));
    }
    // The first upload also sets up the connection; its growth is reported apart.
    const long long baseline = resetPeak();
    version = runTask(client->putJob(kJobUuid, upload(), QStringLiteral("hash"), QStringLiteral("Bench"), 0)).version;
    firstUploadGrowthMb = peakGrowthMb(baseline);
  }

  QString upload() const { return dir.filePath(QStringLiteral("push.twjob")); }
  QString download() const { return dir.filePath(QStringLiteral("in/server.twjob")); }

  QTemporaryDir dir;
  std::optional<tw::SyncClient> client;
  size_t size = 0;
  long long version = 0;
  double firstUploadGrowthMb = 0;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_UploadBundle(benchmark::State& state) {
  Fixture& f = fixture();
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const long long baseline = resetPeak();
    state.ResumeTiming();
    f.version =
        runTask(f.client->putJob(kJobUuid, f.upload(), QStringLiteral("hash"), QStringLiteral("Bench"), f.version))
            .version;
    state.PauseTiming();
    peak = std::max(peak, peakGrowthMb(baseline));
    state.ResumeTiming();
  }
  state.counters["peak_rss_growth_MB"] = peak;
  state.counters["first_upload_growth_MB"] = f.firstUploadGrowthMb;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_UploadBundle)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownloadBundle(benchmark::State& state) {
  Fixture& f = fixture();
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(f.download());
    const long long baseline = resetPeak();
    state.ResumeTiming();
    const tw::DownloadedBundle bundle = runTask(f.client->downloadJob(kJobUuid, f.download()));
    state.PauseTiming();
    peak = std::max(peak, peakGrowthMb(baseline));
    if (bundle.version != f.version || QFile(f.download()).size() != qint64(f.size)) {
      state.SkipWithError("download differs from the upload");
    }
    state.ResumeTiming();
  }
  state.counters["peak_rss_growth_MB"] = peak;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
}
BENCHMARK(BM_DownloadBundle)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The server process starts before any thread of this one.
  int portPipe[2];
  int lifePipe[2];
  if (pipe(portPipe) != 0 || pipe(lifePipe) != 0) return 1;
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(portPipe[0]);
    close(lifePipe[1]);
    runServer(portPipe[1], lifePipe[0]);
    _exit(0);
  }
  close(portPipe[1]);
  close(lifePipe[0]);
  if (read(portPipe[0], &serverPort, sizeof serverPort) != sizeof serverPort) return 1;
  close(portPipe[0]);

  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  close(lifePipe[1]);
  waitpid(child, nullptr, 0);
  return 0;
}
