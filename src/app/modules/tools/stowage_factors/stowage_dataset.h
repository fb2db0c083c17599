#pragma once
// The stowage factor catalogue shipped with the program: its cargoes in file
// order with an index by slug, and the one load per run that the list screen
// asks for on every rebuild.

#include "modules/tools/stowage_factors/stowage_cargo.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace tw::stowage_factors {

class StowageDataset {
 public:
  StowageDataset();
  // Builds the slug index in list order: of two cargoes with one slug, the
  // index gives the later, while the list keeps both.
  explicit StowageDataset(QList<StowageCargo> cargoes);

  // {"cargoes": [cargo objects]}. Throws StowageFormatError for a document
  // that is not an object, "cargoes" that is not an array or any bad cargo.
  static StowageDataset fromJsonDocument(const nlohmann::ordered_json& document);
  // The catalogue text as a whole: JSON whose top level is an object.
  static StowageDataset fromJsonText(const QByteArray& text);

  // The shipped catalogue, read and decoded on a worker at the first call
  // and kept for the rest of the run (StowageDatasetLoader::instance()).
  static QCoro::Task<StowageDataset> load();

  const QList<StowageCargo>& cargoes() const { return d_->cargoes; }
  std::optional<StowageCargo> cargoBySlug(const QString& slug) const;

 private:
  struct Data {
    QList<StowageCargo> cargoes;
    QHash<QString, qsizetype> bySlug;  // index into cargoes
  };
  std::shared_ptr<const Data> d_;
};

// Reads the catalogue once and keeps it. Callers during a load share it;
// after a failure nothing is kept and the next load() reads again. State is
// touched on the interface thread only; the worker runs the source and the
// decoding and hands back the finished dataset.
class StowageDatasetLoader {
 public:
  // Returns the catalogue's text; throws std::runtime_error when it cannot.
  // Runs on the worker.
  using Source = std::function<QByteArray()>;

  static QString resourcePath();  // ":/assets/tools/stowage_factors/stowage-factors.json"
  // The embedded catalogue (never a file of the working directory).
  static QByteArray readResource();

  // The loader of the shipped catalogue, created on first use.
  static StowageDatasetLoader& instance();

  explicit StowageDatasetLoader(Source source = &StowageDatasetLoader::readResource);
  StowageDatasetLoader(const StowageDatasetLoader&) = delete;
  StowageDatasetLoader& operator=(const StowageDatasetLoader&) = delete;

  // The dataset, loading it first when needed. Fails with the load's error
  // (std::runtime_error for an unreadable source, StowageFormatError for a
  // malformed catalogue).
  QCoro::Task<StowageDataset> load();

  // The dataset once a load has succeeded; none before.
  std::optional<StowageDataset> loaded() const;

 private:
  struct State;
  static QCoro::Task<StowageDataset> loadOnce(std::shared_ptr<State> state, Source source);

  Source source_;
  std::shared_ptr<State> state_;  // shared with a running load, which may outlive this object
};

}  // namespace tw::stowage_factors
