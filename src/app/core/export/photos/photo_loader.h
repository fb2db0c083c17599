#pragma once
// Stored photos for reports: each read from disk and re-encoded as a JPEG of
// at most 1200 pixels on its longer side (quality 80), whatever format the
// stored file really holds. A batch keeps 4 loads in flight and answers in
// the order of the request; a missing, unreadable or undecodable photo gives
// none in its slot and never fails the batch. Reading and re-encoding run on
// the image work pool; the memory a batch freed goes back to the system when
// it ends.

#include "core/export/models/report_image_file.h"
#include "core/images/image_work_pool.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

// One photo of a batch loaded into a file: the JPEG's file, its size in
// bytes and the pixel size its header gives (none when it gives none).
struct SpooledPhoto {
  ReportImageFile file;
  qint64 bytes = 0;
  std::optional<QSize> pixelSize;
};

// How a report's notice names a stored photo it left out because it could
// not be read: its file name and where the surveyor finds it,
// "photo_20250314T093005_123456.jpg (Hold 2)".
QString photoLeftOutText(const QString& storedPath, const QString& where);

class PhotoLoader {
 public:
  static constexpr int kMaxDimension = 1200;
  static constexpr int kQuality = 80;
  // One load per thread of the image work pool.
  static constexpr int kInFlight = kImageWorkThreads;
  // Stored photos larger than this are not read.
  static constexpr qint64 kMaxFileBytes = 128LL * 1024 * 1024;

  static PhotoLoader& instance();

  // One entry per path, in request order.
  QCoro::Task<QList<std::optional<QByteArray>>> loadResizedBatch(QStringList paths);
  // The same batch, each JPEG written to a file of a new ReportPhotoSpool as
  // soon as it is made and released: memory holds the photos in flight, not
  // the batch. One entry per path, in request order, none where
  // loadResizedBatch gives none; every file lives as long as any handle to
  // it. A spool that cannot be made or written (a full disk) fails the batch
  // once the loads in flight have ended.
  QCoro::Task<QList<std::optional<SpooledPhoto>>> loadResizedBatchToFiles(QStringList paths);
  // path is relative to the documents folder.
  QCoro::Task<std::optional<QByteArray>> loadResized(QString path);
  QCoro::Task<std::optional<QByteArray>> resizeJpegBytes(QByteArray bytes);
};

}  // namespace tw
