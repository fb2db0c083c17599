#include "modules/draft_survey/repository/ds_job_repository.h"

#include "core/async/error_hooks.h"
#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/export/repository/report_generations_repository.h"
#include "core/jobs/job_folders.h"
#include "core/jobs/job_identity.h"
#include "core/jobs/uuid_generator.h"
#include "core/logging/crash_logger.h"
#include "core/storage/photo_storage_service.h"
#include "core/sync/job_content_hash.h"
#include "core/sync/sync_store.h"
#include "core/utils/log.h"
#include "modules/draft_survey/export/ds_job_bundle_codec.h"
#include "modules/draft_survey/repository/ds_job_data_repository.h"
#include "modules/draft_survey/repository/ds_stamps.h"

#include <stdexcept>

namespace tw {
namespace {

const QString kCargoType = QStringLiteral("draft_survey");

DbValue optionalText(const QString& text) {
  const std::optional<QString> value = dsNormaliseOptional(text);
  return value ? DbValue(*value) : DbValue(DbNull{});
}

QString dateText(const QDate& date) {
  if (!date.isValid()) throw std::invalid_argument("A draft survey job needs a valid date");
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

DsJobRepository::DsJobRepository(AppDatabase& database, std::shared_ptr<Clock> clock, const JobIdentity& identity,
                                 PhotoStorageService& storage, CrashLogger& crashLogger)
    : database_(database),
      clock_(std::move(clock)),
      identity_(identity),
      storage_(storage),
      crashLogger_(crashLogger) {}

DsJobRepository::DsJobRepository(AppDatabase& database)
    : DsJobRepository(database, nullptr, JobIdentity::shared(), PhotoStorageService::instance(),
                      CrashLogger::instance()) {}

DsJobRepository::DsJobRepository() : DsJobRepository(AppDatabase::instance()) {}

std::string DsJobRepository::now() const { return dsStampNow(clock_).toStdString(); }

DsJob DsJobRepository::createJob(const DsJobHeader& header, const QString& account, const QString& ourRef,
                                 const QString& cargoDescription) {
  SqliteDatabase& db = database_.database();
  const QString date = dateText(header.date);
  const QString stamp = dsStampNow(clock_);
  const long long jobId = db.transaction([&](SqliteDatabase& txn) {
    DbRow job = identity_.newJobColumns();
    job.append(QStringLiteral("name"), header.name.trimmed());
    job.append(QStringLiteral("vessel"), optionalText(header.vessel));
    job.append(QStringLiteral("port"), optionalText(header.port));
    job.append(QStringLiteral("date"), date);
    job.append(QStringLiteral("cargo_type"), kCargoType);
    job.append(QStringLiteral("mode"), QStringLiteral("n/a"));
    job.append(QStringLiteral("status"), DsJobStatus(DsJobStatus::active).codeText());
    job.append(QStringLiteral("hold_count"), 1LL);
    job.append(QStringLiteral("offline_mode"), 0LL);
    job.append(QStringLiteral("survey_type"), header.operation.codeText());
    job.append(QStringLiteral("created_at"), stamp);
    job.append(QStringLiteral("updated_at"), stamp);
    const long long id = txn.insert(QStringLiteral("jobs"), job);

    DbRow data = DsJobDataRepository::newRow(id, UuidGenerator::generate(), stamp);
    data.append(QStringLiteral("account"), optionalText(account));
    data.append(QStringLiteral("our_ref"), optionalText(ourRef));
    data.append(QStringLiteral("cargo_description"), optionalText(cargoDescription));
    txn.insert(QStringLiteral("ds_job_data"), data);
    return id;
  });
  return DsJob::fromRow(*db.queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId}));
}

bool DsJobRepository::updateJob(long long jobId, const DsJobHeader& header) {
  SqliteDatabase& db = database_.database();
  return db.execute(QStringLiteral("UPDATE jobs SET name = ?, vessel = ?, port = ?, date = ?, survey_type = ?, "
                                   "updated_at = ? WHERE id = ?"),
                    {header.name.trimmed(), optionalText(header.vessel), optionalText(header.port),
                     dateText(header.date), header.operation.codeText(), dsStampNow(clock_), jobId}) > 0;
}

void DsJobRepository::completeJob(long long jobId) {
  SqliteDatabase& db = database_.database();
  const QString stamp = dsStampNow(clock_);
  db.execute(QStringLiteral("UPDATE jobs SET status = ?, completed_at = ?, updated_at = ? WHERE id = ?"),
             {DsJobStatus(DsJobStatus::completed).codeText(), stamp, stamp, jobId});
}

void DsJobRepository::reactivateJob(long long jobId) {
  SqliteDatabase& db = database_.database();
  db.execute(QStringLiteral("UPDATE jobs SET status = ?, completed_at = NULL, updated_at = ? WHERE id = ?"),
             {DsJobStatus(DsJobStatus::active).codeText(), dsStampNow(clock_), jobId});
}

QCoro::Task<> DsJobRepository::deleteJob(long long jobId) {
  SqliteDatabase& db = database_.database();
  db.transaction([&](SqliteDatabase& txn) {
    // The fingerprint of the copy deleted here: a newer cloud copy holding
    // the same content is then deleted too instead of coming back.
    SyncStore::enqueueDeleteIfSynced(txn, jobId, [&txn, jobId]() -> std::optional<QString> {
      try {
        return JobContentHash::fingerprint(JobBundleWriter::jobDocument(txn, jobId, *DsJobBundleCodec::shared()));
      } catch (const std::exception& error) {
        // Without it the delete goes on; any newer copy undoes it as before.
        logLine(QStringLiteral("[Sync]"),
                QStringLiteral("fingerprint of deleted job %1 failed: ").arg(jobId) + QString::fromUtf8(error.what()));
        return std::nullopt;
      }
    });
    txn.execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {jobId});
  });
  // The job is gone: folders that cannot be removed are only recorded.
  ReportGenerationsRepository reports(database_, storage_);
  co_await deleteJobFolders(jobId, storage_, reports, crashLogger_);
}

std::optional<DsJob> DsJobRepository::jobById(long long jobId) {
  return queryOne<DsJob>(database_.database(), QStringLiteral("SELECT * FROM jobs WHERE id = ? AND cargo_type = ?"),
                         {jobId, kCargoType});
}

std::vector<DsJob> DsJobRepository::listActiveJobs() {
  return queryAll<DsJob>(
      database_.database(),
      QStringLiteral("SELECT * FROM jobs WHERE status = ? AND cargo_type = ? ORDER BY created_at DESC"),
      {DsJobStatus(DsJobStatus::active).codeText(), kCargoType});
}

std::vector<DsJob> DsJobRepository::listCompletedJobs() {
  return queryAll<DsJob>(database_.database(),
                         QStringLiteral("SELECT * FROM jobs WHERE status = ? AND cargo_type = ? "
                                        "ORDER BY completed_at DESC, updated_at DESC"),
                         {DsJobStatus(DsJobStatus::completed).codeText(), kCargoType});
}

long long DsJobRepository::countJobsByStatus(DsJobStatus status) {
  const std::optional<DbRow> row = database_.database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE status = ? AND cargo_type = ?"),
      {status.codeText(), kCargoType});
  return row ? row->asInt(QStringLiteral("c")).value_or(0) : 0;
}

}  // namespace tw
