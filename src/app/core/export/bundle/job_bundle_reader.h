#pragma once
// Opens a bundle file, checks its container and manifests, and serves its
// jobs: the rows of one job ("job.json"), its photo entries as files, and a
// description of every job against the local database.
//
// Bundles come from other computers and through cloud sync, so everything in
// them is untrusted: JSON entries are read with a size bound, every entry's
// checksum is verified as it is read, and the reader never writes anything
// but the files it is asked to extract. Heavy reads run on the thread pool.
//
// One caller uses a reader at a time; the caller closes every reader it
// opened (destroying it closes it too).

#include "core/export/bundle/bundle_collaborators.h"
#include "core/export/bundle/job_bundle_codec.h"
#include "core/export/bundle/job_bundle_manifest.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tw {

class SqliteDatabase;

// One job of a bundle: its manifest (kind job) and the prefix of its entries
// ("" in a job bundle, "jobs/<job_uuid>/" in a backup).
struct BundleJobEntry {
  JobBundleManifest manifest;
  QString prefix;
};

// The rows of one job as "job.json" holds them.
struct BundleJobJson {
  BundleTables core;
  BundleTables module;
};

// One job of a bundle as the import dialogs see it.
struct BundleJobDescription {
  QString name;
  QString date;
  std::optional<long long> localId;  // the local job with the same job_uuid
  std::optional<QString> localName;
  bool available = false;  // a codec exists for the job's module
};

class JobBundleReader {
 public:
  // JSON entries above this size are refused as damaged.
  static constexpr long long kMaxJsonEntryBytes = 256LL * 1024 * 1024;
  // Photo entries above this size are refused as damaged.
  static constexpr long long kMaxPhotoEntryBytes = 256LL * 1024 * 1024;

  // Opens and checks the file: BundleCorruptError, BundleFormatError or
  // BundleTooNewError; a file that cannot be opened at all passes its
  // system error on. Nothing stays open after a failure.
  static QCoro::Task<std::unique_ptr<JobBundleReader>> open(QString path);

  ~JobBundleReader();
  JobBundleReader(const JobBundleReader&) = delete;
  JobBundleReader& operator=(const JobBundleReader&) = delete;

  // The root manifest (validated).
  const JobBundleManifest& manifest() const { return manifest_; }
  // One entry per job, in manifest order.
  const std::vector<BundleJobEntry>& jobs() const { return jobs_; }

  // The job with this job_uuid; without one, the only job.
  // std::invalid_argument when there is no such job or more than one.
  const BundleJobEntry& entryFor(const std::optional<QString>& jobUuid) const;

  // The job's "job.json": BundleCorruptError when it is missing, damaged or
  // not JSON; BundleFormatError when its shape is wrong.
  QCoro::Task<BundleJobJson> readJobJson(std::optional<QString> jobUuid = std::nullopt);

  // Writes the entry's content to destination (parent folders created, a link
  // at destination never followed), synced to the device. False when the bundle has no such entry.
  // Content that fails its checksum, cannot be inflated, inflates to another
  // size than its header declares or is larger than kMaxPhotoEntryBytes is a
  // BundleCorruptError (the partial file is removed); a failure writing the
  // destination passes on unchanged.
  QCoro::Task<bool> extractPhoto(QString entryName, QString destination);

  // Every job against the local jobs table; codecFor defaults to the module
  // registry's lookup.
  QCoro::Task<std::vector<BundleJobDescription>> describe(SqliteDatabase& db, CodecLookup codecFor = {});

  bool hasEntry(const QString& name) const;
  void close();
  bool isOpen() const { return archive_ != nullptr; }

  // "\" becomes "/", then leading "./" parts are removed.
  static QString normaliseEntryName(QString name);

  struct Archive;

 private:
  JobBundleReader(std::shared_ptr<Archive> archive, JobBundleManifest manifest, std::vector<BundleJobEntry> jobs);
  std::shared_ptr<Archive> openArchive() const;

  std::shared_ptr<Archive> archive_;
  JobBundleManifest manifest_;
  std::vector<BundleJobEntry> jobs_;
};

}  // namespace tw
