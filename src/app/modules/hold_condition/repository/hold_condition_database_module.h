#pragma once
// The hold condition module's four tables: hc_areas and hc_recommendations
// hang off jobs, hc_findings off hc_areas and hc_finding_photos off
// hc_findings, each with a cascading delete, so deleting a job, an area or a
// finding removes only its own row and the database takes the rows below.
// A recommendation generated from a finding goes with that finding; a manual
// one (no finding) stays with its job.

#include "core/database/database_module.h"

namespace tw {

class HoldConditionDatabaseModule final : public DatabaseModule {
 public:
  QString markerTable() const override { return QStringLiteral("hc_areas"); }
  void onCreate(SqliteDatabase& db) override;
  void onUpgrade(SqliteDatabase& db, int oldVersion) override;
};

}  // namespace tw
