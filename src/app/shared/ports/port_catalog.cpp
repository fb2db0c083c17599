#include "shared/ports/port_catalog.h"

#include "core/async/single_flight.h"
#include "core/async/tasks.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace tw {

namespace {

// The worker hands back its exception instead of throwing it, so callers see
// the original error rather than QtConcurrent's wrapper.
struct DecodeOutcome {
  QList<Port> ports;
  std::exception_ptr error;
};

DecodeOutcome readAndDecode(const QString& path, const PortCatalog::FileReader& reader) {
  try {
    return {parsePortList(reader(path)), nullptr};
  } catch (...) {
    return {{}, std::current_exception()};
  }
}

}  // namespace

struct PortCatalog::State {
  std::optional<QList<Port>> loaded;
  SingleFlight<QList<Port>> pending;
};

QString PortCatalog::defaultPath() { return QStringLiteral(":/assets/tools/sea_distance/ports.json"); }

QByteArray PortCatalog::readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
  }
  return file.readAll();
}

PortCatalog& PortCatalog::instance() {
  static PortCatalog catalog;
  return catalog;
}

PortCatalog::PortCatalog(QString path, FileReader reader)
    : path_(std::move(path)), reader_(std::move(reader)), state_(std::make_shared<State>()) {}

std::optional<QList<Port>> PortCatalog::loadedPorts() const { return state_->loaded; }

QCoro::Task<QList<Port>> PortCatalog::load() {
  // Returned as a copy: QCoro's return_value moves from a non-const lvalue.
  if (state_->loaded) co_return QList<Port>(*state_->loaded);
  // Named locals, never temporaries inside the co_await expression: GCC 12
  // can destroy such temporaries twice.
  std::shared_ptr<State> state = state_;
  std::function<QCoro::Task<QList<Port>>()> start = [state, path = path_, reader = reader_]() {
    return loadOnce(state, path, reader);
  };
  QCoro::Task<QList<Port>> shared = state->pending.run(std::move(start));
  co_return co_await std::move(shared);
}

QCoro::Task<QList<Port>> PortCatalog::loadOnce(std::shared_ptr<State> state, QString path, FileReader reader) {
  // The worker gets the path, reads the file and returns the finished list;
  // nothing else is shared with it. Reading there too keeps the load
  // asynchronous, so callers in the same turn share even a failing read.
  QFuture<DecodeOutcome> work = QtConcurrent::run(&readAndDecode, std::move(path), std::move(reader));
  // Finish through the event loop even when the worker is already done (a
  // missing file fails at once), so every caller of this turn shares the load.
  QCoro::Task<> turn = yieldToEventLoop();
  co_await std::move(turn);
  DecodeOutcome outcome = co_await work;
  if (outcome.error) std::rethrow_exception(outcome.error);
  state->loaded = outcome.ports;
  co_return std::move(outcome.ports);
}

}  // namespace tw
