#include "modules/steel_coil/v2/repository/job_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/jobs/job_identity.h"
#include "core/utils/time_stamps.h"
#include "core/vessel_particulars/vessel_details_repository.h"

namespace tw::coil {
namespace {

const QString kCargoType = QStringLiteral("coil");

DbValue textOrNull(const std::optional<QString>& text) { return text ? DbValue(*text) : DbValue(DbNull{}); }

// Trimmed; blank becomes none.
std::optional<QString> normalised(const QString& text) {
  QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// The other-text is kept only with the product type `other`.
std::optional<QString> otherTextFor(const std::optional<ProductType>& type, const QString& text) {
  if (type != ProductType::other) return std::nullopt;
  return normalised(text);
}

DbValue productCode(const std::optional<ProductType>& type) {
  return type ? DbValue(type->codeText()) : DbValue(DbNull{});
}

}  // namespace

JobRepository::JobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& particulars,
                             PhotoStorageService& storage, ReportGenerationsRepository& reports)
    : ModuleJobRepository(kCargoType, database, identity, particulars, storage, reports) {}

JobRepository::JobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& particulars)
    : ModuleJobRepository(kCargoType, database, identity, particulars) {}

std::optional<Job> JobRepository::getJobById(long long id) {
  return queryOne<Job>(db(), QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id});
}

Job JobRepository::createJob(const JobFields& fields, JobMode mode, const VesselDetails& particulars) {
  const TimePoint now = Clock::current()->now();
  const QString stamp = QString::fromStdString(isoUtc(now));

  Job job;
  job.name = fields.name.trimmed();
  job.vessel = normalised(fields.vessel);
  job.port = normalised(fields.port);
  const QString date = storedDate(fields.date);
  job.date = QDate::fromString(date, Qt::ISODate);
  job.mode = mode;
  job.status = JobStatus::active;
  job.holdCount = fields.holdCount;
  job.offlineMode = false;
  job.surveyType = fields.surveyType;
  job.defaultProductType = fields.defaultProductType;
  job.defaultProductTypeOther = otherTextFor(fields.defaultProductType, fields.defaultProductTypeOther);
  job.createdAt = now;
  job.updatedAt = now;

  job.id = db().transaction([&](SqliteDatabase& txn) {
    DbRow row = identity_.newJobColumns();
    row.append(QStringLiteral("name"), job.name);
    row.append(QStringLiteral("vessel"), textOrNull(job.vessel));
    row.append(QStringLiteral("port"), textOrNull(job.port));
    row.append(QStringLiteral("date"), date);
    row.append(QStringLiteral("cargo_type"), kCargoType);
    row.append(QStringLiteral("mode"), mode.codeText());
    row.append(QStringLiteral("status"), JobStatus(JobStatus::active).codeText());
    row.append(QStringLiteral("hold_count"), static_cast<long long>(job.holdCount));
    row.append(QStringLiteral("offline_mode"), 0LL);
    row.append(QStringLiteral("survey_type"), surveyTypeCode(job.surveyType));
    row.append(QStringLiteral("default_product_type"), productCode(job.defaultProductType));
    row.append(QStringLiteral("default_product_type_other"), textOrNull(job.defaultProductTypeOther));
    row.append(QStringLiteral("created_at"), stamp);
    row.append(QStringLiteral("updated_at"), stamp);
    const long long id = txn.insert(QStringLiteral("jobs"), row);
    vesselDetails_.insertWithin(txn, id, particulars, stamp);
    return id;
  });
  return job;
}

void JobRepository::updateJob(long long id, const JobFields& fields) {
  DbRow values;
  values.append(QStringLiteral("name"), fields.name.trimmed());
  values.append(QStringLiteral("vessel"), textOrNull(normalised(fields.vessel)));
  values.append(QStringLiteral("port"), textOrNull(normalised(fields.port)));
  values.append(QStringLiteral("date"), storedDate(fields.date));
  values.append(QStringLiteral("hold_count"), static_cast<long long>(fields.holdCount));
  values.append(QStringLiteral("survey_type"), surveyTypeCode(fields.surveyType));
  values.append(QStringLiteral("default_product_type"), productCode(fields.defaultProductType));
  values.append(QStringLiteral("default_product_type_other"),
                textOrNull(otherTextFor(fields.defaultProductType, fields.defaultProductTypeOther)));
  values.append(QStringLiteral("updated_at"), QString::fromStdString(isoUtcNow()));
  db().update(QStringLiteral("jobs"), values, QStringLiteral("id = ?"), {id});
}

void JobRepository::setStatus(long long id, JobStatus status) {
  writeStatus(id, status.codeText(), status == JobStatus::completed);
}

void JobRepository::setOfflineMode(long long id, bool on) {
  db().execute(QStringLiteral("UPDATE jobs SET offline_mode = ?, updated_at = ? WHERE id = ?"),
               {on ? 1LL : 0LL, QString::fromStdString(isoUtcNow()), id});
}

QList<Job> JobRepository::listActiveCoilJobs() { return records<Job, QList>(activeJobRows()); }

QList<Job> JobRepository::listCompletedCoilJobs() { return records<Job, QList>(completedJobRows()); }

int JobRepository::countCoilJobsByStatus() { return countWithStatus(JobStatus(JobStatus::completed).codeText()); }

QMap<long long, int> JobRepository::coilCountsForJobs(const QList<long long>& jobIds) {
  // Like every operation here it needs the open database, even for no ids.
  db();
  return countsByJob(QStringLiteral("coils"), std::vector<long long>(jobIds.begin(), jobIds.end()));
}

int JobRepository::countCoilsForJob(long long jobId) {
  const auto row = db().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM coils WHERE job_id = ?"), {jobId});
  return row ? static_cast<int>(row->asInt(QStringLiteral("c")).value_or(0)) : 0;
}

QCoro::Task<> JobRepository::deleteJob(long long id) { return deleteWithFolders(id); }

}  // namespace tw::coil
