#include "modules/steel_coil/v2/repository/coil_database_module.h"

#include "core/database/sqlite_database.h"

namespace tw::coil {

void CoilDatabaseModule::onCreate(SqliteDatabase& db) {
  // AUTOINCREMENT: a coil's photo folder is named by its id and outlives the
  // coil, so an id is never given out twice.
  db.execute(
      QStringLiteral("CREATE TABLE coils ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "job_id INTEGER NOT NULL, "
                     "sequence_num INTEGER NOT NULL, "
                     "barcode TEXT, "
                     "product_type TEXT, "
                     "product_type_other TEXT, "
                     "net_mass_kg REAL, "
                     "gross_mass_kg REAL, "
                     "manufacturer TEXT, "
                     "specification TEXT, "
                     "size_mm TEXT, "
                     "coating_code TEXT, "
                     "heat_number TEXT, "
                     "issues TEXT, "
                     "silver_nitrate_test TEXT, "
                     "capture_status TEXT, "
                     "notes TEXT, "
                     "created_at TEXT NOT NULL, "
                     "updated_at TEXT NOT NULL, "
                     "FOREIGN KEY (job_id) REFERENCES jobs(id) ON DELETE CASCADE)"));
  // Not unique: a reorder rewrites the numbers row by row.
  db.execute(QStringLiteral("CREATE INDEX idx_coils_job_sequence ON coils(job_id, sequence_num)"));
  db.execute(
      QStringLiteral("CREATE TABLE coil_photos ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "coil_id INTEGER NOT NULL, "
                     "filepath TEXT NOT NULL, "
                     "photo_type TEXT NOT NULL, "
                     "caption TEXT, "
                     "created_at TEXT NOT NULL, "
                     "FOREIGN KEY (coil_id) REFERENCES coils(id) ON DELETE CASCADE)"));
  db.execute(QStringLiteral("CREATE INDEX idx_coil_photos_coil_id ON coil_photos(coil_id)"));
}

void CoilDatabaseModule::onUpgrade(SqliteDatabase& db, int oldVersion) {
  Q_UNUSED(db);
  Q_UNUSED(oldVersion);
}

}  // namespace tw::coil
