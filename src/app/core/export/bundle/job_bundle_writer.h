#pragma once
// Writes bundle files: a job bundle with one job, or a backup with every job
// whose module has a codec. Rows are read on the calling thread without a
// transaction; the archive is written on the thread pool, photos streamed from
// disk and stored without compression, the JSON entries deflated at level 6.
// A failure once the archive is open removes the file at the output path.

#include "core/export/bundle/bundle_collaborators.h"
#include "core/export/bundle/core_job_codec.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace tw {

struct ExportResult {
  int jobsWritten = 0;
  QMap<QString, int> jobsSkipped;  // cargo type -> jobs left out of a backup (no codec)
  int photosMissing = 0;           // rows packed whose file was missing on disk

  int jobsSkippedTotal() const;
};

// (jobs handled so far, jobs in all), after every job of a backup.
using ExportProgress = std::function<void(int done, int total)>;

class JobBundleWriter {
 public:
  explicit JobBundleWriter(JobBundleCollaborators collaborators = {});

  // Writes a job bundle of the job to outputPath. std::invalid_argument "No
  // job with id <id> to export", std::logic_error "Job <id> has no job_uuid",
  // BundleModuleUnavailableError, or the state error of a closed database,
  // all before any file is made.
  QCoro::Task<ExportResult> exportJob(long long jobId, QString outputPath);

  // Writes a backup of every job (ascending id) to outputPath; jobs whose
  // module has no codec are counted, not packed. The root manifest is the last
  // entry.
  QCoro::Task<ExportResult> exportAll(ExportProgress onProgress, QString outputPath);

  // The jobs exportAll would pack now: those whose module has a codec.
  int packableJobCount() const;

  // The program's own folders for bundles on their way, in the private
  // temporary root: exports and backups before the save dialog copies them
  // (BundleExportFlow), and the bundles sync uploads and downloads
  // (SyncEngine).
  static constexpr const char* kExportFolderName = "tidewick_export";
  static constexpr const char* kSyncFolderName = "cloud_sync";
  // Both, as absolute paths in AppPaths::tempRoot().
  static QStringList outputFolders();

  // Removes what exports that ended suddenly left beside their output (the
  // archive's temporary file, when nobody writes it and it was last changed
  // before `before`), one log line each; run at start, with the start of
  // this run. Every export notes its output in the documents folder's
  // ".export_journal" while it runs; a note is followed only when it names
  // one absolute path, plainly written, directly in one of outputFolders()
  // (a folder of this user's, not a link), and there it takes only this
  // user's regular files of the shape FileBeside gives (".<name>.tw-" and
  // eight hex digits), on the terms of the start-up sweep
  // (removeCrashLeftoversBeside). Every note is removed.
  static void sweepTemporaries(const QString& documentsRoot);
  static void sweepTemporaries(const QString& documentsRoot, const QDateTime& before);

  // The job's "job.json" object: {"core": ..., "module": ...}.
  QCoro::Task<Json> buildJobJson(long long jobId);
  // The same object read at once on db (the caller's open transaction, say)
  // with the job's module codec. std::invalid_argument "No job with id <id>
  // to export" when the job does not exist.
  static Json jobDocument(SqliteDatabase& db, long long jobId, const JobBundleCodec& codec);

 private:
  JobBundleCollaborators collaborators_;
  CoreJobCodec core_;
};

}  // namespace tw
