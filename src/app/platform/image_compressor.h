#pragma once
// Re-encodes image bytes at a bounded size: upright by the image's own
// orientation tag, without metadata.

#include <qcoro/qcorotask.h>
#include <QByteArray>

#include <optional>

namespace tw {

enum class CompressFormat { jpeg, png };

class ImageCompressor {
 public:
  static constexpr const char* kChannel = "tidewick/image_compress";
  virtual ~ImageCompressor() = default;
  // The image scaled down, proportions kept, to fit inside maxWidth x
  // maxHeight (never enlarged), encoded at quality. None when the bytes cannot
  // be decoded or encoded.
  virtual QCoro::Task<std::optional<QByteArray>> compress(QByteArray bytes, int maxWidth, int maxHeight, int quality,
                                                          CompressFormat format) = 0;
};

}  // namespace tw
