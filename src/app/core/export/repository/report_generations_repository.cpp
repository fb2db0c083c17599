/*
 * Stores, lists and deletes the rows of saved reports and keeps them in step with the report files
 * on disk. Rows hold paths relative to the documents folder, and the photo store turns these into
 * absolute ones. adoptUnrecorded goes the other way, from files found in a job's folder to new
 * rows, and stores them through create like any other report.
 */
#include "core/export/repository/report_generations_repository.h"

#include "core/database/app_database.h"
#include "core/database/query_all.h"
#include "core/database/sqlite_database.h"
#include "core/jobs/uuid_generator.h"
#include "core/storage/photo_storage_service.h"
#include "core/utils/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <chrono>

namespace tw {

ReportGenerationsRepository::ReportGenerationsRepository(AppDatabase& database, PhotoStorageService& storage)
    : database_(database), storage_(storage) {}

ReportGenerationsRepository::ReportGenerationsRepository(AppDatabase& database)
    : ReportGenerationsRepository(database, PhotoStorageService::instance()) {}

ReportGenerationsRepository::ReportGenerationsRepository() : ReportGenerationsRepository(AppDatabase::instance()) {}

ReportGenerationsRepository& ReportGenerationsRepository::instance() {
  // Built at the first call, from the shared database and photo store.
  static ReportGenerationsRepository shared;
  return shared;
}

long long ReportGenerationsRepository::create(const ReportGeneration& generation) {
  return database_.database().insert(QStringLiteral("report_generations"), generation.toInsertRow());
}

QList<ReportGeneration> ReportGenerationsRepository::listForJob(long long jobId, const QString& moduleType) {
  return queryAll<ReportGeneration, QList>(
      database_.database(),
      QStringLiteral("SELECT * FROM report_generations WHERE job_id = ? AND module_type = ? "
                     "ORDER BY generated_at DESC, id DESC"),
      {jobId, moduleType});
}

// Lists the folder first and asks the database only when it holds files. A missing folder lists as
// empty and so adopts nothing.
QList<ReportGeneration> ReportGenerationsRepository::adoptUnrecorded(long long jobId, const QString& moduleType,
                                                                     const QDateTime& before) {
  const QString folder = jobReportsFolder(jobId);
  const QFileInfoList files = QDir(storage_.absolutePath(folder))
                                  .entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  QList<ReportGeneration> adopted;
  if (files.isEmpty()) return adopted;
  QSet<QString> recorded;
  // The query covers every module of the job because all of them share one folder. Narrowed to
  // moduleType, it would let another module's report be recorded a second time.
  for (const ReportGeneration& g : queryAll<ReportGeneration, QList>(
           database_.database(), QStringLiteral("SELECT * FROM report_generations WHERE job_id = ?"), {jobId})) {
    recorded.insert(g.relativePath());
  }
  for (const QFileInfo& file : files) {
    // Built just like a stored path, with "/" on every platform, since the check against recorded
    // compares plain strings: "reports/job_7/a.docx".
    const QString relative = folder + QLatin1Char('/') + file.fileName();
    if (!file.fileName().endsWith(QLatin1String(".docx"), Qt::CaseInsensitive) || recorded.contains(relative)) continue;
    const QDateTime changed = file.lastModified();
    // A file changed exactly at before is left out too, as is one whose time cannot be read.
    if (!changed.isValid() || changed >= before) continue;
    ReportGeneration generation;
    generation.serverId = UuidGenerator::generate();
    generation.jobId = jobId;
    generation.moduleType = moduleType;
    generation.generatedAt =
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(changed.toMSecsSinceEpoch()));
    generation.filePath = relative;
    generation.fileBytesSize = file.size();
    // The record returned carries its new row id, which deleteGeneration needs to find the row.
    generation.id = create(generation);
    logLine(QStringLiteral("[REPORT_GEN_REPO]"), QStringLiteral("Recorded the unlisted report %1").arg(relative));
    adopted.append(generation);
  }
  return adopted;
}

void ReportGenerationsRepository::requireWritable() { database_.database().requireWritable(); }

int ReportGenerationsRepository::countForJob(long long jobId, const QString& moduleType) {
  const auto row = database_.database().queryFirst(
      QStringLiteral("SELECT COUNT(*) AS c FROM report_generations WHERE job_id = ? AND module_type = ?"),
      {jobId, moduleType});
  if (!row) return 0;
  return static_cast<int>(row->asInt(QStringLiteral("c")).value_or(0));
}

QString ReportGenerationsRepository::absolutePathFor(const ReportGeneration& generation) const {
  return storage_.absolutePath(generation.relativePath());
}

// The record is taken by value, so the task holds its own copy whatever becomes of the caller's.
QCoro::Task<> ReportGenerationsRepository::deleteGeneration(ReportGeneration generation) {
  const QString path = absolutePathFor(generation);
  QFile file(path);
  // A file that is already gone is no failure. The file goes before the row: if the program ends
  // in between, the row is still listed and can be deleted again, while the other order would
  // leave a file that adoptUnrecorded could bring back.
  if (QFileInfo(path).isFile() && !file.remove()) {
    logLine(QStringLiteral("[REPORT_GEN_REPO]"),
            QStringLiteral("Failed to delete file %1: %2 — proceeding with row delete anyway")
                .arg(path, file.errorString()));
  }
  database_.database().execute(QStringLiteral("DELETE FROM report_generations WHERE id = ?"), {generation.id});
  co_return;
}

QCoro::Task<> ReportGenerationsRepository::cleanupForJob(long long jobId) {
  QCoro::Task<> removing = storage_.deleteDirectory(jobReportsFolder(jobId));
  co_await std::move(removing);
}

// adoptUnrecorded compares paths that begin with this text, so a new format would make files
// recorded under the old one look unrecorded.
QString ReportGenerationsRepository::jobReportsFolder(long long jobId) {
  return QStringLiteral("reports/job_") + QString::number(jobId);
}

}  // namespace tw
