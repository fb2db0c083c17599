#pragma once
// The steel coil tables: `coils` (one row per coil, below its job) and
// `coil_photos` (one row per coil photo, below its coil). Deleting a job row
// deletes its coils, and deleting a coil row deletes its photo rows, by
// cascade. The module has no hub card; start-up registers it directly.

#include "core/database/database_module.h"

namespace tw::coil {

class CoilDatabaseModule final : public DatabaseModule {
 public:
  QString markerTable() const override { return QStringLiteral("coils"); }
  void onCreate(SqliteDatabase& db) override;
  // Nothing to bring up: a file without the tables gets onCreate from the
  // ensure step that follows every open.
  void onUpgrade(SqliteDatabase& db, int oldVersion) override;
};

}  // namespace tw::coil
