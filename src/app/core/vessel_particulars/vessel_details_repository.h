#pragma once
// Reads and writes a job's row of vessel_details.
//
// Texts are stored trimmed, a blank text as NULL; numbers as given. Writes go
// under the job id argument, never the record's own jobId (a create-job form
// builds its record before the job exists). The column vessel_type (which
// bundles may bring in) is never written here and survives every upsert.

#include "core/vessel_particulars/vessel_details.h"

#include <QString>

#include <optional>

namespace tw {

class AppDatabase;
class SqliteDatabase;

class VesselDetailsRepository {
 public:
  explicit VesselDetailsRepository(AppDatabase& database);
  VesselDetailsRepository();  // AppDatabase::instance()

  // The job's particulars, or none when it has no row.
  std::optional<VesselDetails> forJob(long long jobId);

  // Stores the particulars of one job. An empty record (every particular
  // none) deletes the row. Otherwise the row is written in place: a stored
  // row keeps its server_id and created_at and gets a new updated_at; a new
  // row gets a fresh server_id (never the record's) and now as both stamps.
  void upsert(long long jobId, const VesselDetails& record);

  // The particulars of a job being created, inside the caller's open
  // transaction on db: nothing for an empty record, else a row with the
  // record's own server id and timeStamp as created_at and updated_at.
  static void insertWithin(SqliteDatabase& db, long long jobId, const VesselDetails& record, const QString& timeStamp);

 private:
  AppDatabase& database_;
};

}  // namespace tw
