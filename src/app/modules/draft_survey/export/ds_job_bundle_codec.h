#pragma once
// The draft survey module's share of job bundles: the rows of its six tables
// for one job. Bundles and cloud sync find it through the job's cargo type
// "draft_survey".
//
// Module tables travel under six keys in this order, each present even when
// empty: "ds_job_data", "ds_surveys", "ds_deductibles",
// "ds_deductible_tanks", "ds_tank_density_settings", "ds_entry_log"; rows by
// ascending id. On import every row gets a new id, references are renumbered
// through the import's IdMap and server_id values are kept. A reference that
// is not an integer fails with the std::logic_error "ds bundle row: <column>
// \"<value>\" is not an integer", one without a mapping with "IdMap: no
// mapping for <table> id <value>". Once inserted, the job's row and every
// module row are read back with the module's record readers; a row they
// refuse fails the import as a BundleFormatError with the reader's message,
// so a job that imports also opens.

#include "core/export/bundle/module_bundle_codec.h"

namespace tw {

class DsJobBundleCodec final : public ModuleBundleCodec<DsJobBundleCodec> {
 public:
  static constexpr const char* kCargoType = "draft_survey";
  static constexpr const char* kJobData = "ds_job_data";
  static constexpr const char* kSurveys = "ds_surveys";
  static constexpr const char* kDeductibles = "ds_deductibles";
  static constexpr const char* kTanks = "ds_deductible_tanks";
  static constexpr const char* kDensitySettings = "ds_tank_density_settings";
  static constexpr const char* kEntryLog = "ds_entry_log";

  BundleTables exportTables(SqliteDatabase& db, long long jobId) const override;
  void importTables(SqliteDatabase& txn, const BundleTables& tables, IdMap& ids) const override;
  // Survey-level log rows, tank density settings, tanks and totals of the
  // job's surveys, then the job-level log rows, the surveys and the job data;
  // the jobs row stays.
  void deleteJobRows(SqliteDatabase& txn, long long jobId) const override;
};

}  // namespace tw
