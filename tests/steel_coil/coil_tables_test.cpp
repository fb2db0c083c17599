// The coil tables on real database files: their shape on a fresh file, on a
// current file that lacks them and on an older file, and the cascades that a
// job delete and a coil delete rely on.

#include "coil_test_support.h"
#include "core/database_legacy_files.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// "name type notnull pk" per column, in declaration order.
QStringList columnShape(SqliteDatabase& db, const QString& table) {
  QStringList out;
  for (const DbRow& row : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
    out << QStringLiteral("%1 %2%3%4")
               .arg(*row.asText(QStringLiteral("name")), *row.asText(QStringLiteral("type")),
                    row.asInt(QStringLiteral("notnull")) == 1 ? QStringLiteral(" NOT NULL") : QString(),
                    row.asInt(QStringLiteral("pk")) == 1 ? QStringLiteral(" KEY") : QString());
  }
  return out;
}

// "from -> table(to) on delete ACTION" per foreign key.
QStringList foreignKeys(SqliteDatabase& db, const QString& table) {
  QStringList out;
  for (const DbRow& row : db.query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table))) {
    out << QStringLiteral("%1 -> %2(%3) on delete %4")
               .arg(*row.asText(QStringLiteral("from")), *row.asText(QStringLiteral("table")),
                    *row.asText(QStringLiteral("to")), *row.asText(QStringLiteral("on_delete")));
  }
  return out;
}

// "(columns) unique|plain" per index the table's statements created.
QStringList indexes(SqliteDatabase& db, const QString& table) {
  QStringList out;
  for (const DbRow& index : db.query(QStringLiteral("PRAGMA index_list(%1)").arg(table))) {
    if (index.asText(QStringLiteral("origin")) != QStringLiteral("c")) continue;
    QStringList columns;
    for (const DbRow& column : db.query(
             QStringLiteral("PRAGMA index_info(%1)").arg(quoteIdentifier(*index.asText(QStringLiteral("name")))))) {
      columns << *column.asText(QStringLiteral("name"));
    }
    out << QStringLiteral("(%1) %2").arg(columns.join(QStringLiteral(", ")), index.asInt(QStringLiteral("unique")) == 1
                                                                                 ? QStringLiteral("unique")
                                                                                 : QStringLiteral("plain"));
  }
  out.sort();
  return out;
}

void expectCoilTables(SqliteDatabase& db) {
  EXPECT_EQ(columnShape(db, QStringLiteral("coils")),
            (QStringList{"id INTEGER KEY", "job_id INTEGER NOT NULL", "sequence_num INTEGER NOT NULL", "barcode TEXT",
                         "product_type TEXT", "product_type_other TEXT", "net_mass_kg REAL", "gross_mass_kg REAL",
                         "manufacturer TEXT", "specification TEXT", "size_mm TEXT", "coating_code TEXT",
                         "heat_number TEXT", "issues TEXT", "silver_nitrate_test TEXT", "capture_status TEXT",
                         "notes TEXT", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}));
  EXPECT_EQ(columnShape(db, QStringLiteral("coil_photos")),
            (QStringList{"id INTEGER KEY", "coil_id INTEGER NOT NULL", "filepath TEXT NOT NULL",
                         "photo_type TEXT NOT NULL", "caption TEXT", "created_at TEXT NOT NULL"}));
  EXPECT_EQ(foreignKeys(db, QStringLiteral("coils")), QStringList{"job_id -> jobs(id) on delete CASCADE"});
  EXPECT_EQ(foreignKeys(db, QStringLiteral("coil_photos")), QStringList{"coil_id -> coils(id) on delete CASCADE"});
  EXPECT_EQ(indexes(db, QStringLiteral("coils")), QStringList{"(job_id, sequence_num) plain"});
  EXPECT_EQ(indexes(db, QStringLiteral("coil_photos")), QStringList{"(coil_id) plain"});
}

class CoilTablesTest : public TidewickTest {
 protected:
  QString path() const { return env.scratchDir() + QStringLiteral("/tables.db"); }
};

TEST_F(CoilTablesTest, EveryKindOfFileEndsWithTheTablesInTheirShape) {
  struct Case {
    const char* name;
    std::function<void(const QString&)> seed;
    int keptJobs;
  };
  const Case cases[] = {
      {"fresh file", [](const QString&) {}, 0},
      // A current file from a build without the coil module: the ensure step adds the tables.
      {"version 39 without coil tables",
       [](const QString& p) {
         AppDatabase plain(p);
         plain.initialize();
         plain.database().execute(
             QStringLiteral("INSERT INTO jobs (name, date, mode, created_at, updated_at) VALUES "
                            "('Kept', '2024-05-01', 'data', '2024-05-01T10:00:00.000Z', '2024-05-01T10:00:00.000Z')"));
       },
       1},
      {"version 38", [](const QString& p) { writeLegacyDatabase(p, 38, 3); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path());
    c.seed(path());
    auto database = openCoilDatabase(path());
    SqliteDatabase& db = database->database();
    EXPECT_EQ(db.userVersion(), AppDatabase::kSchemaVersion);
    expectCoilTables(db);
    EXPECT_EQ(db.queryFirst(QStringLiteral("SELECT COUNT(*) AS c FROM jobs"))->asInt(QStringLiteral("c")), c.keptJobs);
    database.reset();
    // Opening again creates nothing twice.
    EXPECT_NO_THROW(openCoilDatabase(path()));
  }
}

TEST_F(CoilTablesTest, DeletingAJobRowTakesItsCoilsAndTheirPhotosOnly) {
  auto database = openCoilDatabase(path());
  SqliteDatabase& db = database->database();
  auto job = [&](const char* name) {
    return db.insert(QStringLiteral("jobs"),
                     DbRow({{QStringLiteral("name"), QString::fromLatin1(name)},
                            {QStringLiteral("date"), QStringLiteral("2024-05-01")},
                            {QStringLiteral("mode"), QStringLiteral("data")},
                            {QStringLiteral("created_at"), QStringLiteral("2024-05-01T10:00:00.000Z")},
                            {QStringLiteral("updated_at"), QStringLiteral("2024-05-01T10:00:00.000Z")}}));
  };
  auto coil = [&](long long jobId) {
    return db.insert(QStringLiteral("coils"), DbRow({{QStringLiteral("job_id"), jobId},
                                                     {QStringLiteral("sequence_num"), 1LL},
                                                     {QStringLiteral("created_at"), QStringLiteral("c")},
                                                     {QStringLiteral("updated_at"), QStringLiteral("c")}}));
  };
  auto photo = [&](long long coilId) {
    db.insert(QStringLiteral("coil_photos"), DbRow({{QStringLiteral("coil_id"), coilId},
                                                    {QStringLiteral("filepath"), QStringLiteral("p.jpg")},
                                                    {QStringLiteral("photo_type"), QStringLiteral("label")},
                                                    {QStringLiteral("created_at"), QStringLiteral("c")}}));
  };
  const long long gone = job("gone");
  const long long kept = job("kept");
  const long long goneCoil = coil(gone);
  photo(goneCoil);
  photo(coil(gone));
  const long long keptCoil = coil(kept);
  photo(keptCoil);

  auto countOf = [&](const char* sql) { return *db.queryFirst(QString::fromLatin1(sql))->asInt(QStringLiteral("c")); };
  db.execute(QStringLiteral("DELETE FROM coils WHERE id = ?"), {goneCoil});
  EXPECT_EQ(countOf("SELECT COUNT(*) AS c FROM coil_photos"), 2);
  db.execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {gone});
  EXPECT_EQ(countOf("SELECT COUNT(*) AS c FROM coils"), 1);
  EXPECT_EQ(countOf("SELECT COUNT(*) AS c FROM coil_photos"), 1);

  // A coil of a job that does not exist, or a photo of a missing coil, is refused.
  EXPECT_THROW(coil(9999), DatabaseError);
  EXPECT_THROW(photo(9999), DatabaseError);
  // A deleted coil's id is never given out again (its photo folder may still exist).
  EXPECT_GT(coil(kept), keptCoil);
}

}  // namespace
}  // namespace tw::test
