#pragma once
// Stored photos for reports: each read from disk and re-encoded as a JPEG of
// at most 1200 pixels on its longer side (quality 80), whatever format the
// stored file really holds. A batch keeps 4 loads in flight and answers in
// the order of the request; a missing, unreadable or undecodable photo gives
// none in its slot and never fails the batch.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

class PhotoLoader {
 public:
  static constexpr int kMaxDimension = 1200;
  static constexpr int kQuality = 80;
  static constexpr int kInFlight = 4;
  // Stored photos larger than this are not read.
  static constexpr qint64 kMaxFileBytes = 128LL * 1024 * 1024;

  static PhotoLoader& instance();

  // One entry per path, in request order.
  QCoro::Task<QList<std::optional<QByteArray>>> loadResizedBatch(QStringList paths);
  // path is relative to the documents folder.
  QCoro::Task<std::optional<QByteArray>> loadResized(QString path);
  QCoro::Task<std::optional<QByteArray>> resizeJpegBytes(QByteArray bytes);
};

}  // namespace tw
