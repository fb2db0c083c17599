#include "core/database/migration_runner.h"

#include "core/database/base_schema.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tw {

void MigrationRunner::applyUpgrade(SqliteDatabase& db, int oldVersion, int newVersion) {
  applyUpgrade(db, oldVersion, newVersion, BaseSchema::migrations());
}

void MigrationRunner::applyUpgrade(SqliteDatabase& db, int oldVersion, int newVersion,
                                   std::vector<Migration> migrations) {
  if (newVersion < oldVersion) {
    throw std::invalid_argument("MigrationRunner.applyUpgrade does not handle downgrades (old=" +
                                std::to_string(oldVersion) + ", new=" + std::to_string(newVersion) + ").");
  }
  std::stable_sort(migrations.begin(), migrations.end(),
                   [](const Migration& a, const Migration& b) { return a.version < b.version; });
  for (size_t i = 1; i < migrations.size(); ++i) {
    if (migrations[i].version == migrations[i - 1].version) {
      throw std::logic_error("Duplicate migration version " + std::to_string(migrations[i].version) + ".");
    }
  }
  for (const Migration& migration : migrations) {
    if (migration.version > oldVersion && migration.version <= newVersion) migration.run(db);
  }
}

}  // namespace tw
