#pragma once
// The shared tables every job uses (jobs, job_photos, report_generations,
// vessel_details and the two sync tables), their indexes, and the migrations
// that bring an older database's shared tables up to date.
//
// jobs: id, name, vessel, port, date, cargo_type, mode, status, hold_count,
// offline_mode, survey_type, default_product_type, default_product_type_other,
// created_at, updated_at, completed_at, job_uuid, owner_user_id,
// cloud_version, cloud_synced_at, cloud_hash, cloud_error (in this order on a
// new database; an upgraded one has the identity and cloud columns in the
// order the migrations added them, which is the same).

#include "core/database/migration_runner.h"

#include <vector>

namespace tw {

class SqliteDatabase;

class BaseSchema {
 public:
  // The shared tables of a new database, each statement in turn.
  static void create(SqliteDatabase& db);

  // The migrations, in the order of their versions: 25, 33, 38, 39, 40, 41.
  static const std::vector<Migration>& migrations();

  // 25: vessel_details without the hull columns (fails when it exists).
  static void createVesselDetailsTable(SqliteDatabase& db);
  // 33: loa, lbp, beam, depth_moulded on vessel_details.
  static void addHullDimensionColumns(SqliteDatabase& db);
  // 38: the missing identity columns of jobs, a new UUID for every job
  // without one, the unique UUID index.
  static void addJobIdentityColumns(SqliteDatabase& db);
  // 39: cloud_hash and cloud_error on jobs when missing, the sync tables when
  // missing.
  static void addSyncState(SqliteDatabase& db);
  // 40: what cloud deletes need to tell a job's own lost upload from a later
  // edit made elsewhere: known_version on sync_pending_deletes, the uploads
  // attempted since a job's last known version (sync_upload_attempts) and
  // the deletes already sent (sync_sent_deletes), each when missing. Sync
  // bookkeeping only: no job row, content hash or bundle changes.
  static void addCloudDeleteRecords(SqliteDatabase& db);
  // 41: fingerprint on sync_pending_deletes (when missing), the job
  // fingerprint of the copy deleted here, so that a newer cloud copy holding
  // the same content does not undo the delete. Sync bookkeeping only.
  static void addDeletedCopyFingerprint(SqliteDatabase& db);
};

}  // namespace tw
