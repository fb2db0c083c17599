#include "platform/application_identity.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace tw {

QIcon applicationIcon() {
  // The sizes of packaging/icons/hicolor, built in under ":/app-icon". Read
  // as PNG by name: left to tell the format itself, an image reader first
  // loads every image format plugin (TIFF, WebP, ...) to ask each of them.
  QIcon builtIn;
  for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    QImageReader reader(QStringLiteral(":/app-icon/hicolor/%1x%1/apps/tidewick.png").arg(size), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) builtIn.addPixmap(QPixmap::fromImage(image));
  }
  return QIcon::fromTheme(QString::fromLatin1(kDesktopFileName), builtIn);
}

void nameDesktopEntry() { QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName)); }

void applyApplicationIcon() { QGuiApplication::setWindowIcon(applicationIcon()); }

}  // namespace tw
