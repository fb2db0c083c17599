#include "modules/steel_coil/v2/repository/job_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_identity.h"
#include "core/storage/photo_storage_service.h"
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

QList<Job> toList(std::vector<Job> jobs) { return QList<Job>(jobs.begin(), jobs.end()); }

}  // namespace

JobRepository::JobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& particulars,
                             PhotoStorageService& storage, ReportGenerationsRepository& reports)
    : database_(database), identity_(identity), particulars_(particulars), storage_(storage), reports_(reports) {}

JobRepository::JobRepository(AppDatabase& database, JobIdentity& identity, VesselDetailsRepository& particulars)
    : JobRepository(database, identity, particulars, PhotoStorageService::instance(),
                    ReportGenerationsRepository::instance()) {}

std::optional<Job> JobRepository::getJobById(long long id) {
  return queryOne<Job>(database_.database(), QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {id});
}

Job JobRepository::createJob(const JobFields& fields, JobMode mode, const VesselDetails& particulars) {
  SqliteDatabase& db = database_.database();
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

  job.id = db.transaction([&](SqliteDatabase& txn) {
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
    particulars_.insertWithin(txn, id, particulars, stamp);
    return id;
  });
  return job;
}

void JobRepository::updateJob(long long id, const JobFields& fields) {
  SqliteDatabase& db = database_.database();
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
  db.update(QStringLiteral("jobs"), values, QStringLiteral("id = ?"), {id});
}

void JobRepository::setStatus(long long id, JobStatus status) {
  SqliteDatabase& db = database_.database();
  const QString now = QString::fromStdString(isoUtcNow());
  db.execute(QStringLiteral("UPDATE jobs SET status = ?, completed_at = ?, updated_at = ? WHERE id = ?"),
             {status.codeText(), status == JobStatus::completed ? DbValue(now) : DbValue(DbNull{}), now, id});
}

void JobRepository::setOfflineMode(long long id, bool on) {
  SqliteDatabase& db = database_.database();
  db.execute(QStringLiteral("UPDATE jobs SET offline_mode = ?, updated_at = ? WHERE id = ?"),
             {on ? 1LL : 0LL, QString::fromStdString(isoUtcNow()), id});
}

// Stamps carry microseconds only when they are not zero, so they do not sort
// as text: julianday compares the instants, and the id orders equal ones.
QList<Job> JobRepository::listActiveCoilJobs() {
  return toList(queryAll<Job>(database_.database(),
                              QStringLiteral("SELECT * FROM jobs WHERE status = ? AND cargo_type = ? "
                                             "ORDER BY julianday(created_at) DESC, id DESC"),
                              {JobStatus(JobStatus::active).codeText(), kCargoType}));
}

QList<Job> JobRepository::listCompletedCoilJobs() {
  return toList(queryAll<Job>(database_.database(),
                              QStringLiteral("SELECT * FROM jobs WHERE status = ? AND cargo_type = ? "
                                             "ORDER BY julianday(COALESCE(completed_at, updated_at)) DESC, id DESC"),
                              {JobStatus(JobStatus::completed).codeText(), kCargoType}));
}

int JobRepository::countCoilJobsByStatus() {
  const auto row = database_.database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE status = ? AND cargo_type = ?"),
      {JobStatus(JobStatus::completed).codeText(), kCargoType});
  return row ? static_cast<int>(row->asInt(QStringLiteral("c")).value_or(0)) : 0;
}

QMap<long long, int> JobRepository::coilCountsForJobs(const QList<long long>& jobIds) {
  SqliteDatabase& db = database_.database();
  QMap<long long, int> counts;
  if (jobIds.isEmpty()) return counts;
  // One bound placeholder per id.
  QStringList placeholders;
  DbParams params;
  params.reserve(static_cast<std::size_t>(jobIds.size()));
  for (long long id : jobIds) {
    placeholders << QStringLiteral("?");
    params.emplace_back(id);
  }
  const std::vector<DbRow> rows =
      db.query(QStringLiteral("SELECT job_id, COUNT(*) AS c FROM coils WHERE job_id IN (%1) GROUP BY job_id")
                   .arg(placeholders.join(QStringLiteral(", "))),
               params);
  for (const DbRow& row : rows) {
    const std::optional<long long> jobId = row.asInt(QStringLiteral("job_id"));
    if (jobId) counts.insert(*jobId, static_cast<int>(row.asInt(QStringLiteral("c")).value_or(0)));
  }
  return counts;
}

int JobRepository::countCoilsForJob(long long jobId) {
  const auto row =
      database_.database().queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM coils WHERE job_id = ?"), {jobId});
  return row ? static_cast<int>(row->asInt(QStringLiteral("c")).value_or(0)) : 0;
}

QCoro::Task<> JobRepository::deleteJob(long long id) {
  database_.database().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {id});
  QCoro::Task<> removingPhotos = storage_.deleteDirectory(QStringLiteral("photos/") + QString::number(id));
  co_await std::move(removingPhotos);
  QCoro::Task<> removingReports = reports_.cleanupForJob(id);
  co_await std::move(removingReports);
}

}  // namespace tw::coil
