#pragma once
// The barcode scanner of this program: zxing-cpp over the shared image
// reader, on a worker thread of the shared pool.

#include "platform/barcode_scanner.h"

#include <functional>

namespace tw {

class ZxingBarcodeScanner final : public BarcodeScanner {
 public:
  using FileReader = std::function<QList<ScannedBarcode>(const QString& path)>;

  // reader does the work on the worker thread; readBarcodesInFile unless a
  // test puts a slower one in its place.
  explicit ZxingBarcodeScanner(FileReader reader = {});

  QCoro::Task<QList<ScannedBarcode>> scanImageFile(QString path) override;

 private:
  FileReader reader_;
};

}  // namespace tw
