#pragma once
// Decodes photo thumbnails on a small background pool: files are read with
// an allocation limit, turned upright by their orientation tag and decoded
// at a reduced size. A path already being decoded is not decoded twice: later
// callers wait for the same result.

#include "core/async/single_flight.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <memory>

namespace tw {

// The image at path scaled so that its shorter side is at most side pixels
// (aspect kept); a null image when the file is missing or cannot be decoded.
// Safe on any thread.
QImage decodeThumbnail(const QString& path, int side);

class ThumbnailLoader {
 public:
  static ThumbnailLoader& instance();
  explicit ThumbnailLoader(int maxThreads = 2);
  ~ThumbnailLoader();

  // Loads still running when the loader goes away finish on their own.
  QCoro::Task<QImage> load(QString path, int side);

  // Decodes started on the pool so far (tests).
  int decodesStarted() const { return state_->decodes; }

 private:
  struct State {
    QThreadPool pool;
    QHash<QString, std::shared_ptr<SingleFlight<QImage>>> inFlight;
    int decodes = 0;
  };
  static QCoro::Task<QImage> loadWith(std::shared_ptr<State> state, QString path, int side);

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tw
