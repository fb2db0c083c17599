#pragma once
// Turns the first page of a PDF document into a JPEG file, so that a scanned
// certificate delivered as PDF becomes a photo like any other.

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

namespace tw {

class PdfPageRasterizer {
 public:
  static constexpr double kLongerSidePixels = 2000.0;
  static constexpr double kMaxScale = 3.0;
  static constexpr int kJpegQuality = 85;

  // The page drawn with its longer side at 2000 pixels (at most 3 pixels per
  // point), white behind transparent parts, as a JPEG at quality 85 in the
  // temporary folder ("pdf_page_<microseconds>.jpg"). None on any failure,
  // with the reason in the console log, except a full disk: that throws the
  // FileWriteError, so the surveyor is told the disk is full rather than
  // that the PDF could not be read.
  static QCoro::Task<std::optional<QString>> rasterizeFirstPage(QString path);
};

}  // namespace tw
