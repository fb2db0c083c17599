// The zxing-cpp barcode scanner on still image files: each symbology reads
// back with its text and format, GS1 separators survive, files that are not
// readable images give no barcodes, and the work leaves the UI thread free.

#include "barcode_images.h"
#include "core/barcodes/zxing_barcode_scanner.h"
#include "image_bytes.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QTransform>

using namespace tw;
using tw::test::awaitTask;
using ZXing::BarcodeFormat;

namespace {

class BarcodeScannerTest : public test::TidewickTest {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = env.scratchDir() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  QList<ScannedBarcode> scan(const QString& path) { return awaitTask(scanner.scanImageFile(path)); }

  ZxingBarcodeScanner scanner;
};

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, 90);
  return bytes;
}

// One PNG chunk: length, type, data and checksum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
  QByteArray chunk;
  const auto appendBigEndian = [&chunk](quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) chunk.append(static_cast<char>((v >> shift) & 0xff));
  };
  appendBigEndian(static_cast<quint32>(data.size()));
  const QByteArray body = type + data;
  chunk += body;
  appendBigEndian(
      static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))));
  return chunk;
}

// A well-formed PNG announcing width x height pixels with almost no pixel
// data: reading it would allocate the whole announced size.
QByteArray hugePng(quint32 width, quint32 height) {
  QByteArray header;
  for (quint32 v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.append(static_cast<char>((v >> shift) & 0xff));
  }
  header.append(QByteArray::fromHex("0802000000"));  // 8-bit RGB
  return QByteArray::fromHex("89504E470D0A1A0A") + pngChunk("IHDR", header) +
         pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

}  // namespace

TEST_F(BarcodeScannerTest, ReadsEachSymbologyWithItsTextAndFormat) {
  struct Case {
    const char* name;  // the file name tells the format only where the content agrees
    BarcodeFormat symbology;
    QString text;
    QSize size;
    const char* fileFormat;
    const char* expectedFormat;
  };
  const Case cases[] = {
      {"code128.png", BarcodeFormat::Code128, "COIL-4711-A", QSize(500, 120), "PNG", "CODE_128"},
      {"qr.jpg", BarcodeFormat::QRCode, "HRC 2.50x1250 heat 88421 ÄÖ", QSize(300, 300), "JPEG", "QR_CODE"},
      {"ean13.bmp", BarcodeFormat::EAN13, "4006381333931", QSize(400, 140), "BMP", "EAN_13"},
      {"png-named.jpg", BarcodeFormat::Code128, "MISNAMED 7", QSize(500, 120), "PNG", "CODE_128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage scene = test::barcodeScene(c.symbology, c.text, c.size, QSize(900, 700));
    const QList<ScannedBarcode> found = scan(write(c.name, encoded(scene, c.fileFormat)));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().text, c.text);
    EXPECT_EQ(found.first().format, c.expectedFormat);
  }
}

TEST_F(BarcodeScannerTest, KeepsTheGs1SeparatorsOfACode128) {
  // "ñ" asks the writer for FNC1: first a GS1 symbol, then a field separator.
  const QImage symbol = test::barcodeImage(BarcodeFormat::Code128,
                                           QString::fromUtf8("ñ0109501101530003ñ10LOT42ñ21SER9"), QSize(700, 150));
  const QList<ScannedBarcode> found = scan(write("gs1.png", encoded(symbol, "PNG")));
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found.first().text, QString("0109501101530003\x1d"
                                        "10LOT42\x1d"
                                        "21SER9"));
  EXPECT_EQ(found.first().format, "CODE_128");
}

TEST_F(BarcodeScannerTest, ReadsEveryBarcodeOfAPhotoAndAPhotoTurnedByItsTag) {
  QImage two(1400, 700, QImage::Format_RGB32);
  two.fill(Qt::white);
  {
    QPainter painter(&two);
    painter.drawImage(40, 200, test::barcodeImage(BarcodeFormat::Code128, "LEFT-001", QSize(520, 140)));
    painter.drawImage(800, 150, test::barcodeImage(BarcodeFormat::QRCode, "RIGHT-002", QSize(360, 360)));
  }
  QStringList texts;
  for (const ScannedBarcode& barcode : scan(write("two.png", encoded(two, "PNG")))) texts << barcode.text;
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"LEFT-001", "RIGHT-002"}));

  // Stored turned a quarter left, with the tag that turns it upright again;
  // a camera-sized photo goes through the half-size pass as well.
  const QImage upright = test::barcodeScene(BarcodeFormat::Code128, "TURNED-88", QSize(900, 200), QSize(4000, 3000));
  const QImage stored = upright.transformed(QTransform().rotate(-90));
  const QString path = write("turned.jpg", test::withExifOrientation6(encoded(stored, "JPEG")));
  const QList<ScannedBarcode> found = scan(path);
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found.first().text, "TURNED-88");
}

TEST_F(BarcodeScannerTest, FilesWithoutAReadableBarcodeGiveNone) {
  QImage blank(1200, 900, QImage::Format_RGB32);
  blank.fill(Qt::white);
  const QByteArray jpeg =
      encoded(test::barcodeScene(BarcodeFormat::Code128, "CUT", QSize(500, 120), QSize(800, 600)), "JPEG");
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"blank.png", encoded(blank, "PNG")},
      {"garbage.jpg", QByteArray(5000, '\x5a')},
      {"headers-only.jpg", jpeg.left(400)},
      {"photo.heic", QByteArray::fromHex("0000001866747970686569630000000068656963") + QByteArray(4000, '\0')},
      {"too-large.png", hugePng(60000, 60000)},  // beyond the allocation limit
      {"empty.png", QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(scan(write(c.name, c.bytes)).isEmpty());
  }
  EXPECT_TRUE(scan(env.scratchDir() + "/missing.jpg").isEmpty());
  EXPECT_TRUE(scan(env.scratchDir()).isEmpty());  // a folder
}

TEST_F(BarcodeScannerTest, TheAnalysisRunsOffTheUiThread) {
  // The reader waits for a timer of the UI thread: it can only be released
  // while the event loop keeps turning.
  auto gate = std::make_shared<QSemaphore>();
  auto readerThread = std::make_shared<QThread*>(nullptr);
  ZxingBarcodeScanner slow([gate, readerThread](const QString& path) -> QList<ScannedBarcode> {
    *readerThread = QThread::currentThread();
    if (!gate->tryAcquire(1, 5000)) return {};
    return {ScannedBarcode{path, "CODE_128"}};
  });
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&]() {
    if (++ticks == 3) gate->release();
  });
  ticker.start(10);
  const QList<ScannedBarcode> found = awaitTask(slow.scanImageFile("label.jpg"));
  ASSERT_EQ(found.size(), 1) << "the reader was never released: the UI thread was blocked";
  EXPECT_EQ(found.first().text, "label.jpg");
  EXPECT_NE(*readerThread, QThread::currentThread());
  EXPECT_GE(ticks, 3);
}
