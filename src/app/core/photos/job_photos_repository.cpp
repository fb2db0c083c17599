#include "core/photos/job_photos_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/log.h"
#include "core/utils/time_stamps.h"

namespace tw {
namespace {

const QString kTag = QStringLiteral("[JobPhotosRepository]");

}  // namespace

JobPhotosRepository::JobPhotosRepository(AppDatabase& database, PhotoStorageService& storage)
    : database_(database), storage_(storage) {}

JobPhotosRepository::JobPhotosRepository(AppDatabase& database)
    : JobPhotosRepository(database, PhotoStorageService::instance()) {}

JobPhotosRepository::JobPhotosRepository() : JobPhotosRepository(AppDatabase::instance()) {}

QMap<QString, int> JobPhotosRepository::photoCountsByCategory(long long jobId) {
  const std::vector<DbRow> rows = database_.database().query(
      QStringLiteral("SELECT category, COUNT(*) AS c FROM job_photos WHERE job_id = ? GROUP BY category"), {jobId});
  QMap<QString, int> counts;
  for (const DbRow& row : rows) {
    counts.insert(row.asText(QStringLiteral("category")).value_or(QString()),
                  static_cast<int>(row.asInt(QStringLiteral("c")).value_or(0)));
  }
  return counts;
}

QList<JobPhoto> JobPhotosRepository::photosForBucket(long long jobId, const QString& category) {
  // Stamps carry microseconds only when they are not zero, so ".123Z" and
  // ".123456Z" do not sort as text; julianday compares the instants (to the
  // millisecond) and the row id keeps one millisecond in insertion order.
  return queryAll<JobPhoto, QList>(database_.database(),
                                   QStringLiteral("SELECT * FROM job_photos WHERE job_id = ? AND category = ? "
                                                  "ORDER BY julianday(created_at) ASC, id ASC"),
                                   {jobId, category});
}

JobPhoto JobPhotosRepository::insertPhoto(long long jobId, const QString& category, const QString& filepath) {
  SqliteDatabase& db = database_.database();
  DbRow values;
  values.append(QStringLiteral("job_id"), jobId);
  values.append(QStringLiteral("category"), category);
  values.append(QStringLiteral("filepath"), filepath);
  values.append(QStringLiteral("caption"), DbNull{});
  values.append(QStringLiteral("created_at"), QString::fromStdString(isoUtcNow()));
  JobPhoto photo;
  photo.id = db.insert(QStringLiteral("job_photos"), values);
  photo.jobId = jobId;
  photo.category = category;
  photo.filepath = filepath;
  return photo;
}

QCoro::Task<> JobPhotosRepository::deletePhoto(JobPhoto photo) {
  database_.database().execute(QStringLiteral("DELETE FROM job_photos WHERE id = ?"), {photo.id});
  co_await storage_.deleteFile(photo.filepath);
  logLine(kTag, QStringLiteral("delete job=%1 category=%2 id=%3")
                    .arg(QString::number(photo.jobId), photo.category, QString::number(photo.id)));
}

QCoro::Task<int> JobPhotosRepository::deleteBucket(long long jobId, QString category) {
  const int deleted = deleteBucketRows(jobId, category);
  co_await deleteBucketFolder(jobId, category, deleted);
  co_return deleted;
}

int JobPhotosRepository::deleteBucketRows(long long jobId, const QString& category) {
  return database_.database().execute(QStringLiteral("DELETE FROM job_photos WHERE job_id = ? AND category = ?"),
                                      {jobId, category});
}

QCoro::Task<> JobPhotosRepository::deleteBucketFolder(long long jobId, QString category, int deletedRows) {
  co_await storage_.deleteDirectory(JobPhotoCategory::folderFor(jobId, category));
  logLine(kTag, QStringLiteral("deleteBucket job=%1 category=%2 rows=%3")
                    .arg(QString::number(jobId), category, QString::number(deletedRows)));
}

int JobPhotosRepository::reassignBucketToGeneral(long long jobId, const QString& category) {
  const int moved = database_.database().execute(
      QStringLiteral("UPDATE job_photos SET category = ? WHERE job_id = ? AND category = ?"),
      {QString::fromLatin1(JobPhotoCategory::kGeneral), jobId, category});
  logLine(kTag, QStringLiteral("reassign job=%1 from=%2 to=%3 rows=%4")
                    .arg(QString::number(jobId), category, QString::fromLatin1(JobPhotoCategory::kGeneral),
                         QString::number(moved)));
  return moved;
}

}  // namespace tw
