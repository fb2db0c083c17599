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

// A damaged photo: a JPEG's start of image followed by nothing a decoder
// can read.
inline QByteArray damagedJpegBytes() { return QByteArray("\xFF\xD8", 2) + QByteArray(600, 'Z'); }

// A text file, as someone might save under a photo's name.
inline QByteArray textFileBytes() { return QByteArrayLiteral("Hold 2 inspection notes\nrust on the tank top\n"); }

// The start of a HEIC picture (its "ftyp" box), which the program keeps
// without decoding.
inline QByteArray heicStartBytes() {
  return QByteArray("\x00\x00\x00\x18", 4) + QByteArrayLiteral("ftypheic") + QByteArray(4, '\0') +
         QByteArrayLiteral("mif1heic") + QByteArray(64, '\x01');
}

}  // namespace tw::test
