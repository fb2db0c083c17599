#pragma once
// Reads and fills the vessel name of a jobs row.

#include <QString>

#include <optional>

namespace tw {

class AppDatabase;

class JobVesselRepository {
 public:
  explicit JobVesselRepository(AppDatabase& database);
  JobVesselRepository();  // AppDatabase::instance()

  // The job's vessel name without surrounding blanks; none when the job does
  // not exist or its vessel is NULL or blank.
  std::optional<QString> vesselNameFor(long long jobId);

  // Writes the trimmed name (and updated_at) only when the job has no vessel
  // name yet; true when a row changed. A blank name changes nothing.
  bool fillVesselNameIfEmpty(long long jobId, const QString& name);

 private:
  AppDatabase& database_;
};

}  // namespace tw
