#pragma once
// The draft survey module's tables: job data, surveys, deductible totals,
// sounded tanks, the entry log and the tank density settings, their indexes,
// the upgrade of older files, and the change triggers that mark a draft
// survey job in sync_dirty whenever its rows change.
//
// Deleting a job cascades to its job data, surveys and job-level log rows;
// deleting a survey cascades to its deductibles, tanks, density settings and
// survey-level log rows.

#include "core/database/database_module.h"

#include <QStringList>

namespace tw {

class DraftSurveyDatabaseModule final : public DatabaseModule {
 public:
  QString markerTable() const override { return QStringLiteral("ds_job_data"); }
  // The tables, then the change triggers.
  void onCreate(SqliteDatabase& db) override;
  // The column and table additions from the stored version up, the entry
  // log's device_label, then the change triggers.
  void onUpgrade(SqliteDatabase& db, int oldVersion) override;
  // Earlier builds created ds_job_data with only job_id and never wrote it:
  // such an empty table is dropped so that the full tables are created.
  bool dropPlaceholderTables(SqliteDatabase& db) override;
  // Replaces the change triggers whose text an earlier build wrote
  // (replaceOutdatedSyncTriggers).
  void onOpen(SqliteDatabase& db) override;

  // The 25 trigger statements: ds_job_data, ds_surveys, ds_deductibles,
  // ds_deductible_tanks, ds_tank_density_settings, ds_entry_log,
  // vessel_details and job_photos (insert, update, delete each), then the
  // update trigger of draft survey jobs.
  static const QStringList& syncTriggerSql();
  // Creates the triggers that are missing; nothing without a sync_dirty table.
  static void createSyncTriggers(SqliteDatabase& db);
  // Replaces the triggers whose stored text differs from syncTriggerSql and
  // gives their names; missing ones are left to createSyncTriggers. Nothing
  // without a sync_dirty table.
  static QStringList replaceOutdatedSyncTriggers(SqliteDatabase& db);

 private:
  static void createTables(SqliteDatabase& db);
  static void createEntryLog(SqliteDatabase& db);
  static void createTankDensitySettings(SqliteDatabase& db);
};

}  // namespace tw
