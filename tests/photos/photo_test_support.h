#pragma once
// Real image and PDF files for the photo tests, and captures of console lines
// and notices.

#include "core/photos/photo_notices.h"
#include "log_capture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace tw::test {

// Collects the notices shown while it lives.
class NoticeCapture {
 public:
  NoticeCapture() {
    PhotoNotices::setPresenter([this](QObject*, const QString& text) { texts << text; });
  }
  ~NoticeCapture() { PhotoNotices::setPresenter(nullptr); }
  QStringList texts;
};

// A picture with some structure, so encoders have work to do.
inline QImage testPicture(QSize size, QColor color = QColor(40, 120, 200)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), Qt::white);
  painter.setPen(QPen(Qt::black, 3));
  for (int x = 0; x < size.width(); x += 37) painter.drawLine(x, 0, size.width() - x, size.height());
  painter.end();
  return image;
}

inline QByteArray encoded(const QImage& image, const char* format, int quality = 90) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return bytes;
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
  return path;
}

inline QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString writeJpeg(const QString& path, QSize size, QColor color = QColor(40, 120, 200)) {
  return writeFile(path, encoded(testPicture(size, color), "JPEG", 90));
}

// A PDF of one page (or none) of the given size in points, drawn with a
// transparent background and a black box.
inline QString writePdf(const QString& path, QSizeF points, int pages = 1) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(72);
  QPainter painter(&writer);
  for (int i = 0; i < pages; ++i) {
    if (i > 0) writer.newPage();
    painter.fillRect(QRectF(10, 10, points.width() / 3, points.height() / 3), Qt::black);
  }
  painter.end();
  return path;
}

// Size and format of image bytes as Qt reads them (orientation applied).
struct ImageInfo {
  QSize size;
  QByteArray format;
};

inline std::optional<ImageInfo> imageInfo(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QByteArray format = reader.format();
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  return ImageInfo{image.size(), format};
}

inline bool isJpeg(const QByteArray& bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

}  // namespace tw::test
