#include "core/images/qt_image_compressor.h"

#include "core/images/image_decoding.h"
#include "core/images/image_work_pool.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

namespace tw {

QCoro::Task<std::optional<QByteArray>> QtImageCompressor::compress(QByteArray bytes, int maxWidth, int maxHeight,
                                                                   int quality, CompressFormat format) {
  QFuture<std::optional<QByteArray>> work =
      QtConcurrent::run(imageWorkPool(), [bytes = std::move(bytes), maxWidth, maxHeight, quality, format]() {
        return compressImageBytes(bytes, maxWidth, maxHeight, quality, format);
      });
  co_return co_await work;
}

}  // namespace tw
