// The sea distance screen's first use: from the embedded route graph file to
// a graph ready to route (read, parse, build). The screen does this work on a
// worker while it opens; the interface thread only starts it and takes the
// result, which BM_InterfaceThreadShare measures.

#include "bench_support.h"
#include "modules/tools/sea_distance/screens/sea_distance_controller.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace tw;

namespace {

const QByteArray kEmptyOutline = R"({"type": "FeatureCollection", "features": []})";

// Read, parse and build, all on the calling thread.
void BM_ReadParseBuildGraph(benchmark::State& state) {
  for (auto _ : state) {
    const QByteArray graph = SeaDistanceController::readResource(SeaDistanceController::graphResourcePath());
    benchmark::DoNotOptimize(readSeaRoutingFiles(graph, kEmptyOutline));
  }
}
BENCHMARK(BM_ReadParseBuildGraph)->Unit(benchmark::kMillisecond);

// The same work handed to the worker pool as the screen does it: the time the
// calling thread spends, from starting the work to holding the built graph,
// minus the time it merely waits in its event loop.
void BM_InterfaceThreadShare(benchmark::State& state) {
  for (auto _ : state) {
    QElapsedTimer busy;
    busy.start();
    QFuture<SeaRoutingFiles> work = QtConcurrent::run([]() {
      const QByteArray graph = SeaDistanceController::readResource(SeaDistanceController::graphResourcePath());
      return readSeaRoutingFiles(graph, kEmptyOutline);
    });
    qint64 spent = busy.nsecsElapsed();
    work.waitForFinished();  // the event loop's idle wait in the program
    busy.restart();
    benchmark::DoNotOptimize(work.result());
    spent += busy.nsecsElapsed();
    state.SetIterationTime(double(spent) / 1e9);
  }
}
BENCHMARK(BM_InterfaceThreadShare)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QCoreApplication>(argc, argv); }
