#pragma once
// The program's one database connection: "tidewick_desktop.db" in the
// documents folder at schema version 40. initialize() opens it once (creating
// or upgrading the shared tables and every registered module's tables); it is
// never closed while the program runs. Every repository reaches SQLite
// through database().
//
// Calls are synchronous and come from the user-interface thread.

#include "core/database/database_module.h"
#include "core/database/sqlite_database.h"

#include <QString>

#include <memory>
#include <vector>

namespace tw {

class AppDatabase {
 public:
  static constexpr int kSchemaVersion = 41;
  static constexpr const char* kFileName = "tidewick_desktop.db";
  // The state error of every read of the database before it is open.
  static constexpr const char* kNotInitializedMessage = "AppDatabase.initialize() has not been called.";

  // The file in the documents folder, resolved when initialize() runs.
  AppDatabase();
  // A file of the caller's choice (tests, benchmarks).
  explicit AppDatabase(QString filePath);
  AppDatabase(const AppDatabase&) = delete;
  AppDatabase& operator=(const AppDatabase&) = delete;

  // The program-wide instance, made on first use.
  static AppDatabase& instance();

  // Appends a module; modules are created and upgraded in this order. Call
  // before initialize().
  void registerModule(std::shared_ptr<DatabaseModule> module);
  const std::vector<std::shared_ptr<DatabaseModule>>& modules() const { return modules_; }

  // Opens the database unless it is open already. The version step
  // (create, upgrade, or nothing above the current version) runs in one
  // exclusive transaction and ends with user_version = kSchemaVersion; a failure there
  // rolls it back, closes the file and passes the error on. Then every
  // module whose marker table is missing gets onCreate, and every module
  // onOpen, each module in its own transaction; a failure there passes on
  // with the database open.
  void initialize();

  bool isOpen() const { return db_ != nullptr; }
  // The open database; std::logic_error(kNotInitializedMessage) before.
  SqliteDatabase& database();

  // The file path initialize() opens (or opened).
  QString filePath() const;

 private:
  void createAll(SqliteDatabase& db);
  void upgradeAll(SqliteDatabase& db, int oldVersion);
  void ensureModuleTables(SqliteDatabase& db);

  QString filePath_;  // empty: the documents folder's file
  std::vector<std::shared_ptr<DatabaseModule>> modules_;
  std::unique_ptr<SqliteDatabase> db_;
};

}  // namespace tw
