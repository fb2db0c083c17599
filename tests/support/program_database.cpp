#include "program_database.h"

#include "main_desktop.h"

namespace tw::test {

void registerProgramModules(AppDatabase& database) { tw::registerProgramDatabaseModules(database); }

std::unique_ptr<AppDatabase> openProgramDatabase(const QString& path) {
  auto database = std::make_unique<AppDatabase>(path);
  tw::registerProgramDatabaseModules(*database);
  database->initialize();
  return database;
}

}  // namespace tw::test
