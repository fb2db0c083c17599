#include "core/barcodes/barcode_reading.h"

#include "core/images/image_decoding.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <QImageReader>

#include <array>
#include <utility>

namespace tw {
namespace {

// Photos whose longer side reaches this are read at half size first.
constexpr int kHalfSizeFrom = 2400;

QString formatName(ZXing::BarcodeFormat format) {
  using F = ZXing::BarcodeFormat;
  static constexpr std::array<std::pair<F, const char*>, 17> kNames{{
      {F::Aztec, "AZTEC"},
      {F::Codabar, "CODABAR"},
      {F::Code39, "CODE_39"},
      {F::Code93, "CODE_93"},
      {F::Code128, "CODE_128"},
      {F::DataBar, "DATA_BAR"},
      {F::DataBarExpanded, "DATA_BAR_EXPANDED"},
      {F::DataMatrix, "DATA_MATRIX"},
      {F::EAN8, "EAN_8"},
      {F::EAN13, "EAN_13"},
      {F::ITF, "ITF"},
      {F::MaxiCode, "MAXICODE"},
      {F::PDF417, "PDF_417"},
      {F::QRCode, "QR_CODE"},
      {F::MicroQRCode, "MICRO_QR_CODE"},
      {F::UPCA, "UPC_A"},
      {F::UPCE, "UPC_E"},
  }};
  for (const auto& [value, name] : kNames) {
    if (value == format) return QString::fromLatin1(name);
  }
  return QString::fromLatin1(ZXing::ToString(format));
}

QList<ScannedBarcode> readBarcodesOrThrow(const QImage& image) {
  if (image.isNull()) return {};
  const QImage gray =
      image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
  if (gray.isNull()) return {};
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  // No formats named: every symbology zxing-cpp reads. zxing-cpp 1.4's own
  // downscaled pass aborts the process (a failed assertion) when it meets a
  // linear barcode found at full size as well, so it stays off; large photos
  // get a half-size pass of our own instead.
  const ZXing::DecodeHints hints = ZXing::DecodeHints().setTryHarder(true).setTryRotate(true).setTryDownscale(false);
  QList<ScannedBarcode> found;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (!result.isValid()) continue;
    found << ScannedBarcode{QString::fromStdString(result.text()), formatName(result.format())};
  }
  return found;
}

std::optional<QImage> decodeFile(const QString& path, QSize box) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  return decodeImageToFit(reader, box);
}

}  // namespace

QList<ScannedBarcode> readBarcodes(const QImage& image) {
  try {
    return readBarcodesOrThrow(image);
  } catch (...) {
    return {};
  }
}

QList<ScannedBarcode> readBarcodesInFile(const QString& path) {
  try {
    QSize stored;
    {
      QImageReader probe(path);
      probe.setDecideFormatFromContent(true);
      stored = probe.size();
    }
    if (stored.isValid() && std::max(stored.width(), stored.height()) >= kHalfSizeFrom) {
      const int side = std::max(stored.width(), stored.height()) / 2;
      if (const std::optional<QImage> half = decodeFile(path, QSize(side, side))) {
        QList<ScannedBarcode> found = readBarcodesOrThrow(*half);
        if (!found.isEmpty()) return found;
      }
    }
    const std::optional<QImage> full = decodeFile(path, QSize());
    return full ? readBarcodesOrThrow(*full) : QList<ScannedBarcode>{};
  } catch (...) {
    return {};
  }
}

}  // namespace tw
