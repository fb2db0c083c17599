#pragma once
// What an inspection module does with its own tables. AppDatabase calls it
// while opening: onCreate on a new database (and whenever the module's marker
// table is missing), onUpgrade on an older one, and onOpen every time.

#include <QString>

namespace tw {

class SqliteDatabase;

class DatabaseModule {
 public:
  virtual ~DatabaseModule() = default;

  // One table the module always creates; when it is missing the module's
  // tables have never been created.
  virtual QString markerTable() const = 0;
  // Creates every table, index and trigger of the module.
  virtual void onCreate(SqliteDatabase& db) = 0;
  // Brings the module's tables from the stored schema version up to the
  // current one.
  virtual void onUpgrade(SqliteDatabase& db, int oldVersion) = 0;
  // Called at every open, before the marker check, inside a transaction of its
  // own: a module whose earlier builds left a placeholder table (never written)
  // drops it here, so that the marker is missing and onCreate runs in the same
  // transaction. Returns true when it dropped something. Does nothing by default.
  virtual bool dropPlaceholderTables(SqliteDatabase& /*db*/) { return false; }
  // Called at every open after the marker check, in the same transaction:
  // brings what the schema version does not track (the text of triggers) to
  // this build's form, so a file written by an earlier build of the same
  // version gets it too. Does nothing by default.
  virtual void onOpen(SqliteDatabase& /*db*/) {}
};

}  // namespace tw
