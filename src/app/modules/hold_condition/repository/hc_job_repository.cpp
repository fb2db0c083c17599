#include "modules/hold_condition/repository/hc_job_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/time_stamps.h"
#include "core/vessel_particulars/vessel_details_repository.h"
#include "modules/hold_condition/constants/hc_constants.h"
#include "modules/hold_condition/models/hc_enums.h"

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
    : ModuleJobRepository(cargoType(), database, identity, vesselDetails, storage, reports) {}

HcJobRepository::HcJobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& vesselDetails)
    : ModuleJobRepository(cargoType(), database, identity, vesselDetails) {}

std::optional<HcJob> HcJobRepository::jobById(long long jobId) {
  return queryOne<HcJob>(db(), QStringLiteral("SELECT * FROM jobs WHERE id = ? AND cargo_type = ?"),
                         {jobId, cargoType()});
}

std::vector<HcJob> HcJobRepository::listActiveJobs() { return records<HcJob>(activeJobRows()); }

std::vector<HcJob> HcJobRepository::listCompletedJobs() { return records<HcJob>(completedJobRows()); }

int HcJobRepository::countJobsByStatus() { return countWithStatus(HcJobStatus(HcJobStatus::completed).codeText()); }

QMap<long long, int> HcJobRepository::areaCountsForJobs(const std::vector<long long>& jobIds) {
  return countsByJob(QStringLiteral("hc_areas"), jobIds);
}

std::optional<VesselDetails> HcJobRepository::vesselDetailsForJob(long long jobId) {
  return vesselDetails_.forJob(jobId);
}

HcJob HcJobRepository::createJob(const HcJobValues& values, const VesselDetails& vesselDetails) {
  SqliteDatabase& database = db();
  const QString now = QString::fromStdString(isoUtcNow());
  const long long jobId = database.transaction([&](SqliteDatabase& tx) {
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
  return *queryOne<HcJob>(database, QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId});
}

void HcJobRepository::updateJob(long long jobId, const HcJobValues& values) {
  db().execute(
      QStringLiteral("UPDATE jobs SET name = ?, vessel = ?, port = ?, date = ?, hold_count = ?, survey_type = ?, "
                     "updated_at = ? WHERE id = ?"),
      {values.name.trimmed(), trimmedTextOrNull(values.vessel), trimmedTextOrNull(values.port),
       hc::dateText(values.date), static_cast<long long>(values.holdCount), values.purpose.codeText(),
       QString::fromStdString(isoUtcNow()), jobId});
}

void HcJobRepository::setStatus(long long jobId, HcJobStatus status) {
  writeStatus(jobId, status.codeText(), status == HcJobStatus::completed);
}

QCoro::Task<> HcJobRepository::deleteJob(long long jobId) { return deleteWithFolders(jobId); }

}  // namespace tw
