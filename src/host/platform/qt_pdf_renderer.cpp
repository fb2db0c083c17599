#include "platform/qt_pdf_renderer.h"

#include "core/images/image_decoding.h"

#include <qcoro/qcorofuture.h>
#include <QPainter>
#include <QPdfDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace tw {
namespace {

// What a worker hands back: its value or the reason it failed. Errors cross
// the thread as text and are thrown on the caller's side.
template <typename T>
using Outcome = std::variant<T, QString>;

QString loadErrorText(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::FileNotFound: return QStringLiteral("file not found");
    case QPdfDocument::Error::InvalidFileFormat: return QStringLiteral("not a PDF document");
    case QPdfDocument::Error::IncorrectPassword: return QStringLiteral("the document is password protected");
    case QPdfDocument::Error::UnsupportedSecurityScheme: return QStringLiteral("unsupported security scheme");
    case QPdfDocument::Error::DataNotYetAvailable: return QStringLiteral("document data not available");
    default: return QStringLiteral("the document could not be opened");
  }
}

// Opens the document and runs fn on it; the document closes when this returns.
template <typename T, typename F>
Outcome<T> withDocument(const QString& path, F&& fn) {
  try {
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(path);
    if (error != QPdfDocument::Error::None) return loadErrorText(error);
    if (document.status() != QPdfDocument::Status::Ready) return QStringLiteral("the document could not be opened");
    Outcome<T> result = fn(document);
    document.close();
    return result;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

template <typename T>
T valueOrThrow(Outcome<T> outcome) {
  if (auto* error = std::get_if<QString>(&outcome)) throw PdfRenderError(error->toStdString());
  return std::get<T>(std::move(outcome));
}

QString pageOutOfRange(int pageIndex) { return QStringLiteral("page %1 does not exist").arg(pageIndex + 1); }

}  // namespace

QCoro::Task<int> QtPdfRenderer::pageCount(QString path) {
  QFuture<Outcome<int>> work = QtConcurrent::run([path]() {
    return withDocument<int>(path, [](QPdfDocument& document) -> Outcome<int> { return document.pageCount(); });
  });
  co_return valueOrThrow(co_await work);
}

QCoro::Task<QSizeF> QtPdfRenderer::pageSize(QString path, int pageIndex) {
  QFuture<Outcome<QSizeF>> work = QtConcurrent::run([path, pageIndex]() {
    return withDocument<QSizeF>(path, [pageIndex](QPdfDocument& document) -> Outcome<QSizeF> {
      if (pageIndex < 0 || pageIndex >= document.pageCount()) return pageOutOfRange(pageIndex);
      return document.pagePointSize(pageIndex);
    });
  });
  co_return valueOrThrow(co_await work);
}

QCoro::Task<std::optional<QByteArray>> QtPdfRenderer::renderJpeg(QString path, int pageIndex, int width, int height,
                                                                 int quality, QColor background) {
  using Rendered = std::optional<QByteArray>;
  QFuture<Outcome<Rendered>> work = QtConcurrent::run([path, pageIndex, width, height, quality, background]() {
    return withDocument<Rendered>(path, [&](QPdfDocument& document) -> Outcome<Rendered> {
      if (pageIndex < 0 || pageIndex >= document.pageCount()) return pageOutOfRange(pageIndex);
      if (width <= 0 || height <= 0) return QStringLiteral("empty image size %1 x %2").arg(width).arg(height);
      const QImage page = document.render(pageIndex, QSize(width, height));
      if (page.isNull()) return Rendered();
      // Transparent parts of the page come out in the background colour.
      QImage flat(page.size(), QImage::Format_RGB32);
      flat.fill(background);
      QPainter painter(&flat);
      painter.drawImage(0, 0, page);
      painter.end();
      std::optional<QByteArray> jpeg = encodeImage(flat, CompressFormat::jpeg, quality);
      if (!jpeg) return QStringLiteral("the page image could not be encoded");
      return Rendered(std::move(*jpeg));
    });
  });
  co_return valueOrThrow(co_await work);
}

}  // namespace tw
