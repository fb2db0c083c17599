// The core job codec and the pieces shared with module codecs: photo path
// rewriting with its refusals, the id map, the column filter and the row
// checks of the core import.

#include "bundle_fixture.h"

#include "core/export/bundle/bundle_column_filter.h"
#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/core_job_codec.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

DbRow row(std::initializer_list<std::pair<const char*, DbValue>> columns) {
  DbRow r;
  for (const auto& [name, value] : columns) r.append(QString::fromLatin1(name), value);
  return r;
}

TEST(BundleCodec, RewritePhotoPath) {
  IdMap ids;
  ids.put(QStringLiteral("jobs"), 12, 57);
  EXPECT_EQ(CoreJobCodec::rewritePhotoPath(QStringLiteral("photos/12/job/general/a.jpg"), ids),
            QStringLiteral("photos/57/job/general/a.jpg"));
  EXPECT_EQ(CoreJobCodec::rewritePhotoPath(QStringLiteral("photos/12/job/hold_3/sub/b.jpg"), ids),
            QStringLiteral("photos/57/job/hold_3/sub/b.jpg"));

  const QString shape = QStringLiteral(" is not photos/<job>/job/...");
  const std::vector<std::pair<QString, QString>> refused = {
      {"photos/12/general/a.jpg", shape},
      {"photos/12/job/a.jpg", shape},
      {"photos/12/job/general/", shape},
      {"photos/12/job/general/../a.jpg", shape},
      {"photos/12/job/../../../../etc/passwd", shape},
      {"photos/12/job/./general/a.jpg", shape},
      {"photos/12/job//a.jpg", shape},
      {"/photos/12/job/general/a.jpg", shape},
      {"pictures/12/job/general/a.jpg", shape},
      {"photos/x/job/general/a.jpg", QStringLiteral(" has a non-integer job segment")},
      {"photos/-12/job/general/a.jpg", QStringLiteral(" has a non-integer job segment")},
      {"photos/99999999999999999999/job/general/a.jpg", QStringLiteral(" has a non-integer job segment")},
      {"photos/13/job/general/a.jpg", QStringLiteral(" belongs to a job the bundle does not contain")},
  };
  for (const auto& [path, refusal] : refused) {
    SCOPED_TRACE(path.toStdString());
    try {
      CoreJobCodec::rewritePhotoPath(path, ids);
      ADD_FAILURE() << "accepted";
    } catch (const BundleFormatError& e) {
      EXPECT_EQ(e.detail(), QStringLiteral("core photo path \"") + path + QLatin1Char('"') + refusal);
    }
  }
}

TEST(BundleCodec, IdMapPutAndTryMap) {
  IdMap ids;
  EXPECT_EQ(ids.tryMap(QStringLiteral("jobs"), 1), std::nullopt);
  ids.put(QStringLiteral("jobs"), 1, 10);
  ids.put(QStringLiteral("jobs"), 1, 11);
  EXPECT_EQ(ids.tryMap(QStringLiteral("jobs"), 1), 11) << "a second put replaces the first";
  EXPECT_EQ(ids.tryMap(QStringLiteral("jobs"), 2), std::nullopt);
  EXPECT_EQ(ids.tryMap(QStringLiteral("fake_parent"), 1), std::nullopt);
}

TEST(BundleCodec, JobRowAndItsId) {
  const CoreJobCodec core;
  const auto formatDetail = [&](const BundleTables& tables) -> QString {
    try {
      core.oldJobId(tables);
    } catch (const BundleFormatError& e) {
      return e.detail();
    }
    return QStringLiteral("accepted");
  };
  const DbRow good = row({{"id", 7LL}, {"name", QStringLiteral("A")}});
  EXPECT_EQ(formatDetail({{QStringLiteral("jobs"), {good, good}}}),
            QStringLiteral("job.json core.jobs must hold one row"));
  EXPECT_EQ(formatDetail({{QStringLiteral("jobs"), {}}}), QStringLiteral("job.json core.jobs must hold one row"));
  EXPECT_EQ(formatDetail({}), QStringLiteral("job.json core.jobs must hold one row"));
  EXPECT_EQ(formatDetail({{QStringLiteral("jobs"), {row({{"id", QStringLiteral("7")}})}}}),
            QStringLiteral("job.json core.jobs row has no id"));
  EXPECT_EQ(formatDetail({{QStringLiteral("jobs"), {row({{"id", 7.0}})}}}),
            QStringLiteral("job.json core.jobs row has no id"));
  EXPECT_EQ(core.oldJobId({{QStringLiteral("jobs"), {good}}}), 7);
}

TEST(BundleCodec, PhotoPathsOfTheCoreRows) {
  const BundleTables core = {
      {QStringLiteral("job_photos"),
       {row({{"filepath", QStringLiteral("photos/1/job/g/a.jpg")}}), row({{"filepath", QStringLiteral("")}}),
        row({{"filepath", 5LL}}), row({{"caption", QStringLiteral("no path")}}),
        row({{"filepath", QStringLiteral("photos/1/job/g/a.jpg")}})}}};
  EXPECT_EQ(CoreJobCodec().photoPaths(core),
            QStringList({QStringLiteral("photos/1/job/g/a.jpg"), QStringLiteral("photos/1/job/g/a.jpg")}));
  EXPECT_TRUE(CoreJobCodec().photoPaths({}).isEmpty());
}

class BundleCodecDbTest : public BundleTest {};

TEST_F(BundleCodecDbTest, ImportJobPhotosChecksItsRows) {
  const long long local = addJob(deviceB, QStringLiteral("Target"));
  const CoreJobCodec core;
  const auto attempt = [&](const DbRow& photo) -> QString {
    IdMap ids;
    ids.put(QStringLiteral("jobs"), 12, local);
    try {
      SqliteDatabase::Transaction tx(deviceB.db());
      BundleColumnFilter filter(deviceB.db());
      core.importJobPhotos(deviceB.db(), {{QStringLiteral("job_photos"), {photo}}}, ids, filter);
      return QStringLiteral("imported %1").arg(ids.tryMap(QStringLiteral("job_photos"), 3).value_or(-1) > 0);
    } catch (const BundleFormatError& e) {
      return QStringLiteral("format: ") + e.detail();
    } catch (const std::logic_error& e) {
      return QStringLiteral("state: ") + QString::fromUtf8(e.what());
    }
  };
  const auto photo = [](DbValue jobId, DbValue filepath) {
    return row({{"id", 3LL},
                {"job_id", jobId},
                {"category", QStringLiteral("general")},
                {"filepath", filepath},
                {"caption", DbNull{}},
                {"created_at", QStringLiteral("2025-01-31T10:00:00.000Z")}});
  };
  EXPECT_EQ(attempt(photo(12LL, QStringLiteral("photos/12/job/general/a.jpg"))), QStringLiteral("imported 1"));
  EXPECT_EQ(attempt(photo(3.0, QStringLiteral("photos/12/job/general/a.jpg"))),
            QStringLiteral("format: row job_id \"3.0\" is not an integer"));
  EXPECT_EQ(attempt(photo(QStringLiteral("12"), QStringLiteral("photos/12/job/general/a.jpg"))),
            QStringLiteral("format: row job_id \"12\" is not an integer"));
  EXPECT_EQ(attempt(photo(13LL, QStringLiteral("photos/12/job/general/a.jpg"))),
            QStringLiteral("state: IdMap: no mapping for jobs id 13"));
  EXPECT_EQ(attempt(photo(12LL, DbNull{})), QStringLiteral("format: job_photos row has no filepath"));
  EXPECT_EQ(countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM job_photos")), 0) << "every attempt rolled back";
}

TEST_F(BundleCodecDbTest, ColumnFilterDropsUnknownColumnsAndReadsTheSchemaOnce) {
  BundleColumnFilter filter(deviceB.db());
  EXPECT_TRUE(filter.columnsOf(QStringLiteral("fake_child")).contains(QStringLiteral("note")));
  EXPECT_TRUE(filter.columnsOf(QStringLiteral("no_such_table")).isEmpty());

  LogCapture log;
  const DbRow known = row({{"parent_id", 1LL}, {"note", QStringLiteral("n")}});
  const DbRow same = filter.filter(QStringLiteral("fake_child"), known);
  EXPECT_EQ(same.columns(), known.columns());
  EXPECT_EQ(log.count(QStringLiteral("dropping")), 0);

  // Added after the filter read the table: this filter still does not know it.
  deviceB.db().execute(QStringLiteral("ALTER TABLE fake_child ADD COLUMN later TEXT"));
  const DbRow mixed =
      row({{"extra", 1LL}, {"note", QStringLiteral("n")}, {"later", QStringLiteral("x")}, {"parent_id", 2LL}});
  const DbRow filtered = filter.filter(QStringLiteral("fake_child"), mixed);
  ASSERT_EQ(filtered.columns().size(), 2u);
  EXPECT_EQ(filtered.columns()[0].first, QStringLiteral("note"));
  EXPECT_EQ(filtered.columns()[1].first, QStringLiteral("parent_id"));
  EXPECT_EQ(log.lines().filter(QStringLiteral("dropping")),
            QStringList({QStringLiteral("[JobBundle] fake_child: dropping unknown columns [extra, later]")}));
  EXPECT_TRUE(
      BundleColumnFilter(deviceB.db()).columnsOf(QStringLiteral("fake_child")).contains(QStringLiteral("later")));
}

TEST_F(BundleCodecDbTest, UpdateOfAVanishedJob) {
  const CoreJobCodec core;
  const BundleTables tables = {{QStringLiteral("jobs"), {row({{"id", 1LL}, {"name", QStringLiteral("A")}})}}};
  BundleColumnFilter filter(deviceB.db());
  try {
    core.updateJob(deviceB.db(), tables, filter, 404, std::nullopt);
    ADD_FAILURE() << "updated";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Replace: job 404 vanished mid-import");
  }
  EXPECT_THROW(core.exportTables(deviceB.db(), 404), std::invalid_argument);
}

}  // namespace
