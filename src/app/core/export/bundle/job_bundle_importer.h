#pragma once
// Brings every job of a bundle file into the local database and the photo
// store. A job new to this device is created; for one already here the caller
// decides (skip or replace); a job whose module has no codec is counted as
// unavailable. Each job is written in one transaction of its own, so jobs
// finished before a failure stay imported.
//
// Every core row is read with the program's own record readers before
// anything is written. Photos are staged first (extracted on the thread pool
// into "photos/.import_<job_uuid>"); the transaction then runs without waiting
// on anything, and after the commit the staged folder replaces the job's
// folder by whole-folder renames (photo_staging.h), so a sudden end leaves the
// job with one version's photos. Every photo path of the bundle must have the
// shape "photos/<its job>/job/..." before anything is extracted, and nothing
// is written outside the photos folder. A replace keeps the job's module: a
// bundle of another module is refused.

#include "core/export/bundle/bundle_collaborators.h"
#include "core/export/bundle/core_job_codec.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tw {

enum class ExistingJobDecision { skip, replace };

// The job already on this device, handed to the decision callback.
struct ExistingJobSummary {
  long long localId = 0;
  std::optional<QString> localName;
  std::optional<QString> date;  // the bundle job's date
};

enum class ImportOutcome { created, replaced, skipped, unavailable };

struct ImportedJob {
  QString name;  // the bundle job's name ("" when it has none)
  ImportOutcome outcome = ImportOutcome::created;
  std::optional<long long> localId;  // none when unavailable
};

struct ImportResult {
  std::vector<ImportedJob> jobs;  // one per job, in the bundle's order
  int created = 0;
  int replaced = 0;
  int skipped = 0;
  QMap<QString, int> unavailable;  // module -> jobs left out (no codec)
  int photosMissing = 0;           // photos of created or replaced jobs not in the file

  int unavailableTotal() const;
};

using ExistingJobCallback = std::function<QCoro::Task<ExistingJobDecision>(ExistingJobSummary)>;
using ImportProgress = std::function<void(int done, int total)>;

class JobBundleImporter {
 public:
  explicit JobBundleImporter(JobBundleCollaborators collaborators = {});

  // Imports every job of the file. onExisting is asked once for each job that
  // is already here and whose module has a codec; onProgress after every job.
  // A failure passes on after the file was closed; the failing job is rolled
  // back (rows and photos), jobs before it stay.
  QCoro::Task<ImportResult> importFile(QString path, ExistingJobCallback onExisting, ImportProgress onProgress = {});

  // Finishes or undoes what imports and exports that ended suddenly left in
  // the documents folder (staged photos, replaced folders, export
  // temporaries); run once at start, after the database is open. Never
  // throws; one log line per item. An export's temporary file is taken only
  // when nobody writes it and it was last changed before `before` (the start
  // of this run when not given).
  static void recoverAtStart(SqliteDatabase& db, const QString& documentsRoot);
  static void recoverAtStart(SqliteDatabase& db, const QString& documentsRoot, const QDateTime& before);

 private:
  JobBundleCollaborators collaborators_;
  CoreJobCodec core_;
};

}  // namespace tw
