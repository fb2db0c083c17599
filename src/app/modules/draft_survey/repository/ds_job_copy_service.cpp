#include "modules/draft_survey/repository/ds_job_copy_service.h"

#include "core/database/app_database.h"
#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_files.h"
#include "core/export/bundle/core_job_codec.h"
#include "core/export/bundle/photo_staging.h"
#include "core/jobs/job_identity.h"
#include "core/utils/app_paths.h"
#include "core/utils/log.h"
#include "modules/draft_survey/models/ds_enums.h"
#include "modules/draft_survey/repository/ds_survey_child_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>
#include <utility>
#include <vector>

namespace tw {
namespace {

const QString kTag = QStringLiteral("[DsJobCopy]");

void plainFileCopy(const QString& source, const QString& target) {
  QFile file(source);
  if (!file.copy(target)) {
    throw std::runtime_error("Cannot copy photo to " + target.toStdString() + ": " + file.errorString().toStdString());
  }
}

// A category names one folder: letters, digits, "_" and "-" only.
bool isPlainCategory(const QString& category) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
  return pattern.match(category).hasMatch();
}

// The file name's extension with its dot, kept only when it is 1 to 8 letters
// or digits; "" otherwise.
QString keptExtension(const QString& fileName) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return {};
  const QString suffix = fileName.mid(dot + 1);
  return pattern.match(suffix).hasMatch() ? QLatin1Char('.') + suffix : QString();
}

// "photos/..." with no empty, "." or ".." segment.
bool isStoredPhotoPath(const QString& path) {
  if (!path.startsWith(QLatin1String("photos/")) || path.contains(QLatin1Char('\\'))) return false;
  for (const QString& segment : path.split(QLatin1Char('/'))) {
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) return false;
  }
  return true;
}

DbRow withColumns(DbRow row, const DbRow& overrides) {
  for (const auto& [column, value] : overrides.columns()) row = withColumn(row, column, value);
  return row;
}

}  // namespace

DsJobCopyService::DsJobCopyService(AppDatabase& database, std::function<QString()> documentsRoot, DsUuidSource uuids,
                                   const JobIdentity& identity, std::shared_ptr<Clock> clock, DsFileCopy copyFile)
    : database_(database),
      documentsRoot_(documentsRoot ? std::move(documentsRoot) : std::function<QString()>(&AppPaths::documentsDir)),
      uuids_(std::move(uuids)),
      identity_(identity),
      clock_(std::move(clock)),
      copyFile_(copyFile ? std::move(copyFile) : DsFileCopy(&plainFileCopy)) {}

DsJobCopyService::DsJobCopyService(AppDatabase& database)
    : DsJobCopyService(database, &AppPaths::documentsDir, {}, JobIdentity::shared()) {}

DsJobCopyService::DsJobCopyService() : DsJobCopyService(AppDatabase::instance()) {}

long long DsJobCopyService::copyJob(long long jobId) {
  SqliteDatabase& db = database_.database();
  const std::optional<DbRow> source = db.queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId});
  if (!source) throw std::invalid_argument("No job with id " + std::to_string(jobId) + " to copy");
  const QString documents = QDir::cleanPath(documentsRoot_());
  const QString stamp = dsStampNow(clock_);
  const QString sourceName = source->asText(QStringLiteral("name")).value_or(QString());

  std::optional<long long> newJobId;
  bool ownsFolder = false;  // photos/<new id> is the copy's own
  try {
    db.transaction([&](SqliteDatabase& txn) {
      DbRow job = identity_.newJobColumns();
      job.append(QStringLiteral("name"), sourceName + QStringLiteral(" - Copy"));
      job.append(QStringLiteral("status"), DsJobStatus(DsJobStatus::active).codeText());
      // The copy has never synced: no hash or error of the source's.
      job.append(QStringLiteral("cloud_hash"), DbNull{});
      job.append(QStringLiteral("cloud_error"), DbNull{});
      newJobId = cloneRow(txn, QStringLiteral("jobs"), *source, stamp, job);
      // A folder left under the new id belongs to no job: it is moved aside,
      // never mixed with the copy's photos nor removed with them.
      photo_staging::moveOrphanAside(documents + QStringLiteral("/photos"), *newJobId);
      ownsFolder = true;

      DbRow ofNewJob;
      ofNewJob.append(QStringLiteral("job_id"), *newJobId);
      for (const char* table : {"ds_job_data", "vessel_details"}) {
        for (const DbRow& row :
             txn.query(QStringLiteral("SELECT * FROM %1 WHERE job_id = ?").arg(QLatin1String(table)), {jobId})) {
          cloneRow(txn, QLatin1String(table), row, stamp, ofNewJob);
        }
      }

      std::vector<std::pair<long long, long long>> surveys;  // old id, new id
      for (const DbRow& row : txn.query(
               QStringLiteral("SELECT * FROM ds_surveys WHERE job_id = ? ORDER BY sequence ASC, id ASC"), {jobId})) {
        surveys.emplace_back(row.asInt(QStringLiteral("id")).value_or(0),
                             cloneRow(txn, QStringLiteral("ds_surveys"), row, stamp, ofNewJob));
      }
      for (const auto& [oldSurvey, newSurvey] : surveys) {
        for (const char* table : {"ds_deductibles", "ds_deductible_tanks", "ds_tank_density_settings"}) {
          copySurveyChildRows(txn, QLatin1String(table), oldSurvey, newSurvey, uuids_, stamp);
        }
      }

      clonePhotos(txn, documents, *newJobId, stamp, jobId);

      DbRow log;
      log.append(QStringLiteral("job_id"), *newJobId);
      log.append(QStringLiteral("field_key"), QStringLiteral("Job copied"));
      log.append(QStringLiteral("old_value"), DbNull{});
      log.append(QStringLiteral("new_value"),
                 QStringLiteral("Copied from \"%1\" (job %2)").arg(sourceName, QString::number(jobId)));
      log.append(QStringLiteral("changed_at"), stamp);
      log.append(QStringLiteral("device_label"), DbNull{});
      txn.insert(QStringLiteral("ds_entry_log"), log);
    });
  } catch (...) {
    if (newJobId && ownsFolder) {
      try {
        removeTree(documents + QStringLiteral("/photos/") + QString::number(*newJobId));
      } catch (const std::exception& e) {
        logLine(kTag, QStringLiteral("cannot remove the photos of the failed copy: ") + QString::fromUtf8(e.what()));
      }
    }
    throw;
  }
  return *newJobId;
}

long long DsJobCopyService::cloneRow(SqliteDatabase& txn, const QString& table, const DbRow& source,
                                     const QString& stamp, const DbRow& overrides) const {
  DbRow copy;
  for (const auto& [column, value] : source.columns()) {
    if (column == QLatin1String("id")) continue;
    if (column == QLatin1String("server_id")) {
      copy.append(column, dsNewUuid(uuids_));
    } else if (column == QLatin1String("created_at") || column == QLatin1String("updated_at")) {
      copy.append(column, stamp);
    } else {
      copy.append(column, value);
    }
  }
  return txn.insert(table, withColumns(std::move(copy), overrides));
}

void DsJobCopyService::clonePhotos(SqliteDatabase& txn, const QString& documents, long long newJobId,
                                   const QString& stamp, long long sourceJobId) const {
  const QString jobFolder = QStringLiteral("photos/%1/job").arg(newJobId);
  for (const DbRow& row :
       txn.query(QStringLiteral("SELECT * FROM job_photos WHERE job_id = ? ORDER BY id ASC"), {sourceJobId})) {
    const QString path = row.asText(QStringLiteral("filepath")).value_or(QString());
    if (path.isEmpty()) continue;
    const long long photoId = row.asInt(QStringLiteral("id")).value_or(0);
    const QString category = row.asText(QStringLiteral("category")).value_or(QString());
    if (!isPlainCategory(category)) {
      logLine(kTag, QStringLiteral("photo %1 left out: its category cannot name a folder").arg(photoId));
      continue;
    }
    const QString folder = jobFolder + QLatin1Char('/') + category;
    if (!isInsideFolder(documents + QLatin1Char('/') + jobFolder, documents + QLatin1Char('/') + folder)) {
      logLine(kTag, QStringLiteral("photo %1 left out: its folder leaves the job's folder").arg(photoId));
      continue;
    }
    const std::optional<QString> copied = duplicateFile(documents, path, folder);
    if (!copied) continue;
    DbRow overrides;
    overrides.append(QStringLiteral("job_id"), newJobId);
    overrides.append(QStringLiteral("filepath"), *copied);
    cloneRow(txn, QStringLiteral("job_photos"), row, stamp, overrides);
  }
}

std::optional<QString> DsJobCopyService::duplicateFile(const QString& documents, const QString& storedPath,
                                                       const QString& targetFolder) const {
  if (!isStoredPhotoPath(storedPath)) {
    logLine(kTag, QStringLiteral("a photo is left out: its stored path is not below photos/"));
    return std::nullopt;
  }
  const QFileInfo source(documents + QLatin1Char('/') + storedPath);
  if (!source.exists() && !source.isSymLink()) return std::nullopt;  // gone from disk
  const QString photosRoot = QFileInfo(documents + QStringLiteral("/photos")).canonicalFilePath();
  if (source.isSymLink() || !source.isFile() || photosRoot.isEmpty() ||
      !source.canonicalFilePath().startsWith(photosRoot + QLatin1Char('/'))) {
    logLine(kTag, QStringLiteral("a photo is left out: it is not a regular file inside photos/"));
    return std::nullopt;
  }
  const QString relative =
      targetFolder + QStringLiteral("/photo_") + dsNewUuid(uuids_) + keptExtension(source.fileName());
  const QString target = QDir::cleanPath(documents + QLatin1Char('/') + relative);
  if (!isInsideFolder(documents + QLatin1Char('/') + targetFolder, target)) {
    logLine(kTag, QStringLiteral("a photo is left out: its copy would leave the job's folder"));
    return std::nullopt;
  }
  makeFoldersNoFollow(documents, targetFolder);
  copyFile_(source.absoluteFilePath(), target);
  return relative;
}

}  // namespace tw
