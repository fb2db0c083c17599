#include "core/database/app_database.h"

#include "core/database/base_schema.h"
#include "core/database/migration_runner.h"
#include "core/utils/app_paths.h"

#include <stdexcept>

namespace tw {

AppDatabase::AppDatabase() = default;

AppDatabase::AppDatabase(QString filePath) : filePath_(std::move(filePath)) {}

AppDatabase& AppDatabase::instance() {
  static AppDatabase database;
  return database;
}

void AppDatabase::registerModule(std::shared_ptr<DatabaseModule> module) {
  if (module) modules_.push_back(std::move(module));
}

QString AppDatabase::filePath() const {
  if (db_) return db_->path();
  return filePath_.isEmpty() ? AppPaths::inDocuments(QString::fromLatin1(kFileName)) : filePath_;
}

SqliteDatabase& AppDatabase::database() {
  if (!db_) throw std::logic_error(kNotInitializedMessage);
  return *db_;
}

void AppDatabase::initialize() {
  if (db_) return;
  std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(filePath());
  // A file that cannot be written keeps the journal mode it has.
  if (!db->isReadOnly()) db->useWriteAheadLog();
  const int stored = db->userVersion();
  if (stored != kSchemaVersion) {
    // A file written by a newer build is left as it is and marked current.
    db->transaction(
        [&](SqliteDatabase& txn) {
          if (stored == 0) {
            createAll(txn);
          } else if (stored < kSchemaVersion) {
            upgradeAll(txn, stored);
          }
          txn.setUserVersion(kSchemaVersion);
        },
        TransactionKind::Exclusive);
  }
  db_ = std::move(db);
  ensureModuleTables(*db_);
}

void AppDatabase::createAll(SqliteDatabase& db) {
  BaseSchema::create(db);
  for (const auto& module : modules_) module->onCreate(db);
}

void AppDatabase::upgradeAll(SqliteDatabase& db, int oldVersion) {
  MigrationRunner::applyUpgrade(db, oldVersion, kSchemaVersion);
  for (const auto& module : modules_) module->onUpgrade(db, oldVersion);
}

void AppDatabase::ensureModuleTables(SqliteDatabase& db) {
  for (const auto& module : modules_) {
    // One transaction per module: a module that fails half-way leaves nothing
    // behind, so the next start creates it again from scratch. A placeholder
    // table dropped by the module is replaced in the same transaction.
    db.transaction([&](SqliteDatabase& txn) {
      module->dropPlaceholderTables(txn);
      if (!txn.tableExists(module->markerTable())) module->onCreate(txn);
      module->onOpen(txn);
    });
  }
}

}  // namespace tw
