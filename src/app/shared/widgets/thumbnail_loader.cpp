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

ThumbnailLoader::ThumbnailLoader(int maxThreads) { pool_.setMaxThreadCount(std::max(1, maxThreads)); }

ThumbnailLoader::~ThumbnailLoader() { pool_.waitForDone(); }

QCoro::Task<QImage> ThumbnailLoader::load(QString path, int side) {
  const QString key = path + QLatin1Char('|') + QString::number(side);
  std::shared_ptr<SingleFlight<QImage>> flight = inFlight_.value(key);
  if (!flight) {
    flight = std::make_shared<SingleFlight<QImage>>();
    inFlight_.insert(key, flight);
  }
  QThreadPool* pool = &pool_;
  int* decodes = &decodes_;
  QImage image = co_await flight->run([pool, decodes, path, side]() -> QCoro::Task<QImage> {
    ++*decodes;
    co_return co_await QtConcurrent::run(pool, decodeThumbnail, path, side);
  });
  if (inFlight_.value(key) == flight && !flight->running()) inFlight_.remove(key);
  co_return image;
}

}  // namespace tw
