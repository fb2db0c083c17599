#include "core/barcodes/zxing_barcode_scanner.h"

#include "core/barcodes/barcode_reading.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

namespace tw {

ZxingBarcodeScanner::ZxingBarcodeScanner(FileReader reader)
    : reader_(reader ? std::move(reader) : FileReader(readBarcodesInFile)) {}

QCoro::Task<QList<ScannedBarcode>> ZxingBarcodeScanner::scanImageFile(QString path) {
  QFuture<QList<ScannedBarcode>> work =
      QtConcurrent::run([reader = reader_, path = std::move(path)]() -> QList<ScannedBarcode> {
        try {
          return reader(path);
        } catch (...) {
          return {};
        }
      });
  co_return co_await work;
}

}  // namespace tw
