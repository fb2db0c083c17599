#pragma once
// Image files and a preferences store that can refuse writes, for the company
// profile tests.

#include "platform/platform_registry.h"
#include "platform/preferences_store.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <optional>

namespace tw::test {

// A picture of the given size with some structure, encoded as format.
inline QByteArray encodedPicture(QSize size, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(30, 90, 160));
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, size.width() / 3, size.height() / 2), QColor(220, 180, 40));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.write(image);
  return bytes;
}

// A JPEG whose EXIF block says "turn 90 degrees clockwise to view".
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

inline QString writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(bytes);
  return path;
}

inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Format and size of image bytes as read without turning them.
inline std::optional<std::pair<QByteArray, QSize>> imageFormatAndSize(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  const QByteArray format = reader.format();
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  return std::pair{format, image.size()};
}

// The platform's preferences, with writes that can be made to fail.
class RefusingPreferences final : public PreferencesStore {
 public:
  std::optional<QString> getString(const QString& key) const override { return real().getString(key); }
  std::optional<long long> getInt(const QString& key) const override { return real().getInt(key); }
  std::optional<bool> getBool(const QString& key) const override { return real().getBool(key); }
  bool setString(const QString& key, const QString& value) override {
    ++writes;
    return !refuseWrites && real().setString(key, value);
  }
  bool setInt(const QString& key, long long value) override { return !refuseWrites && real().setInt(key, value); }
  bool setBool(const QString& key, bool value) override { return !refuseWrites && real().setBool(key, value); }
  bool remove(const QString& key) override { return real().remove(key); }
  bool contains(const QString& key) const override { return real().contains(key); }
  QStringList keys() const override { return real().keys(); }

  bool refuseWrites = false;
  int writes = 0;

 private:
  static PreferencesStore& real() { return platform<PreferencesStore>(); }
};

}  // namespace tw::test
