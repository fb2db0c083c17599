#include "shared/widgets/thumbnail_loader.h"

#include "core/images/image_decoding.h"

#include <qcoro/qcorofuture.h>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace tw {

// Decoded through the photo pipeline's reader (allocation limit, orientation,
// reduced-size JPEG decoding), to cover a side x side square.
QImage decodeThumbnail(const QString& path, int side) {
  if (!QFileInfo(path).isFile()) return {};
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QSize box;  // invalid: full size
  QSize upright = reader.size();
  if (upright.isValid() && side > 0) {
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) upright.transpose();
    if (std::min(upright.width(), upright.height()) > side) {
      box = upright.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    }
  }
  const std::optional<QImage> decoded = decodeImageToFit(reader, box);
  if (!decoded) return {};
  QImage image = *decoded;
  // Readers that report no size up front decode in full.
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
