#pragma once
// Barcode pictures for tests, drawn by zxing-cpp's writer.

#include <ZXing/BarcodeFormat.h>
#include <QImage>
#include <QString>

namespace tw::test {

// The symbol of text in format, black on white with a quiet zone, scaled to
// about size (QR codes stay square).
QImage barcodeImage(ZXing::BarcodeFormat format, const QString& text, QSize size);

// A photo-like picture: a grey canvas of canvasSize with the symbol on a
// white label at its centre.
QImage barcodeScene(ZXing::BarcodeFormat format, const QString& text, QSize symbolSize, QSize canvasSize);

}  // namespace tw::test
