#pragma once
// The PDF renderer of this program: QtPdf on a worker thread of the shared
// pool. Each call opens the document anew and closes it before it returns.

#include "platform/pdf_renderer.h"

namespace tw {

class QtPdfRenderer final : public PdfRenderer {
 public:
  QCoro::Task<int> pageCount(QString path) override;
  QCoro::Task<QSizeF> pageSize(QString path, int pageIndex) override;
  QCoro::Task<std::optional<QByteArray>> renderJpeg(QString path, int pageIndex, int width, int height, int quality,
                                                    QColor background) override;
};

}  // namespace tw
