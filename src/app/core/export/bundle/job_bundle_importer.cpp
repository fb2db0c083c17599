#include "core/export/bundle/job_bundle_importer.h"

#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_crash_points.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_files.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/export/bundle/photo_staging.h"
#include "core/utils/crash_leftovers.h"
#include "core/utils/file_write.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <stdexcept>

namespace tw {
namespace {

const QString kJobsTable = QString::fromLatin1(CoreJobCodec::kJobs);

struct StagedPhotos {
  int missing = 0;  // photo paths without an entry in the bundle
};

// What one job's import needs.
struct JobContext {
  JobBundleReader& reader;
  SqliteDatabase& db;
  const CoreJobCodec& core;
  const JobBundleCodec& codec;
  const BundleJobEntry& entry;
  const BundleJobJson& rows;
  QString documentsRoot;
  QString photosRoot;
  std::optional<long long> owner;
};

struct JobOutcome {
  long long localId = 0;
  int photosMissing = 0;
};

QStringList distinct(const QStringList& paths) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& path : paths) {
    if (!seen.contains(path)) {
      seen.insert(path);
      out << path;
    }
  }
  return out;
}

// Every photo path of the job (core and module), in order, once each, after
// each passed the full shape check: photos/<the bundle's job>/job/...
QStringList checkedPhotoPaths(const JobContext& ctx, long long oldJobId) {
  const QStringList paths = distinct(ctx.core.photoPaths(ctx.rows.core) + ctx.codec.photoPaths(ctx.rows.module));
  IdMap ownJob;
  ownJob.put(kJobsTable, oldJobId, oldJobId);
  for (const QString& path : paths) CoreJobCodec::rewritePhotoPath(path, ownJob);
  return paths;
}

// The job_uuid, once it is known to name one folder below the photos folder;
// a format error before any file is touched otherwise.
QString stagingUuid(const JobContext& ctx) {
  const QString uuid = ctx.entry.manifest.jobUuid().value_or(QString());
  if (uuid.isEmpty() || uuid == QLatin1String(".") || uuid == QLatin1String("..") || uuid.contains(QLatin1Char('/')) ||
      uuid.contains(QLatin1Char('\\')) || uuid.contains(QChar(0))) {
    throw BundleFormatError(QStringLiteral("job_uuid \"") + uuid + QStringLiteral("\" cannot name a staging folder"));
  }
  return uuid;
}

QString folderOf(const QString& relativePath) { return relativePath.section(QLatin1Char('/'), 0, -2); }

// The fingerprint of the rows this import commits (see photo_staging.h).
QString bundleFingerprint(const JobContext& ctx) {
  const DbRow& job = ctx.core.jobRow(ctx.rows.core);
  QList<std::pair<QString, QString>> photos;
  if (const BundleRows* rows = findBundleTable(ctx.rows.core, QString::fromLatin1(CoreJobCodec::kJobPhotos))) {
    for (const DbRow& row : *rows) {
      photos.append(
          {dbValueText(row.value(QStringLiteral("filepath"))), dbValueText(row.value(QStringLiteral("created_at")))});
    }
  }
  return photo_staging::fingerprintOf(dbValueText(job.value(QStringLiteral("updated_at"))), photos);
}

// Extracts the job's core photos into the staging folder, laid out like the
// job's folder, and writes the marker; module photo paths are only counted
// when their entry is missing (no module declares any, nor how its paths would
// be renumbered).
QCoro::Task<StagedPhotos> stagePhotos(const JobContext& ctx, QStringList paths, QString uuid) {
  StagedPhotos staged;
  const QString staging = photo_staging::stagingFolder(ctx.photosRoot, uuid);
  const QString stagingName = staging.mid(ctx.photosRoot.size() + 1);
  makeFoldersNoFollow(ctx.photosRoot, stagingName);
  const QStringList coreList = ctx.core.photoPaths(ctx.rows.core);
  const QSet<QString> corePaths(coreList.begin(), coreList.end());
  for (const QString& path : paths) {
    if (!corePaths.contains(path)) {
      if (!ctx.reader.hasEntry(ctx.entry.prefix + path)) ++staged.missing;
      continue;
    }
    // "photos/<old id>/job/..." below the job folder: "job/...".
    const QString relative = path.section(QLatin1Char('/'), 2);
    const QString destination = staging + QLatin1Char('/') + relative;
    if (!isInsideFolder(staging, destination)) {
      throw BundleFormatError(QStringLiteral("photo path \"") + path + QStringLiteral("\" leaves its folder"));
    }
    makeFoldersNoFollow(ctx.photosRoot, stagingName + QLatin1Char('/') + folderOf(relative));
    const QString entryName = ctx.entry.prefix + path;
    auto extract = ctx.reader.extractPhoto(entryName, destination);
    if (!co_await std::move(extract)) ++staged.missing;
  }
  photo_staging::writeMarker(ctx.photosRoot, uuid, bundleFingerprint(ctx));
  co_return staged;
}

QCoro::Task<JobOutcome> createJob(const JobContext& ctx) {
  const long long oldJobId = ctx.core.oldJobId(ctx.rows.core);
  const QStringList paths = checkedPhotoPaths(ctx, oldJobId);
  const QString uuid = stagingUuid(ctx);
  // What an earlier import of the job left: committed photos are put in
  // place first, anything else removed.
  photo_staging::settle(ctx.db, ctx.photosRoot, uuid);

  StagedPhotos staged;
  long long newId = 0;
  try {
    auto stage = stagePhotos(ctx, paths, uuid);
    staged = co_await std::move(stage);
    bundleCrashPoint("import.staged");

    // No waiting from here to the commit: the transaction holds the program's
    // one connection only as long as this synchronous block runs.
    SqliteDatabase::Transaction tx(ctx.db);
    BundleColumnFilter filter(ctx.db);
    newId = ctx.core.insertJob(ctx.db, ctx.rows.core, filter, ctx.owner);
    IdMap ids;
    ids.put(kJobsTable, oldJobId, newId);
    ctx.core.importVesselDetails(ctx.db, ctx.rows.core, ids, filter);
    ctx.codec.importTables(ctx.db, ctx.rows.module, ids);
    ctx.core.importJobPhotos(ctx.db, ctx.rows.core, ids, filter);
    // A folder under the new id belongs to no job (a database put back from
    // an older copy): it is kept, but never mixed with this job's photos.
    photo_staging::moveOrphanAside(ctx.photosRoot, newId);
    bundleCrashPoint("import.rows");
    tx.commit();
  } catch (...) {
    photo_staging::discardStaging(ctx.photosRoot, uuid);
    throw;
  }
  bundleCrashPoint("import.committed");
  photo_staging::putInPlace(ctx.photosRoot, uuid, newId);
  co_return JobOutcome{newId, staged.missing};
}

QCoro::Task<JobOutcome> replaceJob(const JobContext& ctx, long long localId) {
  const long long oldJobId = ctx.core.oldJobId(ctx.rows.core);
  const QString uuid = stagingUuid(ctx);
  const QStringList paths = checkedPhotoPaths(ctx, oldJobId);
  // What an earlier import of the job left: committed photos are put in
  // place first, anything else removed.
  photo_staging::settle(ctx.db, ctx.photosRoot, uuid);

  StagedPhotos staged;
  try {
    auto stage = stagePhotos(ctx, paths, uuid);
    staged = co_await std::move(stage);
    bundleCrashPoint("import.staged");

    SqliteDatabase::Transaction tx(ctx.db);
    BundleColumnFilter filter(ctx.db);
    ctx.core.updateJob(ctx.db, ctx.rows.core, filter, localId, ctx.owner);
    IdMap ids;
    ids.put(kJobsTable, oldJobId, localId);
    ctx.core.deleteJobRows(ctx.db, localId);
    ctx.codec.deleteJobRows(ctx.db, localId);
    ctx.core.importVesselDetails(ctx.db, ctx.rows.core, ids, filter);
    ctx.codec.importTables(ctx.db, ctx.rows.module, ids);
    ctx.core.importJobPhotos(ctx.db, ctx.rows.core, ids, filter);
    bundleCrashPoint("import.rows");
    tx.commit();
  } catch (...) {
    photo_staging::discardStaging(ctx.photosRoot, uuid);
    throw;
  }
  // The rows are committed: swap the job's photo folder for the staged one.
  // A failure leaves the staged folder for the start-up sweep to put in place.
  bundleCrashPoint("import.committed");
  photo_staging::putInPlace(ctx.photosRoot, uuid, localId);
  co_return JobOutcome{localId, staged.missing};
}

}  // namespace

void JobBundleImporter::recoverAtStart(SqliteDatabase& db, const QString& documentsRoot) {
  recoverAtStart(db, documentsRoot, crashLeftoverRunStart());
}

void JobBundleImporter::recoverAtStart(SqliteDatabase& db, const QString& documentsRoot, const QDateTime& before) {
  try {
    photo_staging::sweep(db, documentsRoot);
    JobBundleWriter::sweepTemporaries(documentsRoot, before);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[JobBundle]"),
            QStringLiteral("start-up: clearing unfinished imports failed: ") + QString::fromUtf8(e.what()));
  }
}

int ImportResult::unavailableTotal() const {
  int total = 0;
  for (const int count : unavailable) total += count;
  return total;
}

JobBundleImporter::JobBundleImporter(JobBundleCollaborators collaborators) : collaborators_(std::move(collaborators)) {}

QCoro::Task<ImportResult> JobBundleImporter::importFile(QString path, ExistingJobCallback onExisting,
                                                        ImportProgress onProgress) {
  if (!onExisting) throw std::invalid_argument("importFile needs a decision callback for existing jobs");
  const JobBundleCollaborators c = collaborators_.resolved();
  // Photos are put in place before their rows: a database that cannot take
  // the rows is said first, before anything is read or written.
  c.handle().requireWritable();
  auto opening = JobBundleReader::open(path);
  std::unique_ptr<JobBundleReader> reader = co_await std::move(opening);

  ImportResult result;
  try {
    SqliteDatabase& db = c.handle();
    const QString documentsRoot = QDir::cleanPath(c.documentsRoot());
    const QString photosRoot = documentsRoot + QStringLiteral("/photos");
    const std::optional<long long> owner = c.currentUserId();
    makeFolders(photosRoot);

    const int total = static_cast<int>(reader->jobs().size());
    for (int i = 0; i < total; ++i) {
      const BundleJobEntry& entry = reader->jobs()[static_cast<size_t>(i)];
      const QString module = entry.manifest.module().value_or(QString());
      const std::optional<QString> jobUuid = entry.manifest.jobUuid();
      const std::shared_ptr<const JobBundleCodec> codec = c.codecFor(module);

      auto reading = reader->readJobJson(jobUuid);
      const BundleJobJson rows = co_await std::move(reading);
      const DbRow& jobRow = core_.jobRow(rows.core);
      // The rows must be the job the manifest names: the job_uuid decides
      // create or replace, the cargo type which codec reads the module rows.
      const QString jobJsonPath = entry.prefix + QStringLiteral("job.json");
      if (jobRow.asText(QStringLiteral("job_uuid")) != jobUuid) {
        throw BundleFormatError(jobJsonPath + QStringLiteral(" core.jobs row has another job_uuid than its manifest"));
      }
      if (jobRow.asText(QStringLiteral("cargo_type")) != module) {
        throw BundleFormatError(jobJsonPath +
                                QStringLiteral(" core.jobs row has another cargo_type than its manifest"));
      }
      const QString name = jobRow.asText(QStringLiteral("name")).value_or(QString());

      if (!codec) {
        result.unavailable[module] += 1;
        result.jobs.push_back(ImportedJob{name, ImportOutcome::unavailable, std::nullopt});
      } else {
        // Every core row must read with the program's own record readers
        // before anything is written: a job that imports must also open.
        core_.checkRows(rows.core, jobJsonPath);
        const JobContext ctx{*reader, db, core_, *codec, entry, rows, documentsRoot, photosRoot, owner};
        const std::optional<DbRow> local =
            db.queryFirst(QStringLiteral("SELECT id, name, cargo_type FROM jobs WHERE job_uuid = ?"), {*jobUuid});
        if (!local) {
          auto creating = createJob(ctx);
          const JobOutcome outcome = co_await std::move(creating);
          result.jobs.push_back(ImportedJob{name, ImportOutcome::created, outcome.localId});
          result.created += 1;
          result.photosMissing += outcome.photosMissing;
        } else {
          const long long localId = local->asInt(QStringLiteral("id")).value_or(0);
          ExistingJobSummary summary;
          summary.localId = localId;
          summary.localName = local->asText(QStringLiteral("name"));
          summary.date = jobRow.asText(QStringLiteral("date"));
          auto asking = onExisting(summary);
          const ExistingJobDecision decision = co_await std::move(asking);
          if (decision == ExistingJobDecision::skip) {
            result.jobs.push_back(ImportedJob{name, ImportOutcome::skipped, localId});
            result.skipped += 1;
          } else {
            // A job keeps its module: the old module's rows could not be
            // deleted by the bundle's codec.
            const QString localModule = local->asText(QStringLiteral("cargo_type")).value_or(QString());
            if (localModule != module) {
              throw BundleFormatError(QStringLiteral("the file holds a ") + module +
                                      QStringLiteral(" job, but the job on this device is a ") + localModule +
                                      QStringLiteral(" job"));
            }
            auto replacing = replaceJob(ctx, localId);
            const JobOutcome outcome = co_await std::move(replacing);
            result.jobs.push_back(ImportedJob{name, ImportOutcome::replaced, localId});
            result.replaced += 1;
            result.photosMissing += outcome.photosMissing;
          }
        }
      }
      if (onProgress) onProgress(i + 1, total);
    }
  } catch (...) {
    reader->close();
    throw;
  }
  reader->close();
  co_return result;
}

}  // namespace tw
