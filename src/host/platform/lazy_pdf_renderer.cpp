#include "platform/lazy_pdf_renderer.h"

namespace tw {

LazyPdfRenderer::LazyPdfRenderer(QString modulePath)
    : module_(std::move(modulePath), kModuleFileName, kEntryName, QStringLiteral("[PDF]")) {}

LazyPdfRenderer::~LazyPdfRenderer() = default;

PdfRenderer& LazyPdfRenderer::renderer() {
  PdfRenderer* renderer = module_.get();
  if (!renderer) throw PdfRenderError("PDF support is not installed");
  return *renderer;
}

QCoro::Task<int> LazyPdfRenderer::pageCount(QString path) {
  PdfRenderer& real = renderer();
  co_return co_await real.pageCount(std::move(path));
}

QCoro::Task<QSizeF> LazyPdfRenderer::pageSize(QString path, int pageIndex) {
  PdfRenderer& real = renderer();
  co_return co_await real.pageSize(std::move(path), pageIndex);
}

QCoro::Task<std::optional<QByteArray>> LazyPdfRenderer::renderJpeg(QString path, int pageIndex, int width, int height,
                                                                   int quality, QColor background) {
  PdfRenderer& real = renderer();
  co_return co_await real.renderJpeg(std::move(path), pageIndex, width, height, quality, background);
}

}  // namespace tw
