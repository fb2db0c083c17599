#include "core/sync/sync_dirty_triggers.h"

#include "core/database/sqlite_database.h"
#include "core/utils/log.h"

namespace tw {
namespace {

QString eventWord(TriggerEvent event) {
  switch (event) {
    case TriggerEvent::Insert: return QStringLiteral("INSERT");
    case TriggerEvent::Update: return QStringLiteral("UPDATE");
    case TriggerEvent::Delete: return QStringLiteral("DELETE");
  }
  return {};
}

const QString kCreatePrefix = QStringLiteral("CREATE TRIGGER IF NOT EXISTS ");

// The trigger's name: the word after the prefix of a statement built here.
QString nameOf(const QString& statement) {
  const QString rest = statement.mid(kCreatePrefix.size());
  return rest.left(rest.indexOf(QLatin1Char(' ')));
}

// The text SQLite keeps in sqlite_master for a statement built here: the
// statement without its "IF NOT EXISTS".
QString storedForm(const QString& statement) {
  return QStringLiteral("CREATE TRIGGER ") + statement.mid(kCreatePrefix.size());
}

}  // namespace

QString SyncDirtyTriggers::name(const QString& table, TriggerEvent event) {
  return QStringLiteral("sync_dirty_") + table + QLatin1Char('_') + eventWord(event).toLower();
}

QString SyncDirtyTriggers::trigger(const QString& table, TriggerEvent event, const JobIdSelect& jobId,
                                   const QStringList& updateOf, const QString& when) {
  const QString row = event == TriggerEvent::Delete ? QStringLiteral("OLD") : QStringLiteral("NEW");
  QString sql = kCreatePrefix + name(table, event) + QStringLiteral(" AFTER ") + eventWord(event);
  if (event == TriggerEvent::Update && !updateOf.isEmpty()) {
    sql += QStringLiteral(" OF ") + updateOf.join(QStringLiteral(", "));
  }
  sql += QStringLiteral(" ON ") + table + QStringLiteral(" FOR EACH ROW");
  if (!when.isEmpty()) sql += QStringLiteral(" WHEN ") + when;
  // sync_dirty.job_id is the rowid: a null must never reach it (SQLite would
  // pick a new id), so the select is filtered first. The job's row is
  // written with the insert's own upsert clause, never "INSERT OR REPLACE":
  // the conflict clause of the statement that fires a trigger overrides the
  // "OR" clause of the statements inside it (an outer upsert's update makes
  // it ABORT, an outer "OR IGNORE" skips the new stamp), while an upsert
  // clause holds under every outer statement.
  sql += QStringLiteral(
             " BEGIN INSERT INTO sync_dirty (job_id, touched_at) "
             "SELECT j, strftime('%Y-%m-%dT%H:%M:%fZ', 'now') FROM (SELECT (") +
         jobId(row) +
         QStringLiteral(
             ") AS j) WHERE j IS NOT NULL "
             "ON CONFLICT(job_id) DO UPDATE SET touched_at = excluded.touched_at; END");
  return sql;
}

QStringList SyncDirtyTriggers::allEvents(const QString& table, const JobIdSelect& jobId) {
  return {trigger(table, TriggerEvent::Insert, jobId), trigger(table, TriggerEvent::Update, jobId),
          trigger(table, TriggerEvent::Delete, jobId)};
}

void SyncDirtyTriggers::install(SqliteDatabase& db, const QStringList& statements) {
  if (!db.tableExists(QStringLiteral("sync_dirty"))) return;
  for (const QString& statement : statements) db.execute(statement);
}

QStringList SyncDirtyTriggers::replaceOutdated(SqliteDatabase& db, const QStringList& statements) {
  QStringList replaced;
  if (!db.tableExists(QStringLiteral("sync_dirty"))) return replaced;
  for (const QString& statement : statements) {
    const QString trigger = nameOf(statement);
    const std::optional<DbRow> stored =
        db.queryFirst(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {trigger});
    if (!stored || stored->asText(QStringLiteral("sql")) == storedForm(statement)) continue;
    db.execute(QStringLiteral("DROP TRIGGER ") + quoteIdentifier(trigger));
    db.execute(statement);
    replaced << trigger;
  }
  if (!replaced.isEmpty()) {
    logLine(QStringLiteral("[Database]"), QStringLiteral("replaced %1 change trigger(s) of an earlier build: %2")
                                              .arg(replaced.size())
                                              .arg(replaced.join(QStringLiteral(", "))));
  }
  return replaced;
}

}  // namespace tw
