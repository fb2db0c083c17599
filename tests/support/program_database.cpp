#include "program_database.h"

#include "main_desktop.h"

namespace tw::test {

void registerProgramDatabaseModules(AppDatabase& database) {
  for (const ModuleManifest& manifest : programManifests(database)) {
    if (manifest.databaseModule) database.registerModule(manifest.databaseModule);
  }
  for (std::shared_ptr<DatabaseModule>& module : programDatabaseModules()) database.registerModule(std::move(module));
}

std::unique_ptr<AppDatabase> openProgramDatabase(const QString& path) {
  auto database = std::make_unique<AppDatabase>(path);
  registerProgramDatabaseModules(*database);
  database->initialize();
  return database;
}

}  // namespace tw::test
