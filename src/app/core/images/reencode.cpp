#include "core/images/reencode.h"

#include "platform/image_compressor.h"
#include "platform/platform_registry.h"

namespace tw {

QCoro::Task<std::optional<QByteArray>> reencodeBounded(QByteArray bytes, ReencodeFormat format, int maxDimension,
                                                       int quality) {
  try {
    const CompressFormat out = format == ReencodeFormat::png ? CompressFormat::png : CompressFormat::jpeg;
    std::shared_ptr<ImageCompressor> compressor = PlatformRegistry::instance().shared<ImageCompressor>();
    std::optional<QByteArray> result =
        co_await compressor->compress(std::move(bytes), maxDimension, maxDimension, quality, out);
    if (!result || result->isEmpty()) co_return std::nullopt;
    co_return result;
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace tw
