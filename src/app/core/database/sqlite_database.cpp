#include "core/database/sqlite_database.h"

#include "core/database/sql_lists.h"
#include "core/utils/log.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cctype>
#include <utility>

namespace tw {
namespace {

std::string errorText(sqlite3* db, int rc, const QString& sql) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  text += " (code " + std::to_string(rc) + ")";
  if (!sql.isEmpty()) text += " in: " + sql.toStdString();
  return text;
}

bool onlyBlanks(const char* tail) {
  for (const char* p = tail; p && *p; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// The result of the connection's first read of the file: it opens the
// write-ahead log's side files, which fails where they cannot be made, and it
// rolls back a change a crash left unfinished, which fails where the file
// cannot be written.
int firstRead(sqlite3* db) { return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr); }

bool canRead(int rc) {
  const int primary = rc & 0xff;
  return rc == SQLITE_OK || (primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY);
}

bool canRead(sqlite3* db) { return canRead(firstRead(db)); }

// Whether a rollback journal beside the database holds a change that was
// never completed (a "hot" journal): it is not empty and its header is
// still SQLite's journal magic (a completed change leaves it deleted, empty
// or with its header zeroed).
bool hasUnfinishedJournal(const QString& path) {
  QFile journal(path + QStringLiteral("-journal"));
  if (!journal.open(QIODevice::ReadOnly)) return false;
  static const QByteArray kMagic = QByteArray::fromHex("d9d505f920a163d7");
  return journal.read(kMagic.size()) == kMagic;
}

// The file at path opened read-only as immutable (no locks, no side files);
// null when that fails too.
sqlite3* openImmutable(const QString& path) {
  QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  uri.setQuery(QStringLiteral("immutable=1"));
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(uri.toEncoded().constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(handle, 1);
    if (canRead(handle)) return handle;
  }
  sqlite3_close_v2(handle);
  return nullptr;
}

}  // namespace

QString quoteIdentifier(const QString& name) {
  QString out = name;
  out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}

// ---------------------------------------------------------------- statement

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

SqliteStatement::~SqliteStatement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

void SqliteStatement::fail(int rc) const {
  throw DatabaseError(sqlite3_extended_errcode(db_), errorText(db_, rc, sql()));
}

void SqliteStatement::bind(int index, const DbValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<DbNull>(value)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (const auto* i = std::get_if<long long>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt_, index, *d);
  } else if (const auto* s = std::get_if<QString>(&value)) {
    const QByteArray utf8 = s->toUtf8();
    rc = sqlite3_bind_text64(stmt_, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
  } else if (const auto* b = std::get_if<QByteArray>(&value)) {
    // An empty blob stays a blob (a null pointer would bind NULL).
    rc = b->isEmpty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                      : sqlite3_bind_blob64(stmt_, index, b->constData(), static_cast<sqlite3_uint64>(b->size()),
                                            SQLITE_TRANSIENT);
  }
  if (rc != SQLITE_OK) fail(rc);
}

void SqliteStatement::bindAll(const DbParams& params) {
  const int expected = sqlite3_bind_parameter_count(stmt_);
  if (static_cast<int>(params.size()) != expected) {
    throw std::invalid_argument("Statement expects " + std::to_string(expected) + " values, got " +
                                std::to_string(params.size()) + ": " + sql().toStdString());
  }
  sqlite3_clear_bindings(stmt_);
  for (size_t i = 0; i < params.size(); ++i) bind(static_cast<int>(i) + 1, params[i]);
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Leave the statement reusable; the error text is read before the reset.
  const std::string text = errorText(db_, rc, sql());
  const int code = sqlite3_extended_errcode(db_);
  sqlite3_reset(stmt_);
  throw DatabaseError(code, text);
}

std::vector<DbRow> SqliteStatement::all() {
  std::vector<DbRow> rows;
  // The rows share one text per column name. The names are read after the
  // first step, which may prepare the statement again for a changed schema.
  std::vector<QString> names;
  while (step()) {
    if (rows.empty()) names = columnNames();
    rows.push_back(rowNamed(names));
  }
  return rows;
}

void SqliteStatement::reset() { sqlite3_reset(stmt_); }

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

QString SqliteStatement::columnName(int index) const { return QString::fromUtf8(sqlite3_column_name(stmt_, index)); }

DbValue SqliteStatement::column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return static_cast<long long>(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index));
    }
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(stmt_, index);
      const int size = sqlite3_column_bytes(stmt_, index);
      return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray("");
    }
    default: return DbNull{};
  }
}

std::vector<QString> SqliteStatement::columnNames() const {
  std::vector<QString> names;
  const int count = columnCount();
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) names.push_back(columnName(i));
  return names;
}

DbRow SqliteStatement::row() const { return rowNamed(columnNames()); }

DbRow SqliteStatement::rowNamed(const std::vector<QString>& names) const {
  std::vector<std::pair<QString, DbValue>> columns;
  columns.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) columns.emplace_back(names[i], column(static_cast<int>(i)));
  return DbRow(std::move(columns));
}

QString SqliteStatement::sql() const { return stmt_ ? QString::fromUtf8(sqlite3_sql(stmt_)) : QString(); }

// ----------------------------------------------------------------- database

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString& path) {
  sqlite3* handle = nullptr;
  const QByteArray file = QFile::encodeName(path);
  const int rc = sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    const std::string text =
        "Could not open database " + path.toStdString() + ": " + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
    const int code = handle ? sqlite3_extended_errcode(handle) : rc;
    sqlite3_close_v2(handle);
    throw DatabaseError(code, text);
  }
  sqlite3_extended_result_codes(handle, 1);
  const int read = firstRead(handle);
  if (!canRead(read)) {
    // A file in write-ahead-log mode is read through its -shm file, which
    // SQLite makes beside it at the first read; where the folder cannot take
    // it (a read-only mount, a folder not writable for this user), the file is
    // read as it stands. Nothing can write it there anyway. A log left beside
    // it by a crash holds changes the file alone lacks: reading without them
    // would show older data as if it were current, so that file is not opened.
    // A rollback journal left the same way holds the file's pages as they
    // were before an unfinished change: the file alone shows that change as
    // if it had been made, so it is refused too.
    if (read == SQLITE_READONLY_ROLLBACK || hasUnfinishedJournal(path)) {
      sqlite3_close_v2(handle);
      throw DatabaseError(SQLITE_CANTOPEN, "Could not open database " + path.toStdString() +
                                               ": it cannot be written here, and a change to it that was never "
                                               "completed is in its -journal file, which can be undone only where "
                                               "the file can be written");
    }
    const QFileInfo log(path + QStringLiteral("-wal"));
    if (log.exists() && log.size() > 0) {
      sqlite3_close_v2(handle);
      throw DatabaseError(SQLITE_CANTOPEN, "Could not open database " + path.toStdString() +
                                               ": its folder cannot be written, and the changes last made to it are "
                                               "in its -wal file, which can be read only where the folder can be "
                                               "written");
    }
    if (sqlite3* immutable = openImmutable(path)) {
      sqlite3_close_v2(handle);
      handle = immutable;
    }
  }
  std::unique_ptr<SqliteDatabase> db(new SqliteDatabase(handle, path));
  // Outside any transaction, where the pragma takes effect.
  db->exec("PRAGMA foreign_keys = ON");
  return db;
}

SqliteDatabase::~SqliteDatabase() {
  // close_v2 waits for statements that are still alive instead of failing.
  if (db_) sqlite3_close_v2(db_);
}

void SqliteDatabase::exec(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw DatabaseError(sqlite3_extended_errcode(db_), text + " (code " + std::to_string(rc) + ") in: " + sql);
  }
}

SqliteStatement SqliteDatabase::prepare(const QString& sql) {
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()) + 1, &stmt, &tail);
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_extended_errcode(db_), errorText(db_, rc, sql));
  SqliteStatement statement(db_, stmt);
  if (!stmt) throw std::invalid_argument("No SQL statement in: " + sql.toStdString());
  if (tail && !onlyBlanks(tail)) {
    // A comment-only tail prepares to nothing; anything else is a second statement.
    sqlite3_stmt* next = nullptr;
    const int rc2 = sqlite3_prepare_v2(db_, tail, -1, &next, nullptr);
    const bool more = rc2 != SQLITE_OK || next != nullptr;
    sqlite3_finalize(next);
    if (more) throw std::invalid_argument("More than one SQL statement in: " + sql.toStdString());
  }
  return statement;
}

int SqliteDatabase::execute(const QString& sql, const DbParams& params) {
  SqliteStatement statement = prepare(sql);
  statement.bindAll(params);
  while (statement.step()) {
  }
  return changes();
}

std::vector<DbRow> SqliteDatabase::query(const QString& sql, const DbParams& params) {
  SqliteStatement statement = prepare(sql);
  statement.bindAll(params);
  return statement.all();
}

std::optional<DbRow> SqliteDatabase::queryFirst(const QString& sql, const DbParams& params) {
  SqliteStatement statement = prepare(sql);
  statement.bindAll(params);
  if (!statement.step()) return std::nullopt;
  return statement.row();
}

long long SqliteDatabase::insert(const QString& table, const DbRow& values) {
  const QStringList known = tableColumns(table);
  if (known.isEmpty()) throw std::invalid_argument("No table " + table.toStdString());
  if (values.columns().empty()) {
    execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(table)));
    return lastInsertRowId();
  }
  QStringList names;
  DbParams params;
  for (const auto& [name, value] : values.columns()) {
    if (!known.contains(name)) {
      throw std::invalid_argument("Table " + table.toStdString() + " has no column \"" + name.toStdString() + "\"");
    }
    names << quoteIdentifier(name);
    params.push_back(value);
  }
  execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")), sqlPlaceholders(params.size())),
          params);
  return lastInsertRowId();
}

int SqliteDatabase::update(const QString& table, const DbRow& values, const QString& where, const DbParams& whereArgs) {
  const QStringList known = tableColumns(table);
  if (known.isEmpty()) throw std::invalid_argument("No table " + table.toStdString());
  if (values.columns().empty()) throw std::invalid_argument("An update needs at least one column");
  QStringList sets;
  DbParams params;
  for (const auto& [name, value] : values.columns()) {
    if (!known.contains(name)) {
      throw std::invalid_argument("Table " + table.toStdString() + " has no column \"" + name.toStdString() + "\"");
    }
    sets << quoteIdentifier(name) + QStringLiteral(" = ?");
    params.push_back(value);
  }
  params.insert(params.end(), whereArgs.begin(), whereArgs.end());
  QString sql = QStringLiteral("UPDATE %1 SET %2").arg(quoteIdentifier(table), sets.join(QStringLiteral(", ")));
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  return execute(sql, params);
}

void SqliteDatabase::batch(const std::vector<SqlStep>& steps) {
  transaction([&](SqliteDatabase& db) {
    for (const SqlStep& step : steps) db.execute(step.sql, step.params);
  });
}

QStringList SqliteDatabase::tableColumns(const QString& table) {
  // The table-valued form of PRAGMA table_info takes the name as a bound value.
  SqliteStatement statement = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"));
  statement.bindAll({table});
  QStringList names;
  while (statement.step()) {
    const DbValue v = statement.column(0);
    if (const auto* s = std::get_if<QString>(&v)) names << *s;
  }
  return names;
}

bool SqliteDatabase::tableExists(const QString& table) {
  return queryFirst(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
      .has_value();
}

QString SqliteDatabase::checkedColumn(const QString& table, const QString& column) {
  if (!tableColumns(table).contains(column)) {
    throw std::invalid_argument("Table " + table.toStdString() + " has no column \"" + column.toStdString() + "\"");
  }
  return quoteIdentifier(column);
}

int SqliteDatabase::userVersion() {
  const auto row = queryFirst(QStringLiteral("PRAGMA user_version"));
  return row ? static_cast<int>(row->asInt(QStringLiteral("user_version")).value_or(0)) : 0;
}

QString SqliteDatabase::useWriteAheadLog() {
  const auto row = queryFirst(QStringLiteral("PRAGMA journal_mode = WAL"));
  return row ? row->asText(QStringLiteral("journal_mode")).value_or(QString()) : QString();
}

bool SqliteDatabase::isReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

void SqliteDatabase::requireWritable() {
  const std::optional<DbRow> queryOnly = queryFirst(QStringLiteral("PRAGMA query_only"));
  if (!isReadOnly() && !(queryOnly && queryOnly->asInt(QStringLiteral("query_only")).value_or(0) != 0)) return;
  throw DatabaseError(SQLITE_READONLY, "attempt to write a readonly database: " + path_.toStdString());
}

void SqliteDatabase::setUserVersion(int version) { exec(("PRAGMA user_version = " + std::to_string(version)).c_str()); }

long long SqliteDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteDatabase::changes() const { return sqlite3_changes(db_); }

bool SqliteDatabase::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// -------------------------------------------------------------- transaction

SqliteDatabase::Transaction::Transaction(SqliteDatabase& db, TransactionKind kind) : db_(db) {
  if (!db_.inTransaction()) {
    switch (kind) {
      case TransactionKind::Deferred: db_.exec("BEGIN DEFERRED"); break;
      case TransactionKind::Immediate: db_.exec("BEGIN IMMEDIATE"); break;
      case TransactionKind::Exclusive: db_.exec("BEGIN EXCLUSIVE"); break;
    }
    return;
  }
  const QString name = QStringLiteral("tw_sp_%1").arg(db_.savepoints_ + 1);
  db_.exec(("SAVEPOINT " + name.toStdString()).c_str());
  ++db_.savepoints_;
  savepoint_ = name;
}

void SqliteDatabase::Transaction::commit() {
  if (done_) return;
  if (savepoint_.isEmpty()) {
    db_.exec("COMMIT");
  } else {
    db_.exec(("RELEASE " + savepoint_.toStdString()).c_str());
    --db_.savepoints_;
  }
  done_ = true;
}

SqliteDatabase::Transaction::~Transaction() {
  if (done_) return;
  // Some failures (a full disk, for one) already ended the transaction.
  try {
    if (savepoint_.isEmpty()) {
      if (db_.inTransaction()) db_.exec("ROLLBACK");
    } else {
      --db_.savepoints_;
      if (db_.inTransaction()) {
        const std::string name = savepoint_.toStdString();
        db_.exec(("ROLLBACK TO " + name).c_str());
        db_.exec(("RELEASE " + name).c_str());
      }
    }
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[Database]"), QStringLiteral("rollback failed: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace tw
