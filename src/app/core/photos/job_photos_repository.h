#pragma once
// Reads and writes job_photos and keeps the photo files in step through the
// photo store. Database work is synchronous (one connection on the
// user-interface thread); the operations that also touch files are tasks.
// Every operation fails with "AppDatabase.initialize() has not been called."
// before the database is open, and then touches nothing.

#include "core/photos/job_photo.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QMap>
#include <QString>

namespace tw {

class AppDatabase;
class PhotoStorageService;

class JobPhotosRepository {
 public:
  JobPhotosRepository(AppDatabase& database, PhotoStorageService& storage);
  explicit JobPhotosRepository(AppDatabase& database);  // the shared photo store
  JobPhotosRepository();                                // AppDatabase::instance()

  // Category key to the number of the job's rows in it; categories without
  // rows are absent.
  QMap<QString, int> photoCountsByCategory(long long jobId);

  // The bucket's photos, oldest first (rows of one instant in insertion
  // order).
  QList<JobPhoto> photosForBucket(long long jobId, const QString& category);

  // Records a stored file (already copied in) without caption.
  JobPhoto insertPhoto(long long jobId, const QString& category, const QString& filepath);

  // Deletes the row, then its file.
  QCoro::Task<> deletePhoto(JobPhoto photo);

  // Deletes the bucket's rows, then its folder; the number of rows deleted.
  QCoro::Task<int> deleteBucket(long long jobId, QString category);

  // The two halves of deleteBucket for a caller that deletes the rows inside
  // its own transaction and the folder only after that committed: the rows
  // (the number deleted), then the folder with the same log line.
  int deleteBucketRows(long long jobId, const QString& category);
  QCoro::Task<> deleteBucketFolder(long long jobId, QString category, int deletedRows);

  // Moves the bucket's rows to "general"; the files stay where they are. The
  // number of rows moved.
  int reassignBucketToGeneral(long long jobId, const QString& category);

 private:
  AppDatabase& database_;
  PhotoStorageService& storage_;
};

}  // namespace tw
