#pragma once
// Hand-made image bytes for tests.

#include <QByteArray>

namespace tw::test {

// The JPEG with an EXIF block saying "rotate 90 degrees clockwise to view".
inline QByteArray withExifOrientation6(const QByteArray& jpeg) {
  const QByteArray exif = QByteArray::fromHex(
      "FFE10022"                  // APP1, 34 bytes
      "457869660000"              // "Exif\0\0"
      "4D4D002A00000008"          // big-endian TIFF header, first IFD at 8
      "0001"                      // one entry
      "011200030000000100060000"  // Orientation (SHORT) = 6
      "00000000");                // no next IFD
  return jpeg.left(2) + exif + jpeg.mid(2);
}

}  // namespace tw::test
