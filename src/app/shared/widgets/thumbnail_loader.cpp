#include "shared/widgets/thumbnail_loader.h"

#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace tw {

QImage decodeThumbnail(const QString& path, int side) {
  if (!QFileInfo(path).isFile()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(256);  // megabytes
  const QSize size = reader.size();
  if (size.isValid() && side > 0 && std::min(size.width(), size.height()) > side) {
    reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (side > 0 && std::min(image.width(), image.height()) > side) {
    image = image.scaled(image.size().scaled(side, side, Qt::KeepAspectRatioByExpanding), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  }
  return image;
}

ThumbnailLoader& ThumbnailLoader::instance() {
  static ThumbnailLoader* loader = new ThumbnailLoader;  // lives for the whole program
  return *loader;
}

ThumbnailLoader::ThumbnailLoader(int maxThreads) { state_->pool.setMaxThreadCount(std::max(1, maxThreads)); }

ThumbnailLoader::~ThumbnailLoader() = default;

QCoro::Task<QImage> ThumbnailLoader::load(QString path, int side) { return loadWith(state_, std::move(path), side); }

QCoro::Task<QImage> ThumbnailLoader::loadWith(std::shared_ptr<State> state, QString path, int side) {
  const QString key = path + QLatin1Char('|') + QString::number(side);
  std::shared_ptr<SingleFlight<QImage>> flight = state->inFlight.value(key);
  if (!flight) {
    flight = std::make_shared<SingleFlight<QImage>>();
    state->inFlight.insert(key, flight);
  }
  State* shared = state.get();  // kept alive by this frame
  // A named local: GCC 12 destroys temporaries with destructors inside a
  // co_await expression twice.
  std::function<QCoro::Task<QImage>()> decode = [shared, path, side]() -> QCoro::Task<QImage> {
    ++shared->decodes;
    co_return co_await QtConcurrent::run(&shared->pool, decodeThumbnail, path, side);
  };
  QCoro::Task<QImage> decoded = flight->run(std::move(decode));
  QImage image = co_await std::move(decoded);
  if (state->inFlight.value(key) == flight && !flight->running()) state->inFlight.remove(key);
  co_return image;
}

}  // namespace tw
