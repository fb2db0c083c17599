#pragma once
// The program's database on a file of the test's choice, opened the way
// start-up opens it: the database module of every module description, then
// those of the modules without one, in the program's order, so every
// module's tables and change triggers are there.

#include "core/database/app_database.h"

#include <QString>

#include <memory>

namespace tw::test {

// Registers the program's database modules on database, before it is opened.
void registerProgramModules(AppDatabase& database);

// Registers the program's database modules on a new AppDatabase for path and
// opens it.
std::unique_ptr<AppDatabase> openProgramDatabase(const QString& path);

}  // namespace tw::test
