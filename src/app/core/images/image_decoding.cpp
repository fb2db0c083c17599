#include "core/images/image_decoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tw {
namespace {

void ensureAllocationLimit() {
  static std::once_flag once;
  std::call_once(once, [] { QImageReader::setAllocationLimit(kImageAllocationLimitMb); });
}

// A new image holding only the pixels: the source's text keys and colour
// profile stay behind. JPEG has no alpha, so transparency becomes white.
QImage pixelsOnly(QImage image, CompressFormat format) {
  if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
    image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  }
  const bool keepAlpha = format == CompressFormat::png && image.hasAlphaChannel();
  QImage out(image.size(), keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(keepAlpha ? Qt::transparent : Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, image);
  painter.end();
  return out;
}

// The size to decode at. A JPEG decodes fastest at exactly 1/2, 1/4 or 1/8
// of its size (the decoder scales while it transforms); any other size makes
// Qt run a slow line scaler after that. So a JPEG is decoded at the smallest
// of those fractions that still covers the target and shrunk the rest of the
// way afterwards. Other formats are asked for the target itself.
QSize decodeSize(const QByteArray& format, QSize stored, QSize target) {
  if (format != "jpeg" && format != "jpg") return target;
  int factor = 1;
  while (factor < 8 && stored.width() / (factor * 2) >= target.width() &&
         stored.height() / (factor * 2) >= target.height()) {
    factor *= 2;
  }
  return factor == 1 ? stored : QSize(stored.width() / factor, stored.height() / factor);
}

}  // namespace

QSize fittedSize(QSize source, QSize box) {
  if (!box.isValid() || box.isEmpty() || source.isEmpty()) return source;
  if (source.width() <= box.width() && source.height() <= box.height()) return source;
  const double scale =
      std::min(static_cast<double>(box.width()) / source.width(), static_cast<double>(box.height()) / source.height());
  const int w = std::clamp(static_cast<int>(std::lround(source.width() * scale)), 1, box.width());
  const int h = std::clamp(static_cast<int>(std::lround(source.height() * scale)), 1, box.height());
  return QSize(w, h);
}

std::optional<QImage> decodeImageToFit(QImageReader& reader, QSize box) {
  ensureAllocationLimit();
  reader.setAutoTransform(true);
  const QSize stored = reader.size();  // before the orientation tag is applied
  if (stored.isValid() && box.isValid() && !box.isEmpty()) {
    QSize storedBox = box;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) storedBox.transpose();
    const QSize target = fittedSize(stored, storedBox);
    if (target != stored) reader.setScaledSize(decodeSize(reader.format(), stored, target));
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  // Readers that report no size up front decode in full; fit afterwards.
  const QSize target = fittedSize(image.size(), box);
  if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<QImage> decodeImageToFit(const QByteArray& bytes, QSize box) {
  if (bytes.isEmpty()) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  return decodeImageToFit(reader, box);
}

std::optional<QImage> decodeImageFileToFit(const QString& path, QSize box) {
  QImageReader reader(path);
  return decodeImageToFit(reader, box);
}

std::optional<QByteArray> encodeImage(const QImage& image, CompressFormat format, int quality) {
  const QImage clean = pixelsOnly(image, format);
  if (clean.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, format == CompressFormat::jpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png"));
  // For PNG Qt reads the quality as a compression level; PNG stays lossless
  // at the writer's default compression instead.
  if (format == CompressFormat::jpeg) writer.setQuality(std::clamp(quality, 0, 100));
  if (!writer.write(clean) || bytes.isEmpty()) return std::nullopt;
  return bytes;
}

std::optional<QByteArray> compressImageBytes(const QByteArray& bytes, int maxWidth, int maxHeight, int quality,
                                             CompressFormat format) {
  try {
    if (maxWidth <= 0 || maxHeight <= 0) return std::nullopt;
    const std::optional<QImage> image = decodeImageToFit(bytes, QSize(maxWidth, maxHeight));
    if (!image) return std::nullopt;
    return encodeImage(*image, format, quality);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tw
