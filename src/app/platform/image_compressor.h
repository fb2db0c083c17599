#pragma once
// Re-encodes image bytes at a bounded size: upright by the image's own
// orientation tag, without metadata. Implemented with the photo intake.

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tw {

enum class CompressFormat { jpeg, png };

class ImageCompressor {
 public:
  static constexpr const char* kChannel = "tidewick/image_compress";
  virtual ~ImageCompressor() = default;
  // None when the bytes cannot be decoded or encoded.
  virtual QCoro::Task<std::optional<QByteArray>> compress(QByteArray bytes, int minWidth, int minHeight,
                                                          int quality, CompressFormat format) = 0;
};

}  // namespace tw
