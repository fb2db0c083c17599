#pragma once
// The stowage module's tables. For now it creates only its marker table,
// keyed by the job with a cascading delete; the module's other tables join it
// when the stowage data layer lands.

#include "core/database/database_module.h"

namespace tw {

class StowageDatabaseModule final : public DatabaseModule {
 public:
  QString markerTable() const override { return QStringLiteral("stow_job_data"); }
  void onCreate(SqliteDatabase& db) override;
  void onUpgrade(SqliteDatabase& db, int oldVersion) override;
};

}  // namespace tw
