#pragma once
// Renders pages of a PDF file to JPEG. Implemented with the photo intake.

#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tw {

class PdfRenderer {
 public:
  static constexpr const char* kChannel = "tidewick/pdf_render";
  virtual ~PdfRenderer() = default;
  // Page count, or none when the file is not a readable PDF.
  virtual QCoro::Task<std::optional<int>> pageCount(QString path) = 0;
  // Page size in points.
  virtual QCoro::Task<std::optional<QSizeF>> pageSize(QString path, int pageIndex) = 0;
  virtual QCoro::Task<std::optional<QByteArray>> renderJpeg(QString path, int pageIndex, int width, int height,
                                                            int quality, QColor background) = 0;
};

}  // namespace tw
