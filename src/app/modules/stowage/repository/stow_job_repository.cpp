#include "modules/stowage/repository/stow_job_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/utils/time_stamps.h"

#include <stdexcept>

namespace tw {
namespace {

const QString kCargoType = QStringLiteral("stowage");

QString calendarDate(const QDate& date) {
  return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

}  // namespace

StowJobRepository::StowJobRepository(AppDatabase& database, JobIdentity& identity)
    : database_(database), identity_(identity) {}

StowJobRepository::StowJobRepository() : StowJobRepository(AppDatabase::instance(), JobIdentity::shared()) {}

std::vector<StowJob> StowJobRepository::listActiveJobs() {
  return queryAll<StowJob>(database_.database(),
                           QStringLiteral("SELECT * FROM jobs WHERE status = ? AND cargo_type = ? "
                                          "ORDER BY created_at DESC"),
                           {StowJobStatus(StowJobStatus::active).codeText(), kCargoType});
}

std::vector<StowJob> StowJobRepository::listCompletedJobs() {
  return queryAll<StowJob>(database_.database(),
                           QStringLiteral("SELECT * FROM jobs WHERE status = ? AND cargo_type = ? "
                                          "ORDER BY completed_at DESC, updated_at DESC"),
                           {StowJobStatus(StowJobStatus::completed).codeText(), kCargoType});
}

std::optional<StowJob> StowJobRepository::jobById(long long jobId) {
  return queryOne<StowJob>(database_.database(), QStringLiteral("SELECT * FROM jobs WHERE id = ? AND cargo_type = ?"),
                           {jobId, kCargoType});
}

long long StowJobRepository::countJobsByStatus(StowJobStatus status) {
  const auto row = database_.database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE status = ? AND cargo_type = ?"),
      {status.codeText(), kCargoType});
  return row ? row->asInt(QStringLiteral("c")).value_or(0) : 0;
}

StowJob StowJobRepository::createJob(const StowNewJob& job) {
  SqliteDatabase& db = database_.database();
  const QString now = QString::fromStdString(isoUtcNow());
  const long long jobId = db.transaction([&](SqliteDatabase& txn) {
    DbRow row = identity_.newJobColumns();
    row.append(QStringLiteral("name"), job.name.trimmed());
    row.append(QStringLiteral("vessel"), trimmedTextOrNull(job.vessel));
    row.append(QStringLiteral("port"), trimmedTextOrNull(job.port));
    row.append(QStringLiteral("date"), calendarDate(job.date));
    row.append(QStringLiteral("cargo_type"), kCargoType);
    row.append(QStringLiteral("mode"), QStringLiteral("n/a"));
    row.append(QStringLiteral("status"), StowJobStatus(StowJobStatus::active).codeText());
    row.append(QStringLiteral("hold_count"), static_cast<long long>(job.holdCount));
    row.append(QStringLiteral("offline_mode"), 0LL);
    row.append(QStringLiteral("survey_type"), QStringLiteral("n/a"));
    row.append(QStringLiteral("created_at"), now);
    row.append(QStringLiteral("updated_at"), now);
    const long long id = txn.insert(QStringLiteral("jobs"), row);

    txn.insert(QStringLiteral("stow_job_data"), DbRow({{QStringLiteral("job_id"), id},
                                                       {QStringLiteral("server_id"), UuidGenerator::generate()},
                                                       {QStringLiteral("unit_system"), job.unitSystem.codeText()},
                                                       {QStringLiteral("ref_no"), trimmedTextOrNull(job.refNo)},
                                                       {QStringLiteral("loadport"), trimmedTextOrNull(job.loadport)},
                                                       {QStringLiteral("created_at"), now},
                                                       {QStringLiteral("updated_at"), now}}));

    SqliteStatement hold = txn.prepare(
        QStringLiteral("INSERT INTO stow_holds (job_id, server_id, hold_no, sort_order, created_at, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?)"));
    for (long long holdNo = 1; holdNo <= job.holdCount; ++holdNo) {
      hold.reset();
      hold.bindAll({id, UuidGenerator::generate(), holdNo, holdNo - 1, now, now});
      while (hold.step()) {
      }
    }
    return id;
  });
  if (auto created = jobById(jobId)) return *created;
  throw std::logic_error("StowJobRepository: the new job could not be read back.");
}

void StowJobRepository::completeJob(long long jobId) {
  const QString now = QString::fromStdString(isoUtcNow());
  database_.database().execute(
      QStringLiteral("UPDATE jobs SET status = ?, completed_at = ?, updated_at = ? WHERE id = ? AND cargo_type = ?"),
      {StowJobStatus(StowJobStatus::completed).codeText(), now, now, jobId, kCargoType});
}

void StowJobRepository::reopenJob(long long jobId) {
  database_.database().execute(
      QStringLiteral("UPDATE jobs SET status = ?, completed_at = NULL, updated_at = ? WHERE id = ? AND cargo_type = ?"),
      {StowJobStatus(StowJobStatus::active).codeText(), QString::fromStdString(isoUtcNow()), jobId, kCargoType});
}

void StowJobRepository::deleteJob(long long jobId) {
  database_.database().execute(QStringLiteral("DELETE FROM jobs WHERE id = ? AND cargo_type = ?"), {jobId, kCargoType});
}

void StowJobRepository::updateVessel(long long jobId, const QString& vessel) {
  database_.database().execute(
      QStringLiteral("UPDATE jobs SET vessel = ?, updated_at = ? WHERE id = ? AND cargo_type = ?"),
      {trimmedTextOrNull(vessel), QString::fromStdString(isoUtcNow()), jobId, kCargoType});
}

}  // namespace tw
