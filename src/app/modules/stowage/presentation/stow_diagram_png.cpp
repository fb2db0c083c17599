#include "modules/stowage/presentation/stow_diagram_png.h"

#include "modules/stowage/presentation/stowage_diagram_painter.h"

#include <qcoro/qcorofuture.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

namespace tw {

QByteArray stowageDiagramPngBytes(const std::shared_ptr<const StowDiagramData>& data) {
  QByteArray bytes;
  {
    QImage image(kStowDiagramPngWidth, kStowDiagramPngHeight, QImage::Format_RGB32);
    {
      QPainter painter(&image);
      StowageDiagramPainter(data).paint(painter, QSizeF(kStowDiagramPngWidth, kStowDiagramPngHeight));
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) bytes.clear();
  }
  return bytes;
}

QCoro::Task<QByteArray> renderStowageDiagramPng(std::shared_ptr<const StowDiagramData> data) {
  QFuture<QByteArray> work = QtConcurrent::run([data]() { return stowageDiagramPngBytes(data); });
  const QByteArray bytes = co_await work;
  if (bytes.isEmpty()) throw std::runtime_error("The stowage diagram could not be encoded as a PNG image.");
  co_return bytes;
}

}  // namespace tw
