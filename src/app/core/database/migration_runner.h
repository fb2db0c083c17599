#pragma once
// Steps that bring the shared tables of an older database up to date.

#include <functional>
#include <vector>

namespace tw {

class SqliteDatabase;

struct Migration {
  int version = 0;  // the schema version the step introduces
  std::function<void(SqliteDatabase&)> run;
};

class MigrationRunner {
 public:
  // Runs, in ascending version order, every migration with
  // oldVersion < version <= newVersion. A downgrade throws
  // std::invalid_argument, two migrations of one version std::logic_error;
  // a failing step's error passes through.
  static void applyUpgrade(SqliteDatabase& db, int oldVersion, int newVersion);
  static void applyUpgrade(SqliteDatabase& db, int oldVersion, int newVersion, std::vector<Migration> migrations);
};

}  // namespace tw
