#include "modules/hold_condition/repository/hc_area_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/jobs/uuid_generator.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/time_stamps.h"
#include "modules/hold_condition/constants/hc_constants.h"

namespace tw {
HcAreaRepository::HcAreaRepository(AppDatabase& database, PhotoStorageService& storage)
    : database_(database), storage_(storage), jobPhotos_(database, storage) {}

HcAreaRepository::HcAreaRepository(AppDatabase& database)
    : HcAreaRepository(database, PhotoStorageService::instance()) {}

std::vector<HcArea> HcAreaRepository::listAreasForJob(long long jobId) {
  // Stamps with and without microseconds do not sort as text; julianday
  // compares the instants.
  return queryAll<HcArea>(database_.database(),
                          QStringLiteral("SELECT * FROM hc_areas WHERE job_id = ? "
                                         "ORDER BY CASE WHEN area_type = 'hold' THEN 0 ELSE 1 END, "
                                         "area_number ASC, julianday(created_at) ASC, id ASC"),
                          {jobId});
}

std::optional<HcArea> HcAreaRepository::areaById(long long areaId) {
  return queryOne<HcArea>(database_.database(), QStringLiteral("SELECT * FROM hc_areas WHERE id = ?"), {areaId});
}

HcArea HcAreaRepository::createArea(long long jobId, HcAreaType areaType, std::optional<long long> areaNumber) {
  SqliteDatabase& db = database_.database();
  const QString now = QString::fromStdString(isoUtcNow());
  DbRow values;
  values.append(QStringLiteral("server_id"), UuidGenerator::generate());
  values.append(QStringLiteral("job_id"), jobId);
  values.append(QStringLiteral("area_type"), areaType.codeText());
  if (areaType == HcAreaType::hold && areaNumber) {
    values.append(QStringLiteral("area_number"), *areaNumber);
  } else {
    values.append(QStringLiteral("area_number"), DbNull{});
  }
  values.append(QStringLiteral("created_at"), now);
  values.append(QStringLiteral("updated_at"), now);
  const long long id = db.insert(QStringLiteral("hc_areas"), values);
  return *areaById(id);
}

void HcAreaRepository::updateGradeAndNotes(long long areaId, std::optional<HcOverallGrade> grade,
                                           const QString& notes) {
  database_.database().execute(
      QStringLiteral("UPDATE hc_areas SET overall_grade = ?, notes = ?, updated_at = ? WHERE id = ?"),
      {grade ? DbValue{grade->codeText()} : DbValue{DbNull{}}, trimmedTextOrNull(notes),
       QString::fromStdString(isoUtcNow()), areaId});
}

QCoro::Task<> HcAreaRepository::deleteArea(long long areaId, long long jobId) {
  SqliteDatabase& db = database_.database();
  const QString category = hc::areaPhotoCategory(areaId);
  std::vector<long long> findingIds;
  int bucketRows = 0;
  db.transaction([&](SqliteDatabase& tx) {
    for (const DbRow& row : tx.query(QStringLiteral("SELECT id FROM hc_findings WHERE area_id = ?"), {areaId})) {
      findingIds.push_back(row.asInt(QStringLiteral("id")).value_or(0));
    }
    bucketRows = jobPhotos_.deleteBucketRows(jobId, category);
    tx.execute(QStringLiteral("DELETE FROM hc_areas WHERE id = ?"), {areaId});
  });
  // Rows are gone for good; only now may the files go.
  for (long long findingId : findingIds) co_await storage_.deleteDirectory(hc::findingPhotoFolder(jobId, findingId));
  co_await jobPhotos_.deleteBucketFolder(jobId, category, bucketRows);
}

}  // namespace tw
