#include "core/sync/sync_dirty_triggers.h"

#include "core/database/sqlite_database.h"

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

}  // namespace

QString SyncDirtyTriggers::name(const QString& table, TriggerEvent event) {
  return QStringLiteral("sync_dirty_") + table + QLatin1Char('_') + eventWord(event).toLower();
}

QString SyncDirtyTriggers::trigger(const QString& table, TriggerEvent event, const JobIdSelect& jobId,
                                   const QStringList& updateOf, const QString& when) {
  const QString row = event == TriggerEvent::Delete ? QStringLiteral("OLD") : QStringLiteral("NEW");
  QString sql = QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + name(table, event) + QStringLiteral(" AFTER ") +
                eventWord(event);
  if (event == TriggerEvent::Update && !updateOf.isEmpty()) {
    sql += QStringLiteral(" OF ") + updateOf.join(QStringLiteral(", "));
  }
  sql += QStringLiteral(" ON ") + table + QStringLiteral(" FOR EACH ROW");
  if (!when.isEmpty()) sql += QStringLiteral(" WHEN ") + when;
  // sync_dirty.job_id is the rowid: a null must never reach it (SQLite would
  // pick a new id), so the select is filtered first.
  sql += QStringLiteral(
             " BEGIN INSERT OR REPLACE INTO sync_dirty (job_id, touched_at) "
             "SELECT j, strftime('%Y-%m-%dT%H:%M:%fZ', 'now') FROM (SELECT (") +
         jobId(row) + QStringLiteral(") AS j) WHERE j IS NOT NULL; END");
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

}  // namespace tw
