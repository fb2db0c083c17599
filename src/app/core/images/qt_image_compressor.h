#pragma once
// The image compressor of this program: Qt's image readers and writers on a
// thread of the image work pool (image_work_pool.h).

#include "platform/image_compressor.h"

namespace tw {

class QtImageCompressor final : public ImageCompressor {
 public:
  QCoro::Task<std::optional<QByteArray>> compress(QByteArray bytes, int maxWidth, int maxHeight, int quality,
                                                  CompressFormat format) override;
};

}  // namespace tw
