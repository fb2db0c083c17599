#pragma once
// Change triggers that mark a job as changed for cloud sync: each writes the
// job's one sync_dirty row, or moves its stamp, with SQLite's current UTC
// time, whatever conflict clause the statement that fires it carries.
//
// A trigger is built from its table, its event and a select of the job id
// given the row reference ("NEW" for insert and update, "OLD" for delete);
// when that select gives null the trigger writes nothing. Table, column and
// condition texts are code constants of the module that owns the table.

#include <QString>
#include <QStringList>

#include <functional>

namespace tw {

class SqliteDatabase;

enum class TriggerEvent { Insert, Update, Delete };

// The SQL expression of the changed row's job id, given "NEW" or "OLD".
using JobIdSelect = std::function<QString(const QString& row)>;

class SyncDirtyTriggers {
 public:
  // "sync_dirty_<table>_<event>", the event in lower case.
  static QString name(const QString& table, TriggerEvent event);

  // One CREATE TRIGGER statement, AFTER the event, FOR EACH ROW. updateOf
  // limits an update trigger to those columns; when is a condition on the row
  // references (empty: always).
  static QString trigger(const QString& table, TriggerEvent event, const JobIdSelect& jobId,
                         const QStringList& updateOf = {}, const QString& when = {});

  // The table's insert, update and delete triggers, in this order.
  static QStringList allEvents(const QString& table, const JobIdSelect& jobId);

  // Runs the statements when the database has a sync_dirty table; triggers
  // that exist already are left as they are.
  static void install(SqliteDatabase& db, const QStringList& statements);

  // For a database with a sync_dirty table: each trigger of the statements
  // whose stored text differs (an earlier build's) is dropped and created
  // anew from its statement; missing triggers (install's work) and equal ones
  // are left alone. Gives the names of the replaced triggers.
  static QStringList replaceOutdated(SqliteDatabase& db, const QStringList& statements);
};

}  // namespace tw
