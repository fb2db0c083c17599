#include "barcode_images.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <QPainter>

namespace tw::test {

QImage barcodeImage(ZXing::BarcodeFormat format, const QString& text, QSize size) {
  const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(format)
                                      .setMargin(10)
                                      .setEncoding(ZXing::CharacterSet::UTF8)
                                      .encode(text.toStdWString(), size.width(), size.height());
  QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
  for (int y = 0; y < matrix.height(); ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < matrix.width(); ++x) line[x] = matrix.get(x, y) ? 0 : 255;
  }
  return image;
}

QImage barcodeScene(ZXing::BarcodeFormat format, const QString& text, QSize symbolSize, QSize canvasSize) {
  const QImage symbol = barcodeImage(format, text, symbolSize);
  QImage scene(canvasSize, QImage::Format_RGB32);
  scene.fill(QColor(110, 104, 98));
  QPainter painter(&scene);
  const QRect label(
      QPoint((canvasSize.width() - symbol.width()) / 2 - 20, (canvasSize.height() - symbol.height()) / 2 - 20),
      symbol.size() + QSize(40, 40));
  painter.fillRect(label, Qt::white);
  painter.drawImage(label.topLeft() + QPoint(20, 20), symbol);
  painter.end();
  return scene;
}

}  // namespace tw::test
