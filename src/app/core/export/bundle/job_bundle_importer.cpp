#include "core/export/bundle/job_bundle_importer.h"

#include "core/database/sqlite_database.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_files.h"
#include "core/export/bundle/job_bundle_reader.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdio>
#include <stdexcept>

namespace tw {
namespace {

const QString kJobsTable = QString::fromLatin1(CoreJobCodec::kJobs);

// A photo's path in the bundle and its path under the local job.
struct PhotoMove {
  QString bundlePath;
  QString localPath;
};

struct StagedPhotos {
  QSet<QString> paths;  // bundle paths that were extracted
  int missing = 0;      // bundle paths without an entry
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

// "photos/.import_<job_uuid>"; a job_uuid that cannot name one folder there is
// a format error, raised before any file is touched.
QString stagingFolder(const JobContext& ctx) {
  const QString uuid = ctx.entry.manifest.jobUuid().value_or(QString());
  if (uuid.isEmpty() || uuid.contains(QLatin1Char('/')) || uuid.contains(QLatin1Char('\\')) ||
      uuid.contains(QChar(0))) {
    throw BundleFormatError(QStringLiteral("job_uuid \"") + uuid + QStringLiteral("\" cannot name a staging folder"));
  }
  return ctx.photosRoot + QStringLiteral("/.import_") + uuid;
}

QString folderOf(const QString& relativePath) { return relativePath.section(QLatin1Char('/'), 0, -2); }

// Extracts every path (prefix + path) to staging/path.
QCoro::Task<StagedPhotos> stagePhotos(const JobContext& ctx, QStringList paths, QString staging) {
  StagedPhotos staged;
  const QString stagingName = staging.mid(ctx.photosRoot.size() + 1);
  for (const QString& path : paths) {
    const QString destination = staging + QLatin1Char('/') + path;
    if (!isInsideFolder(staging, destination)) {
      throw BundleFormatError(QStringLiteral("photo path \"") + path + QStringLiteral("\" leaves its folder"));
    }
    makeFoldersNoFollow(ctx.photosRoot, stagingName + QLatin1Char('/') + folderOf(path));
    const QString entryName = ctx.entry.prefix + path;
    auto extract = ctx.reader.extractPhoto(entryName, destination);
    if (co_await std::move(extract)) {
      staged.paths.insert(path);
    } else {
      ++staged.missing;
    }
  }
  co_return staged;
}

// For each distinct core photo path, in order of first appearance, its path
// under the local job. Module photo paths have no plan: no module declares
// any, and none says how its paths would be renumbered.
std::vector<PhotoMove> photoPlan(const JobContext& ctx, const IdMap& ids) {
  std::vector<PhotoMove> plan;
  for (const QString& path : distinct(ctx.core.photoPaths(ctx.rows.core))) {
    plan.push_back(PhotoMove{path, CoreJobCodec::rewritePhotoPath(path, ids)});
  }
  return plan;
}

// Moves each staged file of the plan into place.
void movePlanned(const JobContext& ctx, const std::vector<PhotoMove>& plan, const StagedPhotos& staged,
                 const QString& staging) {
  for (const PhotoMove& move : plan) {
    if (!staged.paths.contains(move.bundlePath)) continue;
    const QString from = staging + QLatin1Char('/') + move.bundlePath;
    const QString to = ctx.documentsRoot + QLatin1Char('/') + move.localPath;
    if (!isInsideFolder(ctx.photosRoot, to)) {
      throw BundleFormatError(QStringLiteral("photo path \"") + move.localPath +
                              QStringLiteral("\" leaves its folder"));
    }
    // localPath is "photos/<id>/job/...": its folders below the photos folder.
    makeFoldersNoFollow(ctx.photosRoot, folderOf(move.localPath).section(QLatin1Char('/'), 1));
    // rename() replaces a link at the destination instead of following it.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
      throw std::runtime_error("Cannot rename file to '" + to.toStdString() + "'");
    }
  }
}

QString jobFolder(const JobContext& ctx, long long jobId) {
  return ctx.photosRoot + QLatin1Char('/') + QString::number(jobId);
}

QCoro::Task<JobOutcome> createJob(const JobContext& ctx) {
  const long long oldJobId = ctx.core.oldJobId(ctx.rows.core);
  const QStringList paths = checkedPhotoPaths(ctx, oldJobId);
  const QString staging = stagingFolder(ctx);
  removeTree(staging);

  StagedPhotos staged;
  long long newId = 0;
  try {
    auto stage = stagePhotos(ctx, paths, staging);
    staged = co_await std::move(stage);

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
    movePlanned(ctx, photoPlan(ctx, ids), staged, staging);
    tx.commit();
  } catch (...) {
    if (newId != 0) removeTree(jobFolder(ctx, newId));
    removeTree(staging);
    throw;
  }
  removeTree(staging);
  co_return JobOutcome{newId, staged.missing};
}

QCoro::Task<JobOutcome> replaceJob(const JobContext& ctx, long long localId) {
  const long long oldJobId = ctx.core.oldJobId(ctx.rows.core);
  const QString staging = stagingFolder(ctx);
  const QStringList paths = checkedPhotoPaths(ctx, oldJobId);
  removeTree(staging);  // leftovers of an earlier failed import

  StagedPhotos staged;
  IdMap ids;
  try {
    auto stage = stagePhotos(ctx, paths, staging);
    staged = co_await std::move(stage);

    SqliteDatabase::Transaction tx(ctx.db);
    BundleColumnFilter filter(ctx.db);
    ctx.core.updateJob(ctx.db, ctx.rows.core, filter, localId, ctx.owner);
    ids.put(kJobsTable, oldJobId, localId);
    ctx.core.deleteJobRows(ctx.db, localId);
    ctx.codec.deleteJobRows(ctx.db, localId);
    ctx.core.importVesselDetails(ctx.db, ctx.rows.core, ids, filter);
    ctx.codec.importTables(ctx.db, ctx.rows.module, ids);
    ctx.core.importJobPhotos(ctx.db, ctx.rows.core, ids, filter);
    tx.commit();
  } catch (...) {
    removeTree(staging);
    throw;
  }
  // The rows are committed: swap the job's photos for the bundle's. A move
  // failure leaves the rest in the staging folder for the next import.
  const std::vector<PhotoMove> plan = photoPlan(ctx, ids);
  removeTree(jobFolder(ctx, localId));
  movePlanned(ctx, plan, staged, staging);
  removeTree(staging);
  co_return JobOutcome{localId, staged.missing};
}

}  // namespace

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
  auto opening = JobBundleReader::open(path);
  std::unique_ptr<JobBundleReader> reader = co_await std::move(opening);

  ImportResult result;
  try {
    SqliteDatabase& db = c.handle();
    const QString documentsRoot = QDir::cleanPath(c.documentsRoot());
    const QString photosRoot = documentsRoot + QStringLiteral("/photos");
    const std::optional<long long> owner = c.currentUserId();
    if (!QDir().mkpath(photosRoot)) throw std::runtime_error("Cannot create folder " + photosRoot.toStdString());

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
        const JobContext ctx{*reader, db, core_, *codec, entry, rows, documentsRoot, photosRoot, owner};
        const std::optional<DbRow> local =
            db.queryFirst(QStringLiteral("SELECT id, name FROM jobs WHERE job_uuid = ?"), {*jobUuid});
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
