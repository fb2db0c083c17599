#pragma once
// The program's one way into SQLite: a connection and its prepared statements
// as RAII objects. Values always travel as bound parameters, never inside SQL
// text; reads keep NULL, INTEGER, REAL, TEXT and BLOB apart (DbValue).
//
// Table names in SQL come from code constants. A column name that comes from
// outside (a bundle row) is used only through checkedColumn, which accepts it
// after it matched the table's columns and returns it quoted.
//
// Connections are used on one thread. A statement must not outlive the
// connection that prepared it.

#include "core/database/db_value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tw {

using DbParams = std::vector<DbValue>;

// A failure reported by SQLite. The message carries the engine's text and the
// statement's SQL (never values: those are bound).
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }  // extended result code

 private:
  int code_;
};

// One statement of a batch.
struct SqlStep {
  QString sql;
  DbParams params;
};

// "name" with embedded double quotes doubled: an SQL identifier.
QString quoteIdentifier(const QString& name);

class SqliteStatement {
 public:
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // 1-based parameter index.
  void bind(int index, const DbValue& value);
  // Clears earlier bindings and binds params in order; their count must equal
  // the statement's parameter count.
  void bindAll(const DbParams& params);

  // Runs to the next row: true when a row is ready, false when the statement
  // is done. Any other outcome throws DatabaseError.
  bool step();
  // Steps to the end and gives every row.
  std::vector<DbRow> all();
  // Ready to run again; bindings are kept.
  void reset();

  int columnCount() const;
  QString columnName(int index) const;
  DbValue column(int index) const;  // of the current row
  DbRow row() const;                // the current row, columns in query order
  QString sql() const;

 private:
  friend class SqliteDatabase;
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  [[noreturn]] void fail(int rc) const;
  std::vector<QString> columnNames() const;
  // The current row with these names for its columns.
  DbRow rowNamed(const std::vector<QString>& names) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

enum class TransactionKind { Deferred, Immediate, Exclusive };

class SqliteDatabase {
 public:
  // Opens the file read-write, creating it when missing, and turns foreign
  // keys on before anything else runs on it. Throws DatabaseError.
  //
  // A file that exists but cannot be written is opened read-only (isReadOnly),
  // also where SQLite cannot make the write-ahead log's side files beside it
  // (a read-only mount after a clean close leaves none): the file is then
  // read as it stands, as an immutable one — unless a crash left a
  // write-ahead log beside it, whose changes could not be read there: such a
  // file is refused (DatabaseError) rather than shown without them. So is a
  // file beside which a crash left a rollback journal of an unfinished
  // change (a hot "-journal"): read as it stands, it would show that change.
  static std::unique_ptr<SqliteDatabase> open(const QString& path);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  QString path() const { return path_; }

  // One statement; text after it (other than blanks and comments) is refused.
  SqliteStatement prepare(const QString& sql);

  // Runs a statement to its end; gives the number of rows it changed.
  int execute(const QString& sql, const DbParams& params = {});
  std::vector<DbRow> query(const QString& sql, const DbParams& params = {});
  std::optional<DbRow> queryFirst(const QString& sql, const DbParams& params = {});

  // Writes of column maps. Every column name is checked against the table
  // (checkedColumn), so a map may carry names from outside. where is SQL of
  // the caller's own with "?" placeholders.
  long long insert(const QString& table, const DbRow& values);
  int update(const QString& table, const DbRow& values, const QString& where, const DbParams& whereArgs);

  // Runs the steps in order as one unit: all of them or none.
  void batch(const std::vector<SqlStep>& steps);

  // Column names of a table in declaration order (PRAGMA table_info); empty
  // when there is no such table.
  QStringList tableColumns(const QString& table);
  bool tableExists(const QString& table);
  // The column name quoted as an identifier, once it matched (exactly) one of
  // the table's columns; std::invalid_argument otherwise.
  QString checkedColumn(const QString& table, const QString& column);

  int userVersion();
  void setUserVersion(int version);
  // Switches the file to write-ahead logging (kept in the file) and returns
  // the journal mode in force afterwards ("wal", or the old mode where the
  // file system cannot share memory between connections).
  QString useWriteAheadLog();

  // The connection cannot write: SQLite opened the file read-only (the file,
  // or its folder, is not writable for this user, root included on a
  // read-only mount).
  bool isReadOnly() const;
  // Throws the database's own read-only failure (DatabaseError, SQLITE_READONLY)
  // when nothing can be written: the file is read-only (isReadOnly) or
  // writes are switched off ("PRAGMA query_only"). For work that changes
  // files beside the database first, so that it says why before it begins.
  void requireWritable();

  long long lastInsertRowId() const;
  int changes() const;
  bool inTransaction() const;

  // A transaction that rolls back unless commit() was called. Inside another
  // transaction it is a savepoint, so it undoes only its own work.
  class Transaction {
   public:
    explicit Transaction(SqliteDatabase& db, TransactionKind kind = TransactionKind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

   private:
    SqliteDatabase& db_;
    QString savepoint_;  // empty for the outermost transaction
    bool done_ = false;
  };

  // Runs fn(*this) in a transaction: commits when it returns, rolls back and
  // rethrows when it throws. Gives fn's result.
  template <typename F>
  auto transaction(F&& fn, TransactionKind kind = TransactionKind::Deferred) {
    Transaction tx(*this, kind);
    if constexpr (std::is_void_v<std::invoke_result_t<F, SqliteDatabase&>>) {
      std::invoke(std::forward<F>(fn), *this);
      tx.commit();
    } else {
      auto result = std::invoke(std::forward<F>(fn), *this);
      tx.commit();
      return result;
    }
  }

 private:
  SqliteDatabase(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}
  void exec(const char* sql);  // a fixed statement without values

  sqlite3* db_ = nullptr;
  QString path_;
  int savepoints_ = 0;
};

}  // namespace tw
