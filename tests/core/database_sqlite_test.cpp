// The SQLite wrapper on real files: typed values, bound parameters,
// transactions, foreign keys and checked column names.

#include "core/database/sqlite_database.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace tw;

static_assert(!std::is_copy_constructible_v<SqliteDatabase> && !std::is_copy_assignable_v<SqliteDatabase>);
static_assert(!std::is_copy_constructible_v<SqliteStatement> && !std::is_copy_assignable_v<SqliteStatement>);

namespace {

class SqliteDatabaseTest : public tw::test::TidewickTest {
 protected:
  void SetUp() override {
    db = SqliteDatabase::open(env.scratchDir() + QStringLiteral("/wrapper.db"));
    db->execute(QStringLiteral("CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
    db->execute(
        QStringLiteral("CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL, note TEXT, "
                       "FOREIGN KEY (parent_id) REFERENCES parent(id) ON DELETE CASCADE)"));
  }

  long long count(const QString& table) {
    return *db->queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM ") + table)->asInt(QStringLiteral("c"));
  }

  std::unique_ptr<SqliteDatabase> db;
};

TEST_F(SqliteDatabaseTest, ValuesKeepTheirStorageClass) {
  db->execute(QStringLiteral("CREATE TABLE anything (k INTEGER PRIMARY KEY, v)"));
  const std::vector<DbValue> values{
      DbValue(2LL),
      DbValue(2.0),
      DbValue(QStringLiteral("2")),
      DbValue(DbNull{}),
      DbValue(QByteArray("\x00\x01\xff", 3)),
      DbValue(QByteArray()),
      DbValue(QString()),
      DbValue(QStringLiteral("Øresund — “quoted” 船")),
      DbValue(-9223372036854775807LL - 1),
      DbValue(5e-7),
  };
  for (const DbValue& v : values) db->execute(QStringLiteral("INSERT INTO anything (v) VALUES (?)"), {v});

  const auto rows = db->query(QStringLiteral("SELECT v FROM anything ORDER BY k"));
  ASSERT_EQ(rows.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(rows[i].value(QStringLiteral("v")).index(), values[i].index()) << "row " << i;
    EXPECT_TRUE(rows[i].value(QStringLiteral("v")) == values[i]) << "row " << i;
  }
  // An empty text is text, not NULL; an empty blob is a blob.
  EXPECT_EQ(rows[6].asText(QStringLiteral("v")), QString());
  EXPECT_EQ(rows[5].asBlob(QStringLiteral("v")), QByteArray());
}

TEST_F(SqliteDatabaseTest, RealColumnReadsWholeNumbersAsReal) {
  db->execute(QStringLiteral("CREATE TABLE dims (lbp REAL)"));
  db->execute(QStringLiteral("INSERT INTO dims (lbp) VALUES (?)"), {180LL});
  const auto row = db->queryFirst(QStringLiteral("SELECT lbp FROM dims"));
  ASSERT_TRUE(row);
  EXPECT_TRUE(std::holds_alternative<double>(row->value(QStringLiteral("lbp"))));
  EXPECT_EQ(row->asDouble(QStringLiteral("lbp")), 180.0);
}

TEST_F(SqliteDatabaseTest, ValuesAreBoundNeverSpliced) {
  const QString hostile = QStringLiteral("x'); DROP TABLE parent; --");
  db->execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {1LL, hostile});
  EXPECT_TRUE(db->tableExists(QStringLiteral("parent")));
  EXPECT_EQ(db->queryFirst(QStringLiteral("SELECT name FROM parent WHERE name = ?"), {hostile})
                ->asText(QStringLiteral("name")),
            hostile);
}

TEST_F(SqliteDatabaseTest, RefusesMisuseOfStatements) {
  // A second statement is never run.
  EXPECT_THROW(db->execute(QStringLiteral("SELECT 1; DROP TABLE parent")), std::invalid_argument);
  EXPECT_TRUE(db->tableExists(QStringLiteral("parent")));
  // Trailing blanks and comments are fine.
  EXPECT_NO_THROW(db->query(QStringLiteral("SELECT 1;  -- done\n")));
  // Every placeholder needs its value, and no more.
  EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {1LL}),
               std::invalid_argument);
  EXPECT_EQ(count(QStringLiteral("parent")), 0);
  // Engine errors carry the code and the SQL, and the statement tells done from error.
  try {
    db->execute(QStringLiteral("INSERT INTO parent (id) VALUES (?)"), {1LL});
    FAIL() << "NOT NULL was not enforced";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.code() & 0xff, 19);  // SQLITE_CONSTRAINT
    EXPECT_NE(std::string(e.what()).find("INSERT INTO parent"), std::string::npos);
  }
  SqliteStatement select = db->prepare(QStringLiteral("SELECT id FROM parent"));
  EXPECT_FALSE(select.step());
  EXPECT_THROW(db->query(QStringLiteral("SELECT nope FROM parent")), DatabaseError);
}

TEST_F(SqliteDatabaseTest, ForeignKeysAreEnforcedAndCascade) {
  const auto fk = db->queryFirst(QStringLiteral("PRAGMA foreign_keys"));
  EXPECT_EQ(fk->asInt(QStringLiteral("foreign_keys")), 1);
  EXPECT_THROW(db->execute(QStringLiteral("INSERT INTO child (parent_id) VALUES (?)"), {99LL}), DatabaseError);
  db->execute(QStringLiteral("INSERT INTO parent (id, name) VALUES (1, 'p')"));
  db->execute(QStringLiteral("INSERT INTO child (parent_id) VALUES (1)"));
  db->execute(QStringLiteral("DELETE FROM parent WHERE id = ?"), {1LL});
  EXPECT_EQ(count(QStringLiteral("child")), 0);
}

TEST_F(SqliteDatabaseTest, TransactionCommitsOrRollsBackAndRethrows) {
  const long long id = db->transaction([](SqliteDatabase& txn) {
    return txn.insert(QStringLiteral("parent"), DbRow({{QStringLiteral("name"), QStringLiteral("kept")}}));
  });
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(db->inTransaction());

  struct Boom : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  EXPECT_THROW(db->transaction([](SqliteDatabase& txn) {
    txn.execute(QStringLiteral("INSERT INTO parent (name) VALUES ('lost')"));
    throw Boom("boom");
  }),
               Boom);
  EXPECT_FALSE(db->inTransaction());
  EXPECT_EQ(count(QStringLiteral("parent")), 1);

  // A failing statement inside rolls back the earlier ones too.
  EXPECT_THROW(db->transaction([](SqliteDatabase& txn) {
    txn.execute(QStringLiteral("INSERT INTO parent (name) VALUES ('lost')"));
    txn.execute(QStringLiteral("INSERT INTO child (parent_id) VALUES (42)"));
  }),
               DatabaseError);
  EXPECT_EQ(count(QStringLiteral("parent")), 1);
}

TEST_F(SqliteDatabaseTest, NestedTransactionUndoesOnlyItsOwnWork) {
  db->transaction([&](SqliteDatabase& outer) {
    outer.execute(QStringLiteral("INSERT INTO parent (name) VALUES ('outer')"));
    EXPECT_THROW(outer.transaction([](SqliteDatabase& inner) {
      inner.execute(QStringLiteral("INSERT INTO parent (name) VALUES ('inner')"));
      throw std::runtime_error("inner fails");
    }),
                 std::runtime_error);
    EXPECT_TRUE(outer.inTransaction());
    outer.transaction(
        [](SqliteDatabase& inner) { inner.execute(QStringLiteral("INSERT INTO parent (name) VALUES ('inner ok')")); });
  });
  const auto rows = db->query(QStringLiteral("SELECT name FROM parent ORDER BY id"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].asText(QStringLiteral("name")), QStringLiteral("outer"));
  EXPECT_EQ(rows[1].asText(QStringLiteral("name")), QStringLiteral("inner ok"));

  // The outer transaction's failure also drops what a finished inner one wrote.
  EXPECT_THROW(db->transaction([](SqliteDatabase& outer) {
    outer.transaction(
        [](SqliteDatabase& inner) { inner.execute(QStringLiteral("INSERT INTO parent (name) VALUES ('gone')")); });
    throw std::runtime_error("outer fails");
  }),
               std::runtime_error);
  EXPECT_EQ(count(QStringLiteral("parent")), 2);
}

TEST_F(SqliteDatabaseTest, BatchIsAllOrNothing) {
  db->batch({{QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {1LL, QStringLiteral("a")}},
             {QStringLiteral("INSERT INTO child (parent_id, note) VALUES (?, ?)"), {1LL, QStringLiteral("n")}}});
  EXPECT_EQ(count(QStringLiteral("child")), 1);
  EXPECT_THROW(db->batch({{QStringLiteral("INSERT INTO parent (id, name) VALUES (?, ?)"), {2LL, QStringLiteral("b")}},
                          {QStringLiteral("INSERT INTO child (parent_id) VALUES (?)"), {77LL}}}),
               DatabaseError);
  EXPECT_EQ(count(QStringLiteral("parent")), 1);
}

TEST_F(SqliteDatabaseTest, ColumnNamesFromOutsideAreCheckedAndQuoted) {
  db->execute(QStringLiteral("CREATE TABLE odd (id INTEGER PRIMARY KEY, \"we\"\"ird\" TEXT, plain TEXT)"));
  EXPECT_EQ(db->tableColumns(QStringLiteral("odd")),
            QStringList({QStringLiteral("id"), QStringLiteral("we\"ird"), QStringLiteral("plain")}));
  EXPECT_TRUE(db->tableColumns(QStringLiteral("missing")).isEmpty());
  // A hostile table name is only a value to PRAGMA table_info.
  EXPECT_TRUE(db->tableColumns(QStringLiteral("odd); DROP TABLE parent; --")).isEmpty());
  EXPECT_TRUE(db->tableExists(QStringLiteral("parent")));

  EXPECT_EQ(db->checkedColumn(QStringLiteral("odd"), QStringLiteral("plain")), QStringLiteral("\"plain\""));
  const QString weird = db->checkedColumn(QStringLiteral("odd"), QStringLiteral("we\"ird"));
  EXPECT_EQ(weird, QStringLiteral("\"we\"\"ird\""));
  db->execute(QStringLiteral("INSERT INTO odd (%1) VALUES (?)").arg(weird), {QStringLiteral("v")});
  for (const QString& bad : {QStringLiteral("plain) VALUES (1); DROP TABLE parent; --"), QStringLiteral("PLAIN"),
                             QStringLiteral(""), QStringLiteral("nope")}) {
    EXPECT_THROW(db->checkedColumn(QStringLiteral("odd"), bad), std::invalid_argument) << bad.toStdString();
  }
  // Column maps go through the same check.
  EXPECT_THROW(db->insert(QStringLiteral("odd"), DbRow({{QStringLiteral("plain\" TEXT, x"), 1LL}})),
               std::invalid_argument);
  EXPECT_THROW(
      db->update(QStringLiteral("odd"), DbRow({{QStringLiteral("nope"), 1LL}}), QStringLiteral("id = ?"), {1LL}),
      std::invalid_argument);
  EXPECT_EQ(db->update(QStringLiteral("odd"), DbRow({{QStringLiteral("we\"ird"), QStringLiteral("w")}}),
                       QStringLiteral("id = ?"), {1LL}),
            1);
  EXPECT_EQ(db->queryFirst(QStringLiteral("SELECT plain, \"we\"\"ird\" AS w FROM odd"))->asText(QStringLiteral("w")),
            QStringLiteral("w"));
}

TEST_F(SqliteDatabaseTest, OpeningAFolderFails) { EXPECT_THROW(SqliteDatabase::open(env.scratchDir()), DatabaseError); }

}  // namespace
