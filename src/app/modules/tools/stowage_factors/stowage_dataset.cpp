#include "modules/tools/stowage_factors/stowage_dataset.h"

#include "core/async/single_flight.h"
#include "core/async/tasks.h"
#include "core/utils/json.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace tw::stowage_factors {

namespace {

// The worker hands back its exception instead of throwing it, so callers see
// the original error rather than QtConcurrent's wrapper.
struct DecodeOutcome {
  std::optional<StowageDataset> dataset;
  std::exception_ptr error;
};

DecodeOutcome readAndDecode(const StowageDatasetLoader::Source& source) {
  try {
    return {StowageDataset::fromJsonText(source()), nullptr};
  } catch (...) {
    return {std::nullopt, std::current_exception()};
  }
}

}  // namespace

StowageDataset::StowageDataset() : StowageDataset(QList<StowageCargo>{}) {}

StowageDataset::StowageDataset(QList<StowageCargo> cargoes) {
  auto data = std::make_shared<Data>();
  data->bySlug.reserve(cargoes.size());
  for (qsizetype i = 0; i < cargoes.size(); ++i) data->bySlug.insert(cargoes[i].slug(), i);
  data->cargoes = std::move(cargoes);
  d_ = std::move(data);
}

StowageDataset StowageDataset::fromJsonDocument(const Json& document) {
  if (!document.is_object()) throw StowageFormatError("stowage factor catalogue: not a JSON object");
  const auto it = document.find("cargoes");
  if (it == document.end() || !it->is_array()) {
    throw StowageFormatError("stowage factor catalogue: \"cargoes\" must be an array");
  }
  QList<StowageCargo> cargoes;
  cargoes.reserve(qsizetype(it->size()));
  for (const Json& element : *it) {
    try {
      cargoes.append(StowageCargo::fromJson(element));
    } catch (const StowageFormatError& e) {
      throw StowageFormatError("stowage factor catalogue, entry " + std::to_string(cargoes.size() + 1) + ": " +
                               e.what());
    }
  }
  return StowageDataset(std::move(cargoes));
}

StowageDataset StowageDataset::fromJsonText(const QByteArray& text) {
  const std::optional<Json> document = tryParseJson(std::string_view(text.constData(), size_t(text.size())));
  if (!document) throw StowageFormatError("stowage factor catalogue: not valid JSON");
  return fromJsonDocument(*document);
}

QCoro::Task<StowageDataset> StowageDataset::load() {
  QCoro::Task<StowageDataset> loading = StowageDatasetLoader::instance().load();
  co_return co_await std::move(loading);
}

std::optional<StowageCargo> StowageDataset::cargoBySlug(const QString& slug) const {
  const auto it = d_->bySlug.constFind(slug);
  if (it == d_->bySlug.cend()) return std::nullopt;
  return d_->cargoes[*it];
}

struct StowageDatasetLoader::State {
  std::optional<StowageDataset> loaded;
  SingleFlight<StowageDataset> pending;
};

QString StowageDatasetLoader::resourcePath() {
  return QStringLiteral(":/assets/tools/stowage_factors/stowage-factors.json");
}

QByteArray StowageDatasetLoader::readResource() {
  QFile file(resourcePath());
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(
        QStringLiteral("cannot read %1: %2").arg(resourcePath(), file.errorString()).toStdString());
  }
  return file.readAll();
}

StowageDatasetLoader& StowageDatasetLoader::instance() {
  static StowageDatasetLoader loader;
  return loader;
}

StowageDatasetLoader::StowageDatasetLoader(Source source)
    : source_(std::move(source)), state_(std::make_shared<State>()) {}

std::optional<StowageDataset> StowageDatasetLoader::loaded() const { return state_->loaded; }

QCoro::Task<StowageDataset> StowageDatasetLoader::load() {
  if (state_->loaded) co_return StowageDataset(*state_->loaded);
  // Named locals, never temporaries inside the co_await expression: GCC 12
  // can destroy such temporaries twice.
  std::shared_ptr<State> state = state_;
  std::function<QCoro::Task<StowageDataset>()> start = [state, source = source_]() { return loadOnce(state, source); };
  QCoro::Task<StowageDataset> shared = state->pending.run(std::move(start));
  co_return co_await std::move(shared);
}

QCoro::Task<StowageDataset> StowageDatasetLoader::loadOnce(std::shared_ptr<State> state, Source source) {
  QFuture<DecodeOutcome> work = QtConcurrent::run(&readAndDecode, std::move(source));
  // Finish through the event loop even when the worker is already done, so
  // every caller of this turn shares the load.
  QCoro::Task<> turn = yieldToEventLoop();
  co_await std::move(turn);
  DecodeOutcome outcome = co_await work;
  if (outcome.error) std::rethrow_exception(outcome.error);
  state->loaded = outcome.dataset;
  co_return StowageDataset(*outcome.dataset);
}

}  // namespace tw::stowage_factors
