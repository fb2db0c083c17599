#pragma once
// Renders pages of a PDF file to JPEG. Pages are counted from 0.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tw {

// A document that cannot be opened or a page that cannot be read; the message
// says why.
class PdfRenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PdfRenderer {
 public:
  static constexpr const char* kChannel = "tidewick/pdf_render";
  virtual ~PdfRenderer() = default;
  // Throws PdfRenderError when the file is not a readable PDF.
  virtual QCoro::Task<int> pageCount(QString path) = 0;
  // Page size in points. Throws PdfRenderError.
  virtual QCoro::Task<QSizeF> pageSize(QString path, int pageIndex) = 0;
  // The page drawn at width x height pixels over the background colour and
  // encoded as JPEG; none when the renderer produced no image. Throws
  // PdfRenderError when the document or page cannot be read.
  virtual QCoro::Task<std::optional<QByteArray>> renderJpeg(QString path, int pageIndex, int width, int height,
                                                            int quality, QColor background) = 0;
};

}  // namespace tw
