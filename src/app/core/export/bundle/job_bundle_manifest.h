#pragma once
// The manifest of a job bundle ("manifest.json"): which format and schema
// wrote it, by which program and when, and what it holds (one job, or the
// list of jobs of a backup).

#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QString>

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

enum class BundleKind { job, backup };

// "job" or "backup".
QString bundleKindName(BundleKind kind);
// The JSON value of "kind"; anything else is a BundleFormatError
// "unknown kind \"<value>\"".
BundleKind parseBundleKind(const Json& value);

// One packed job of a backup, as its root manifest lists it.
struct BundleJobSummary {
  QString jobUuid;
  QString module;
  QString name;
  std::optional<QString> vessel;
  std::optional<QString> port;
  QString date;

  // Faults throw BundleFormatError ("jobs[].name is missing").
  static BundleJobSummary fromJson(const Json& object);
  Json toJson() const;

  friend bool operator==(const BundleJobSummary&, const BundleJobSummary&) = default;
};

class JobBundleManifest {
 public:
  static constexpr long long kFormatVersion = 1;
  // The schema of the rows a bundle carries. The database's own version
  // (AppDatabase::kSchemaVersion) moved on past 39 for sync bookkeeping that no
  // bundle holds; bundles stay at 39, so older installations still read them.
  static constexpr long long kSchemaVersion = 39;

  static JobBundleManifest job(QString appVersion, TimePoint exportedAt, std::optional<long long> exportedBy,
                               QString jobUuid, QString module);
  static JobBundleManifest backup(QString appVersion, TimePoint exportedAt, std::optional<long long> exportedBy,
                                  std::vector<BundleJobSummary> jobs);

  // Reads manifest text. Text that is not JSON is a BundleCorruptError; any
  // other fault a BundleFormatError. Does not validate.
  static JobBundleManifest parse(std::string_view text);
  // The same, reading the stream to its end; a failure of the stream itself
  // passes on unchanged.
  static JobBundleManifest parse(std::istream& in);
  // Reads every field (in a fixed order; the first fault throws
  // BundleFormatError). Does not validate.
  static JobBundleManifest fromJson(const Json& object);

  // Members in the order of the format; "module" and "job_uuid" only for a
  // job, "jobs" only for a backup.
  Json toJson() const;
  // toJson indented by two spaces.
  std::string toJsonString() const;

  // This manifest when its versions and kind fields are acceptable; else
  // BundleTooNewError or BundleFormatError.
  const JobBundleManifest& validate() const;

  long long formatVersion() const { return formatVersion_; }
  long long schemaVersion() const { return schemaVersion_; }
  const QString& appVersion() const { return appVersion_; }
  TimePoint exportedAt() const { return exportedAt_; }
  std::optional<long long> exportedBy() const { return exportedBy_; }
  BundleKind kind() const { return kind_; }
  const std::optional<QString>& module() const { return module_; }
  const std::optional<QString>& jobUuid() const { return jobUuid_; }
  // None when the manifest has no "jobs" list.
  const std::vector<BundleJobSummary>* jobs() const { return jobs_.get(); }

 private:
  JobBundleManifest() = default;

  long long formatVersion_ = kFormatVersion;
  long long schemaVersion_ = kSchemaVersion;
  QString appVersion_;
  TimePoint exportedAt_{};
  std::optional<long long> exportedBy_;
  BundleKind kind_ = BundleKind::job;
  std::optional<QString> module_;
  std::optional<QString> jobUuid_;
  std::shared_ptr<const std::vector<BundleJobSummary>> jobs_;
};

}  // namespace tw
