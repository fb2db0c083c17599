#pragma once
// The one shared port list of a run, loaded from the shipped data file.
//
// load() reads and decodes the file on one background worker. Callers during
// a load share it; after a success the list is kept for the run and never
// read again; after a failure nothing is kept and the next load() starts
// afresh. All state is touched on the interface thread only; the worker gets
// the path and returns the finished list.

#include "shared/ports/port.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tw {

class PortCatalog {
 public:
  // Reads a whole file; throws std::runtime_error when it cannot. Runs on
  // the background worker.
  using FileReader = std::function<QByteArray(const QString& path)>;

  static QString defaultPath();  // ":/assets/tools/sea_distance/ports.json"
  static QByteArray readFile(const QString& path);

  // The catalogue of the shipped list, created on first use.
  static PortCatalog& instance();

  explicit PortCatalog(QString path = defaultPath(), FileReader reader = &PortCatalog::readFile);
  PortCatalog(const PortCatalog&) = delete;
  PortCatalog& operator=(const PortCatalog&) = delete;

  // The list, loading it first when needed. Fails with the load's error
  // (std::runtime_error for an unreadable file, PortFormatError for a bad
  // list).
  QCoro::Task<QList<Port>> load();

  // The list when a load has succeeded; none before. For readers that must
  // not wait.
  std::optional<QList<Port>> loadedPorts() const;

 private:
  struct State;
  static QCoro::Task<QList<Port>> loadOnce(std::shared_ptr<State> state, QString path, FileReader reader);

  QString path_;
  FileReader reader_;
  std::shared_ptr<State> state_;  // shared with a running load, which may outlive this object
};

}  // namespace tw
