#include "platform/lazy_pdf_renderer.h"

#include "platform/host_module.h"

namespace tw {

LazyPdfRenderer::LazyPdfRenderer(QString modulePath) : modulePath_(std::move(modulePath)) {}

LazyPdfRenderer::~LazyPdfRenderer() = default;

PdfRenderer& LazyPdfRenderer::renderer() {
  if (!tried_) {
    tried_ = true;
    using Entry = PdfRenderer* (*)();
    const auto entry =
        reinterpret_cast<Entry>(loadHostModuleEntry(modulePath_, kModuleFileName, kEntryName, QStringLiteral("[PDF]")));
    if (entry) renderer_.reset(entry());
  }
  if (!renderer_) throw PdfRenderError("PDF support is not installed");
  return *renderer_;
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
