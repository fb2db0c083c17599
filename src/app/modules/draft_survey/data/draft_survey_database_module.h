#pragma once
// The draft survey module's tables. For now it creates only its marker table,
// keyed by the job with a cascading delete; the module's other tables join it
// when the draft survey data layer lands.

#include "core/database/database_module.h"

namespace tw {

class DraftSurveyDatabaseModule final : public DatabaseModule {
 public:
  QString markerTable() const override { return QStringLiteral("ds_job_data"); }
  void onCreate(SqliteDatabase& db) override;
  void onUpgrade(SqliteDatabase& db, int oldVersion) override;
};

}  // namespace tw
