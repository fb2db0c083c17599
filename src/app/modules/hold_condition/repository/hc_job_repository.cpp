#include "modules/hold_condition/repository/hc_job_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/time_stamps.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/models/hc_enums.h"

#include <QStringList>

namespace tw {
namespace {

QString cargoType() { return QString::fromLatin1(hc::kCargoType); }

void insertArea(SqliteDatabase& db, long long jobId, HcAreaType type, std::optional<long long> number,
                const QString& now) {
  db.execute(
      QStringLiteral("INSERT INTO hc_areas (server_id, job_id, area_type, area_number, created_at, updated_at) "
                     "VALUES (?, ?, ?, ?, ?, ?)"),
      {UuidGenerator::generate(), jobId, type.codeText(), number ? DbValue{*number} : DbValue{DbNull{}}, now, now});
}

}  // namespace

HcJobRepository::HcJobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& vesselDetails,
                                 PhotoStorageService& storage, ReportGenerationsRepository& reports)
    : database_(database), identity_(identity), vesselDetails_(vesselDetails), storage_(storage), reports_(reports) {}

HcJobRepository::HcJobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& vesselDetails)
    : HcJobRepository(database, identity, vesselDetails, PhotoStorageService::instance(),
                      ReportGenerationsRepository::instance()) {}

std::optional<HcJob> HcJobRepository::jobById(long long jobId) {
  return queryOne<HcJob>(database_.database(), QStringLiteral("SELECT * FROM jobs WHERE id = ? AND cargo_type = ?"),
                         {jobId, cargoType()});
}

std::vector<HcJob> HcJobRepository::listActiveJobs() {
  // julianday compares instants: stamps with and without microseconds do not
  // sort as text.
  return queryAll<HcJob>(database_.database(),
                         QStringLiteral("SELECT * FROM jobs WHERE status = 'active' AND cargo_type = ? "
                                        "ORDER BY julianday(created_at) DESC, id DESC"),
                         {cargoType()});
}

std::vector<HcJob> HcJobRepository::listCompletedJobs() {
  return queryAll<HcJob>(database_.database(),
                         QStringLiteral("SELECT * FROM jobs WHERE status = 'completed' AND cargo_type = ? "
                                        "ORDER BY julianday(COALESCE(completed_at, updated_at)) DESC, id DESC"),
                         {cargoType()});
}

int HcJobRepository::countJobsByStatus() {
  const auto row = database_.database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS n FROM jobs WHERE status = 'completed' AND cargo_type = ?"), {cargoType()});
  return row ? static_cast<int>(row->asInt(QStringLiteral("n")).value_or(0)) : 0;
}

QMap<long long, int> HcJobRepository::areaCountsForJobs(const std::vector<long long>& jobIds) {
  QMap<long long, int> counts;
  if (jobIds.empty()) return counts;
  QStringList marks;
  DbParams params;
  for (long long id : jobIds) {
    marks << QStringLiteral("?");
    params.emplace_back(id);
  }
  const std::vector<DbRow> rows = database_.database().query(
      QStringLiteral("SELECT job_id, COUNT(*) AS c FROM hc_areas WHERE job_id IN (%1) GROUP BY job_id")
          .arg(marks.join(QStringLiteral(", "))),
      params);
  for (const DbRow& row : rows) {
    counts.insert(row.asInt(QStringLiteral("job_id")).value_or(0),
                  static_cast<int>(row.asInt(QStringLiteral("c")).value_or(0)));
  }
  return counts;
}

std::optional<VesselDetails> HcJobRepository::vesselDetailsForJob(long long jobId) {
  return vesselDetails_.forJob(jobId);
}

HcJob HcJobRepository::createJob(const HcJobValues& values, const VesselDetails& vesselDetails) {
  SqliteDatabase& db = database_.database();
  const QString now = QString::fromStdString(isoUtcNow());
  const long long jobId = db.transaction([&](SqliteDatabase& tx) {
    DbRow job = identity_.newJobColumns();
    job.append(QStringLiteral("name"), values.name.trimmed());
    job.append(QStringLiteral("vessel"), trimmedTextOrNull(values.vessel));
    job.append(QStringLiteral("port"), trimmedTextOrNull(values.port));
    job.append(QStringLiteral("date"), hc::dateText(values.date));
    job.append(QStringLiteral("cargo_type"), cargoType());
    job.append(QStringLiteral("mode"), QString::fromLatin1(hc::kJobMode));
    job.append(QStringLiteral("status"), HcJobStatus(HcJobStatus::active).codeText());
    job.append(QStringLiteral("hold_count"), static_cast<long long>(values.holdCount));
    job.append(QStringLiteral("offline_mode"), 0LL);
    job.append(QStringLiteral("survey_type"), values.purpose.codeText());
    job.append(QStringLiteral("created_at"), now);
    job.append(QStringLiteral("updated_at"), now);
    const long long id = tx.insert(QStringLiteral("jobs"), job);
    VesselDetailsRepository::insertWithin(tx, id, vesselDetails, now);
    for (long long hold = 1; hold <= values.holdCount; ++hold) insertArea(tx, id, HcAreaType::hold, hold, now);
    insertArea(tx, id, HcAreaType::mainDeck, std::nullopt, now);
    return id;
  });
  return *queryOne<HcJob>(db, QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId});
}

void HcJobRepository::updateJob(long long jobId, const HcJobValues& values) {
  database_.database().execute(
      QStringLiteral("UPDATE jobs SET name = ?, vessel = ?, port = ?, date = ?, hold_count = ?, survey_type = ?, "
                     "updated_at = ? WHERE id = ?"),
      {values.name.trimmed(), trimmedTextOrNull(values.vessel), trimmedTextOrNull(values.port),
       hc::dateText(values.date), static_cast<long long>(values.holdCount), values.purpose.codeText(),
       QString::fromStdString(isoUtcNow()), jobId});
}

void HcJobRepository::setStatus(long long jobId, HcJobStatus status) {
  const QString now = QString::fromStdString(isoUtcNow());
  database_.database().execute(
      QStringLiteral("UPDATE jobs SET status = ?, completed_at = ?, updated_at = ? WHERE id = ?"),
      {status.codeText(), status == HcJobStatus::completed ? DbValue{now} : DbValue{DbNull{}}, now, jobId});
}

QCoro::Task<> HcJobRepository::deleteJob(long long jobId) {
  database_.database().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {jobId});
  co_await storage_.deleteDirectory(hc::jobPhotoFolder(jobId));
  co_await reports_.cleanupForJob(jobId);
}

}  // namespace tw
