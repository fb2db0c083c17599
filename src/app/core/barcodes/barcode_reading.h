#pragma once
// Barcode reading with zxing-cpp, shared by the still-image scanner and the
// live camera scanner so that both read the same symbologies.

#include "platform/barcode_scanner.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace tw {

// Every barcode zxing-cpp finds in the image, of any format it reads, with
// its text as read (GS1 separators included). Never throws; an empty or
// unreadable image gives none.
QList<ScannedBarcode> readBarcodes(const QImage& image);

// The barcodes in the image file: decoded through the shared image reader
// (allocation limit, orientation tag applied, format taken from the content)
// and read as above. A large photo is read at half size first and in full
// only when that finds nothing. Undecodable files (HEIC among them) give
// none; never throws. Runs on the calling thread.
QList<ScannedBarcode> readBarcodesInFile(const QString& path);

}  // namespace tw
