#include "core/photos/pdf_page_rasterizer.h"

#include "core/utils/app_paths.h"
#include "core/utils/file_write.h"
#include "core/utils/log.h"
#include "platform/pdf_renderer.h"
#include "platform/platform_registry.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// Writes the bytes to a new temporary file, synced to disk; its path. A
// write that fails removes the file and throws FileWriteError.
QString writeTempJpeg(const QByteArray& bytes) {
  std::unique_ptr<QFile> file = AppPaths::createTempFile(QStringLiteral("pdf_page_"), QStringLiteral(".jpg"));
  const QString path = file->fileName();
  file->close();
  try {
    writeFileReplacing(path, bytes);
  } catch (...) {
    QFile::remove(path);
    throw;
  }
  return path;
}

}  // namespace

QCoro::Task<std::optional<QString>> PdfPageRasterizer::rasterizeFirstPage(QString path) {
  try {
    std::shared_ptr<PdfRenderer> renderer = PlatformRegistry::instance().shared<PdfRenderer>();
    const int pages = co_await renderer->pageCount(path);
    if (pages <= 0) {
      logLine(QStringLiteral("PDF rasterize: document has no pages (%1)").arg(path));
      co_return std::nullopt;
    }
    const QSizeF size = co_await renderer->pageSize(path, 0);
    const double longer = std::max(size.width(), size.height());
    if (!(longer > 0)) {
      logLine(QStringLiteral("PDF rasterize: non-positive page size (%1)").arg(path));
      co_return std::nullopt;
    }
    const double scale = std::min(kLongerSidePixels / longer, kMaxScale);
    const int width = std::max(1, static_cast<int>(std::lround(size.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(size.height() * scale)));
    const std::optional<QByteArray> jpeg =
        co_await renderer->renderJpeg(path, 0, width, height, kJpegQuality, QColor(QStringLiteral("#FFFFFF")));
    if (!jpeg || jpeg->isEmpty()) {
      logLine(QStringLiteral("PDF rasterize: render returned null (%1)").arg(path));
      co_return std::nullopt;
    }
    co_return writeTempJpeg(*jpeg);
  } catch (const FileWriteError& e) {
    if (e.isDiskFull()) throw;
    logLine(QStringLiteral("PDF rasterize failed for %1: %2").arg(path, QString::fromUtf8(e.what())));
  } catch (const std::exception& e) {
    logLine(QStringLiteral("PDF rasterize failed for %1: %2").arg(path, QString::fromUtf8(e.what())));
  } catch (...) {
    logLine(QStringLiteral("PDF rasterize failed for %1: unknown error").arg(path));
  }
  co_return std::nullopt;
}

}  // namespace tw
