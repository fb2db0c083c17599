#pragma once
// The core half of a job in a bundle: its jobs row, its vessel_details row and
// its job_photos rows. Exports them, and imports them into the importer's
// transaction with the job's id renumbered and photo paths moved under the
// local job's folder.
//
// Table names are this codec's constants; bundle rows pass a
// BundleColumnFilter before they are written, and every value is bound.

#include "core/export/bundle/bundle_column_filter.h"
#include "core/export/bundle/job_bundle_codec.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tw {

class SqliteDatabase;

class CoreJobCodec {
 public:
  static constexpr const char* kJobs = "jobs";
  static constexpr const char* kVesselDetails = "vessel_details";
  static constexpr const char* kJobPhotos = "job_photos";

  // "jobs" (the one row), "vessel_details", "job_photos" (by id), in this
  // order. std::invalid_argument "No job with id <id> to export" when the job
  // does not exist.
  BundleTables exportTables(SqliteDatabase& db, long long jobId) const;

  // The non-empty text filepath of each job_photos row, in row order,
  // repeats kept.
  QStringList photoPaths(const BundleTables& core) const;

  // The single jobs row; BundleFormatError "job.json core.jobs must hold one
  // row" otherwise.
  const DbRow& jobRow(const BundleTables& core) const;
  // The integer id of jobRow; BundleFormatError "job.json core.jobs row has no
  // id" otherwise.
  long long oldJobId(const BundleTables& core) const;

  // Reads every core row with the record readers the screens use (the jobs
  // row's stamps, integers and texts; VesselDetails; JobPhoto); the first row
  // refused is a BundleFormatError "<place> core.<table> row: <fault>".
  void checkRows(const BundleTables& core, const QString& place) const;

  // Inserts the bundle's job (owner and cloud columns set for this device);
  // gives the new id.
  long long insertJob(SqliteDatabase& txn, const BundleTables& core, BundleColumnFilter& filter,
                      std::optional<long long> ownerUserId) const;
  // Overwrites the local job with the bundle's; the state error
  // "Replace: job <id> vanished mid-import" when the row is gone.
  void updateJob(SqliteDatabase& txn, const BundleTables& core, BundleColumnFilter& filter, long long localJobId,
                 std::optional<long long> ownerUserId) const;
  // Deletes the job's job_photos and vessel_details rows (not the files).
  void deleteJobRows(SqliteDatabase& txn, long long localJobId) const;

  void importVesselDetails(SqliteDatabase& txn, const BundleTables& core, const IdMap& ids,
                           BundleColumnFilter& filter) const;
  void importJobPhotos(SqliteDatabase& txn, const BundleTables& core, IdMap& ids, BundleColumnFilter& filter) const;

  // "photos/<old job>/job/<rest>" as "photos/<local job>/job/<rest>", the job
  // mapped through ids["jobs"]. Any other shape is a BundleFormatError:
  // "core photo path \"<path>\" is not photos/<job>/job/...", "... has a
  // non-integer job segment", "... belongs to a job the bundle does not
  // contain".
  static QString rewritePhotoPath(const QString& path, const IdMap& ids);
};

// Row helpers shared with the module codecs.
// The row with column set to value (replaced in place, or appended).
DbRow withColumn(const DbRow& row, const QString& column, const DbValue& value);
// The row without column.
DbRow withoutColumn(const DbRow& row, const QString& column);

}  // namespace tw
