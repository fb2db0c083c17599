// The barcode scanner on a camera-sized photo: a 4000 x 3000 JPEG (about the
// size of a phone camera's shots) with one Code 128 on a coil label. Beside
// it the same photo read at full size only, which is what the half-size pass
// saves, and a photo without a barcode, which takes both passes.

#include "barcode_images.h"
#include "bench_support.h"
#include "core/barcodes/barcode_reading.h"
#include "core/barcodes/zxing_barcode_scanner.h"
#include "core/images/image_decoding.h"

#include <benchmark/benchmark.h>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr QSize kPhotoSize(4000, 3000);
const QString kCode = QStringLiteral("SC-2025-004711");

// Gradients, shapes and sensor-like noise, so the JPEG has the detail of a
// real photo; with a white label carrying the Code 128 when asked.
QByteArray photoJpeg(bool withBarcode) {
  QImage image(kPhotoSize, QImage::Format_RGB32);
  QLinearGradient steel(0, 0, kPhotoSize.width(), kPhotoSize.height());
  steel.setColorAt(0, QColor(150, 155, 160));
  steel.setColorAt(1, QColor(60, 62, 70));
  QPainter painter(&image);
  painter.fillRect(image.rect(), steel);
  painter.setRenderHint(QPainter::Antialiasing);
  QRandomGenerator random(7);
  for (int i = 0; i < 200; ++i) {
    painter.setPen(QPen(QColor::fromRgb(random.generate()), random.bounded(2, 12)));
    painter.drawEllipse(QPointF(random.bounded(4000), random.bounded(3000)), random.bounded(50, 900),
                        random.bounded(50, 900));
  }
  if (withBarcode) {
    const QImage symbol = tw::test::barcodeImage(ZXing::BarcodeFormat::Code128, kCode, QSize(900, 220));
    painter.fillRect(QRect(QPoint(1500, 1300), symbol.size() + QSize(200, 200)), Qt::white);
    painter.drawImage(QPoint(1600, 1400), symbol);
  }
  painter.end();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int n = static_cast<int>(random.bounded(24)) - 12;
      const QRgb p = line[x];
      line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 92);
  return bytes;
}

struct Photos {
  QTemporaryDir dir;
  QString withBarcode = dir.filePath(QStringLiteral("coil_label.jpg"));
  QString withoutBarcode = dir.filePath(QStringLiteral("coil_side.jpg"));

  Photos() {
    for (const auto& [path, barcode] : {std::pair{withBarcode, true}, std::pair{withoutBarcode, false}}) {
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write(photoJpeg(barcode));
    }
  }
};

Photos& photos() {
  static Photos p;
  return p;
}

void BM_ScanImageFile(benchmark::State& state) {
  tw::ZxingBarcodeScanner scanner;
  const QString path = photos().withBarcode;
  for (auto _ : state) {
    const QList<tw::ScannedBarcode> found = tw::bench::runTask(scanner.scanImageFile(path));
    if (found.size() != 1 || found.first().text != kCode) state.SkipWithError("the barcode was not read");
  }
}
BENCHMARK(BM_ScanImageFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The photo decoded and read at full size, without the half-size pass.
void BM_ScanFullSizeOnly(benchmark::State& state) {
  const QString path = photos().withBarcode;
  for (auto _ : state) {
    QImageReader reader(path);
    const std::optional<QImage> image = tw::decodeImageToFit(reader, QSize());
    const QList<tw::ScannedBarcode> found = image ? tw::readBarcodes(*image) : QList<tw::ScannedBarcode>{};
    if (found.size() != 1) state.SkipWithError("the barcode was not read");
  }
}
BENCHMARK(BM_ScanFullSizeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ScanPhotoWithoutBarcode(benchmark::State& state) {
  tw::ZxingBarcodeScanner scanner;
  const QString path = photos().withoutBarcode;
  for (auto _ : state) {
    if (!tw::bench::runTask(scanner.scanImageFile(path)).isEmpty()) state.SkipWithError("a barcode was invented");
  }
}
BENCHMARK(BM_ScanPhotoWithoutBarcode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

int main(int argc, char** argv) { return tw::bench::runBenchmarks<QGuiApplication>(argc, argv); }
