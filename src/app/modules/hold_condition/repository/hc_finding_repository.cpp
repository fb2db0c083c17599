#include "modules/hold_condition/repository/hc_finding_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/database/sql_lists.h"
#include "core/jobs/uuid_generator.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/time_stamps.h"
#include "modules/hold_condition/constants/hc_constants.h"

namespace tw {
namespace {

DbValue optionalInt(std::optional<long long> value) { return value ? DbValue{*value} : DbValue{DbNull{}}; }

// The recorded values as columns, in table order.
void appendValues(DbRow& row, const HcFindingValues& v) {
  const QString notes = v.notes.trimmed();
  row.append(QStringLiteral("position"), v.position ? DbValue{v.position->codeText()} : DbValue{DbNull{}});
  row.append(QStringLiteral("sub_component"), v.subComponent.codeText());
  row.append(QStringLiteral("frame_from"), optionalInt(v.frameFrom));
  row.append(QStringLiteral("frame_to"), optionalInt(v.frameTo));
  row.append(QStringLiteral("damage_type_id"), v.damageTypeId);
  row.append(QStringLiteral("severity"), v.severity.codeText());
  row.append(QStringLiteral("extent"), v.extent.codeText());
  row.append(QStringLiteral("action_required"), v.actionRequired.codeText());
  row.append(QStringLiteral("notes"), notes.isEmpty() ? DbValue{DbNull{}} : DbValue{notes});
}

}  // namespace

HcFindingRepository::HcFindingRepository(AppDatabase& database, PhotoStorageService& storage)
    : database_(database), storage_(storage) {}

HcFindingRepository::HcFindingRepository(AppDatabase& database)
    : HcFindingRepository(database, PhotoStorageService::instance()) {}

std::vector<HcFinding> HcFindingRepository::listFindingsForArea(long long areaId) {
  return queryAll<HcFinding>(
      database_.database(),
      QStringLiteral("SELECT * FROM hc_findings WHERE area_id = ? ORDER BY julianday(created_at) ASC, id ASC"),
      {areaId});
}

HcFinding HcFindingRepository::readBack(long long findingId) {
  return *queryOne<HcFinding>(database_.database(), QStringLiteral("SELECT * FROM hc_findings WHERE id = ?"),
                              {findingId});
}

HcFinding HcFindingRepository::createFinding(long long areaId, const HcFindingValues& values) {
  SqliteDatabase& db = database_.database();
  const QString now = QString::fromStdString(isoUtcNow());
  DbRow row;
  row.append(QStringLiteral("server_id"), UuidGenerator::generate());
  row.append(QStringLiteral("area_id"), areaId);
  appendValues(row, values);
  row.append(QStringLiteral("created_at"), now);
  row.append(QStringLiteral("updated_at"), now);
  const long long id = db.insert(QStringLiteral("hc_findings"), row);
  return readBack(id);
}

void HcFindingRepository::updateFinding(long long findingId, const HcFindingValues& values) {
  DbRow row;
  appendValues(row, values);
  row.append(QStringLiteral("updated_at"), QString::fromStdString(isoUtcNow()));
  database_.database().update(QStringLiteral("hc_findings"), row, QStringLiteral("id = ?"), {findingId});
}

QCoro::Task<> HcFindingRepository::deleteFinding(long long findingId, long long jobId) {
  database_.database().execute(QStringLiteral("DELETE FROM hc_findings WHERE id = ?"), {findingId});
  co_await storage_.deleteDirectory(hc::findingPhotoFolder(jobId, findingId));
}

std::vector<HcFindingPhoto> HcFindingRepository::listPhotosForFinding(long long findingId) {
  return queryAll<HcFindingPhoto>(
      database_.database(),
      QStringLiteral("SELECT * FROM hc_finding_photos WHERE finding_id = ? ORDER BY julianday(created_at) ASC, id ASC"),
      {findingId});
}

void HcFindingRepository::insertPhotos(long long findingId, const QStringList& relativePaths) {
  if (relativePaths.isEmpty()) return;
  SqliteDatabase& db = database_.database();
  const QString now = QString::fromStdString(isoUtcNow());
  std::vector<SqlStep> steps;
  steps.reserve(static_cast<std::size_t>(relativePaths.size()));
  for (const QString& path : relativePaths) {
    steps.push_back({QStringLiteral("INSERT INTO hc_finding_photos (server_id, finding_id, filepath, caption, "
                                    "created_at) VALUES (?, ?, ?, NULL, ?)"),
                     {UuidGenerator::generate(), findingId, path, now}});
  }
  db.batch(steps);
}

QCoro::Task<> HcFindingRepository::deletePhoto(HcFindingPhoto photo) {
  database_.database().execute(QStringLiteral("DELETE FROM hc_finding_photos WHERE id = ?"), {photo.id});
  co_await storage_.deleteFile(photo.filepath);
}

QMap<long long, int> HcFindingRepository::photoCountsForFindings(const std::vector<long long>& findingIds) {
  if (findingIds.empty()) return {};
  return rowCountsByColumn(database_.database(), QStringLiteral("hc_finding_photos"), QStringLiteral("finding_id"),
                           findingIds);
}

}  // namespace tw
