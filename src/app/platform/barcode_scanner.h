#pragma once
// Reads barcodes from still images. The live camera scanner joins this
// interface with the steel coil barcode entry.

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

namespace tw {

struct ScannedBarcode {
  QString text;
  QString format;  // "CODE_128", "QR_CODE", ...
};

class BarcodeScanner {
 public:
  static constexpr const char* kChannel = "tidewick/barcode_scanner";
  virtual ~BarcodeScanner() = default;
  virtual QCoro::Task<QList<ScannedBarcode>> scanImageFile(QString path) = 0;
};

}  // namespace tw
