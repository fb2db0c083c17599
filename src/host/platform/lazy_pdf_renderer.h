#pragma once
// The PDF renderer of the host, loaded when a PDF is first read.
//
// QtPdf (with its PDF engine and JPEG 2000 decoder) is needed only where a
// particulars document is a PDF, so the QtPdf renderer (QtPdfRenderer)
// lives in a module of its own, libtidewick_pdf.so beside the executable.
// This renderer loads it on its first call and passes every call on. Where
// the module cannot be loaded, every call fails with a PdfRenderError, and
// the reason goes to the console once.

#include "platform/host_module.h"
#include "platform/pdf_renderer.h"

#include <QString>

namespace tw {

class LazyPdfRenderer final : public PdfRenderer {
 public:
  // The module's file name beside the executable.
  static constexpr const char* kModuleFileName = "libtidewick_pdf.so";
  // The name of the module's entry: PdfRenderer* (), the caller owns it.
  static constexpr const char* kEntryName = "tidewickCreatePdfRenderer";

  // modulePath empty: kModuleFileName in the executable's folder.
  explicit LazyPdfRenderer(QString modulePath = {});
  ~LazyPdfRenderer() override;

  QCoro::Task<int> pageCount(QString path) override;
  QCoro::Task<QSizeF> pageSize(QString path, int pageIndex) override;
  QCoro::Task<std::optional<QByteArray>> renderJpeg(QString path, int pageIndex, int width, int height, int quality,
                                                    QColor background) override;

  // Whether the module has been loaded (by a call so far).
  bool isLoaded() const { return module_.isLoaded(); }

 private:
  // The module's renderer, loading it on the first call; PdfRenderError
  // when it cannot be loaded.
  PdfRenderer& renderer();

  HostModuleObject<PdfRenderer> module_;
};

}  // namespace tw
