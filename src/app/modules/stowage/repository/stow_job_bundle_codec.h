#pragma once
// The stowage module's share of job bundles: the rows of its four tables for
// one job. Bundles and backups find it through the job's cargo type "stowage";
// stowage jobs carry no photos and are never synced.
//
// Module tables travel under four keys in this order, each present even when
// empty: "stow_job_data", "stow_holds", "stow_grades", "stow_entries"; rows by
// ascending id. On import every hold, grade and entry gets a new id and the
// references job_id, hold_id and grade_id are renumbered through the import's
// IdMap. A reference that is not an integer fails with the std::logic_error
// "stow bundle row: <column> \"<value>\" is not an integer", one without a
// mapping with "IdMap: no mapping for <table> id <value>". Once inserted, the
// job's row and every stowage row are read back with the module's record
// readers (and an entry's dataset must be "plan" or "final"); a row they
// refuse fails the import as a BundleFormatError naming the table, so a job
// that imports also opens.

#include "core/export/bundle/module_bundle_codec.h"

namespace tw {

class StowJobBundleCodec final : public ModuleBundleCodec<StowJobBundleCodec> {
 public:
  static constexpr const char* kCargoType = "stowage";
  static constexpr const char* kJobData = "stow_job_data";
  static constexpr const char* kHolds = "stow_holds";
  static constexpr const char* kGrades = "stow_grades";
  static constexpr const char* kEntries = "stow_entries";

  BundleTables exportTables(SqliteDatabase& db, long long jobId) const override;
  void importTables(SqliteDatabase& txn, const BundleTables& tables, IdMap& ids) const override;
  // Entries, grades, holds, then the settings row; the jobs row stays.
  void deleteJobRows(SqliteDatabase& txn, long long jobId) const override;
};

}  // namespace tw
