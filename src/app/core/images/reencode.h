#pragma once
// Re-encoding of image bytes of any readable format to a bounded JPEG or PNG,
// through the platform's image compressor.

#include <qcoro/qcorotask.h>
#include <QByteArray>

#include <optional>

namespace tw {

enum class ReencodeFormat { jpeg, png };

// The image turned upright by its orientation tag, scaled down so that its
// longer side is at most maxDimension (never enlarged), without metadata.
// None on any failure (undecodable bytes, HEIC, a failing compressor); never
// throws.
QCoro::Task<std::optional<QByteArray>> reencodeBounded(QByteArray bytes, ReencodeFormat format, int maxDimension,
                                                       int quality = 90);

}  // namespace tw
