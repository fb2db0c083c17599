// The port list is decoded once per run; the search runs on every keystroke
// of a port field and must never make typing lag.

#include "shared/ports/port.h"
#include "shared/ports/port_catalog.h"
#include "shared/ports/port_search.h"

#include <benchmark/benchmark.h>
#include <QString>

namespace {

const QByteArray& shippedText() {
  static const QByteArray text = tw::PortCatalog::readFile(tw::PortCatalog::defaultPath());
  return text;
}

const QList<tw::Port>& shippedPorts() {
  static const QList<tw::Port> ports = tw::parsePortList(shippedText());
  return ports;
}

void BM_ParsePortList(benchmark::State& state) {
  const QByteArray& text = shippedText();
  for (auto _ : state) benchmark::DoNotOptimize(tw::parsePortList(text));
  state.counters["ports"] = double(shippedPorts().size());
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ParsePortList)->Unit(benchmark::kMillisecond);

// A query typed letter by letter: the prefixes of a real port name. Short
// prefixes fill the 8 results in the first pass; longer ones run all five.
void BM_SearchTyping(benchmark::State& state) {
  const QString query = QStringLiteral("saint petersburg").left(int(state.range(0)));
  const QList<tw::Port>& ports = shippedPorts();
  for (auto _ : state) benchmark::DoNotOptimize(tw::searchPorts(query, ports));
  state.SetLabel(query.toStdString());
}
BENCHMARK(BM_SearchTyping)->DenseRange(2, 10)->Unit(benchmark::kMicrosecond);

// The worst case: nothing matches, so all five passes scan the whole list.
void BM_SearchNoMatch(benchmark::State& state) {
  const QString query = QStringLiteral("qxzqxzqxzq").left(int(state.range(0)));
  const QList<tw::Port>& ports = shippedPorts();
  for (auto _ : state) benchmark::DoNotOptimize(tw::searchPorts(query, ports));
  state.SetLabel(query.toStdString());
}
BENCHMARK(BM_SearchNoMatch)->DenseRange(2, 10)->Unit(benchmark::kMicrosecond);

// The sea distance tool's picker asks for up to 60 results.
void BM_SearchLimit60(benchmark::State& state) {
  const QString query = QStringLiteral("port");
  const QList<tw::Port>& ports = shippedPorts();
  for (auto _ : state) benchmark::DoNotOptimize(tw::searchPorts(query, ports, 60));
}
BENCHMARK(BM_SearchLimit60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
