// The module's tables on real database files: created on a fresh file and on a
// file of the current version that predates them, and the cascades that let a
// delete of a job, an area or a finding remove only its own row.

#include "hc_test_support.h"

#include <gtest/gtest.h>

using namespace tw;
using tw::test::HoldConditionTest;

namespace {

const char* const kTables[] = {"hc_areas", "hc_findings", "hc_finding_photos", "hc_recommendations"};

// table -> (column, referenced table, on delete) of every foreign key.
QStringList foreignKeys(SqliteDatabase& db, const char* table) {
  QStringList out;
  for (const DbRow& row :
       db.query(QStringLiteral("SELECT \"from\", \"table\", on_delete FROM pragma_foreign_key_list(?) "
                               "ORDER BY \"from\""),
                {QString::fromLatin1(table)})) {
    out << QStringLiteral("%1->%2 %3").arg(*row.asText("from"), *row.asText("table"), *row.asText("on_delete"));
  }
  return out;
}

QStringList indexedColumns(SqliteDatabase& db, const char* table) {
  QStringList out;
  for (const DbRow& row : db.query(
           QStringLiteral("SELECT ii.name AS col FROM pragma_index_list(?) AS il, pragma_index_info(il.name) AS ii "
                          "ORDER BY ii.name"),
           {QString::fromLatin1(table)})) {
    out << *row.asText("col");
  }
  return out;
}

class HcSchemaTest : public HoldConditionTest {};

TEST_F(HcSchemaTest, FreshDatabaseHasTheTablesKeysAndIndexes) {
  EXPECT_EQ(db().tableColumns("hc_areas"), QStringList({"id", "server_id", "job_id", "area_type", "area_number",
                                                        "overall_grade", "notes", "created_at", "updated_at"}));
  EXPECT_EQ(
      db().tableColumns("hc_findings"),
      QStringList({"id", "server_id", "area_id", "position", "sub_component", "frame_from", "frame_to",
                   "damage_type_id", "severity", "extent", "action_required", "notes", "created_at", "updated_at"}));
  EXPECT_EQ(db().tableColumns("hc_finding_photos"),
            QStringList({"id", "server_id", "finding_id", "filepath", "caption", "created_at"}));
  EXPECT_EQ(db().tableColumns("hc_recommendations"), QStringList({"id", "server_id", "job_id", "finding_id", "text",
                                                                  "priority", "due_by", "created_at", "updated_at"}));

  EXPECT_EQ(foreignKeys(db(), "hc_areas"), QStringList({"job_id->jobs CASCADE"}));
  EXPECT_EQ(foreignKeys(db(), "hc_findings"), QStringList({"area_id->hc_areas CASCADE"}));
  EXPECT_EQ(foreignKeys(db(), "hc_finding_photos"), QStringList({"finding_id->hc_findings CASCADE"}));
  EXPECT_EQ(foreignKeys(db(), "hc_recommendations"),
            QStringList({"finding_id->hc_findings CASCADE", "job_id->jobs CASCADE"}));

  EXPECT_EQ(indexedColumns(db(), "hc_areas"), QStringList({"job_id"}));
  EXPECT_EQ(indexedColumns(db(), "hc_findings"), QStringList({"area_id"}));
  EXPECT_EQ(indexedColumns(db(), "hc_finding_photos"), QStringList({"finding_id"}));
  EXPECT_EQ(indexedColumns(db(), "hc_recommendations"), QStringList({"finding_id", "job_id"}));

  // server_id is required on every table.
  const long long job = addJob();
  EXPECT_THROW(db().execute("INSERT INTO hc_areas (job_id, area_type, created_at, updated_at) VALUES (?, 'hold', 'c', "
                            "'c')",
                            {job}),
               DatabaseError);
}

TEST_F(HcSchemaTest, AFileOfTheCurrentVersionWithoutTheTablesGetsThemAndKeepsItsJobs) {
  const QString path = env.scratchDir() + QStringLiteral("/older.db");
  {
    AppDatabase older(path);  // an earlier build: no hold condition module
    older.initialize();
    older.database().execute(
        "INSERT INTO jobs (name, date, cargo_type, mode, created_at, updated_at) VALUES ('kept', '2024-05-01', "
        "'hold_condition', 'n/a', 'c', 'c')");
    for (const char* table : kTables) EXPECT_FALSE(older.database().tableExists(table)) << table;
  }
  AppDatabase reopened(path);
  reopened.registerModule(std::make_shared<HoldConditionDatabaseModule>());
  reopened.initialize();
  EXPECT_EQ(reopened.database().userVersion(), AppDatabase::kSchemaVersion);
  for (const char* table : kTables) EXPECT_TRUE(reopened.database().tableExists(table)) << table;
  EXPECT_EQ(reopened.database().queryFirst("SELECT name FROM jobs")->asText("name"), QStringLiteral("kept"));

  // Opening again leaves the tables and their rows alone.
  HcAreaRepository repository(reopened, storage);
  repository.createArea(1, HcAreaType::hold, 1);
  AppDatabase again(path);
  again.registerModule(std::make_shared<HoldConditionDatabaseModule>());
  again.initialize();
  EXPECT_EQ(HcAreaRepository(again, storage).listAreasForJob(1).size(), 1u);
}

// What remains after deleting a job, an area or a finding: rows below go with
// it, and a manual recommendation stays with its job.
TEST_F(HcSchemaTest, DeletesCascadeToTheRowsBelowOnly) {
  struct Case {
    const char* name;
    const char* deleteSql;  // ? is the id chosen by `target`
    int target;             // 0: job, 1: area, 2: finding
    int areas, findings, photos, recommendations;
  };
  const Case cases[] = {
      {"job", "DELETE FROM jobs WHERE id = ?", 0, 1, 1, 1, 1},  // the other job's rows stay
      {"area", "DELETE FROM hc_areas WHERE id = ?", 1, 2, 2, 2, 3},
      {"finding", "DELETE FROM hc_findings WHERE id = ?", 2, 3, 2, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db().execute("DELETE FROM jobs");
    const long long job = addJob();
    const long long other = addJob();
    const HcArea area = areas.createArea(job, HcAreaType::hold, 1);
    const HcArea sibling = areas.createArea(job, HcAreaType::mainDeck, std::nullopt);
    const HcArea otherArea = areas.createArea(other, HcAreaType::hold, 1);
    const HcFinding finding = addFinding(area.id);
    const HcFinding siblingFinding = addFinding(sibling.id);
    const HcFinding otherFinding = addFinding(otherArea.id);
    findings.insertPhotos(finding.id, {"a.jpg"});
    findings.insertPhotos(siblingFinding.id, {"b.jpg"});
    findings.insertPhotos(otherFinding.id, {"c.jpg"});
    const QString rec = QStringLiteral(
        "INSERT INTO hc_recommendations (server_id, job_id, finding_id, text, priority, created_at, updated_at) "
        "VALUES ('s', ?, ?, 't', 'high', 'c', 'c')");
    db().execute(rec, {job, finding.id});
    db().execute(rec, {job, siblingFinding.id});
    db().execute(rec, {job, DbNull{}});  // manual
    db().execute(rec, {other, otherFinding.id});

    const long long ids[] = {job, area.id, finding.id};
    db().execute(QString::fromLatin1(c.deleteSql), {ids[c.target]});

    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_areas"), c.areas);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_findings"), c.findings);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_finding_photos"), c.photos);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations"), c.recommendations);
    if (c.target != 0) {
      EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations WHERE finding_id IS NULL"), 1);
      EXPECT_EQ(count("SELECT COUNT(*) AS n FROM hc_recommendations WHERE finding_id = ?", {finding.id}), 0);
    }
  }
}

}  // namespace
