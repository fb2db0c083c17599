// Copying a draft survey job on a real database file and documents folder:
// the copy's identity, name, status and log row, its surveys in sequence order
// with their totals, tanks and density settings under new server_ids, its
// photos under new names in its own folder, photos that are gone or whose rows
// point elsewhere left out, and a failure that leaves nothing behind.

#include "core/database/sqlite_database.h"
#include "core/jobs/job_identity.h"
#include "ds_job_fixture.h"
#include "log_capture.h"
#include "modules/draft_survey/repository/ds_job_copy_service.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <functional>

using namespace tw;

namespace {

class DsJobCopyTest : public test::DsJobFixture {
 protected:
  DsJobCopyService service(DsFileCopy copyFile = {}) {
    return DsJobCopyService(
        app, [this] { return env.documentsDir(); }, uuidSource(), identity, clock, std::move(copyFile));
  }

  // The file and its job_photos row; gives the stored path.
  QString addPhoto(long long jobId, const QString& category, const QString& fileName, const QByteArray& bytes) {
    const QString folder = QStringLiteral("photos/%1/job/%2").arg(jobId).arg(category);
    QDir().mkpath(env.path(folder));
    const QString stored = folder + QLatin1Char('/') + fileName;
    QFile file(env.path(stored));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    addPhotoRow(jobId, category, stored);
    return stored;
  }
  void addPhotoRow(long long jobId, const QString& category, const QString& stored) {
    db().execute(QStringLiteral("INSERT INTO job_photos (job_id, category, filepath, created_at) VALUES (?, ?, ?, "
                                "'2025-03-01T00:00:00.000Z')"),
                 {jobId, category, stored});
  }
  std::vector<DbRow> photoRows(long long jobId) {
    return db().query(QStringLiteral("SELECT * FROM job_photos WHERE job_id = ? ORDER BY id"), {jobId});
  }
  DbRow jobRow(long long jobId) { return *db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE id = ?"), {jobId}); }
  QByteArray bytesOf(const QString& stored) {
    QFile file(env.path(stored));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Every file below the test's whole temporary tree, but the database's.
  QStringList allFiles() {
    QStringList files;
    const QString root = QFileInfo(env.documentsDir()).absolutePath();
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (!QFileInfo(path).fileName().startsWith(QLatin1String("ds.db"))) files << path;
    }
    files.sort();
    return files;
  }

  JobIdentity identity{[this] { return QStringLiteral("copy-uuid-%1").arg(++jobUuids); },
                       [] { return std::optional<long long>(42); }};
  int jobUuids = 0;
  const QString stamp = QStringLiteral("2025-03-05T08:00:00.123Z");  // the fixture clock
};

TEST_F(DsJobCopyTest, TheCopyIsANewActiveJobWithTheSourcesFigures) {
  const long long source = addFullJob(QStringLiteral("a"));
  const QStringList sourceRows = moduleRows(source);
  const long long copy = service().copyJob(source);
  ASSERT_NE(copy, source);

  const DbRow from = jobRow(source);
  const DbRow to = jobRow(copy);
  const std::vector<std::pair<const char*, DbValue>> expected = {
      {"name", QStringLiteral("Bulk Star - Copy")},
      {"status", QStringLiteral("active")},
      {"job_uuid", QStringLiteral("copy-uuid-1")},
      {"owner_user_id", 42LL},
      {"cloud_version", 0LL},
      {"cloud_synced_at", DbNull{}},
      {"cloud_hash", DbNull{}},
      {"cloud_error", DbNull{}},
      {"created_at", stamp},
      {"updated_at", stamp},
      {"completed_at", QStringLiteral("2025-03-04T00:00:00.000Z")},
  };
  QSet<QString> changed;
  for (const auto& [column, value] : expected) {
    EXPECT_EQ(to.value(QLatin1String(column)), value) << column;
    changed.insert(QLatin1String(column));
  }
  for (const auto& [column, value] : from.columns()) {
    if (column == QLatin1String("id") || changed.contains(column)) continue;
    EXPECT_EQ(to.value(column), value) << column.toStdString();
  }

  // One log row on the copy; the source keeps its own four.
  const std::vector<DbRow> log = db().query(
      QStringLiteral("SELECT * FROM ds_entry_log WHERE job_id = ?1 OR survey_id IN (SELECT id FROM ds_surveys WHERE "
                     "job_id = ?1)"),
      {copy});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].asText(QStringLiteral("field_key")), QStringLiteral("Job copied"));
  EXPECT_EQ(log[0].asText(QStringLiteral("new_value")),
            QStringLiteral("Copied from \"Bulk Star\" (job %1)").arg(source));
  EXPECT_TRUE(isNull(log[0].value(QStringLiteral("old_value"))));
  EXPECT_TRUE(isNull(log[0].value(QStringLiteral("device_label"))));
  EXPECT_EQ(log[0].asText(QStringLiteral("changed_at")), stamp);
  EXPECT_EQ(moduleRows(source), sourceRows) << "the source is unchanged";

  // Surveys by sequence: initial, interim, final in ascending ids.
  const std::vector<DbRow> surveys =
      db().query(QStringLiteral("SELECT id, sequence FROM ds_surveys WHERE job_id = ? ORDER BY id"), {copy});
  ASSERT_EQ(surveys.size(), 3u);
  EXPECT_EQ(surveys[0].asInt(QStringLiteral("sequence")), 0);
  EXPECT_EQ(surveys[1].asInt(QStringLiteral("sequence")), 1);
  EXPECT_EQ(surveys[2].asInt(QStringLiteral("sequence")), 1000000);

  // The same figures, tank names and modes, each under a new server_id and
  // the copy's stamp.
  const QStringList volatileColumns = {QStringLiteral("server_id"), QStringLiteral("survey_id"),
                                       QStringLiteral("created_at"), QStringLiteral("updated_at")};
  const QRegularExpression notLog(QStringLiteral("^(?!ds_entry_log)"));
  EXPECT_EQ(moduleRows(copy, volatileColumns).filter(notLog), moduleRows(source, volatileColumns).filter(notLog));
  const QStringList copyRows = moduleRows(copy).filter(notLog);
  EXPECT_EQ(copyRows.filter(QStringLiteral("server_id='a-")), QStringList()) << "every server_id is new";
  EXPECT_EQ(copyRows.filter(QStringLiteral("survey=?")), QStringList()) << "children point to the copy's surveys";
  EXPECT_EQ(copyRows.filter(QStringLiteral("_at='") + stamp).size(), copyRows.size());
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM vessel_details WHERE job_id = ? AND imo_number = "
                                 "'9123456' AND server_id <> 'a-vessel'"),
                  {copy}),
            1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty WHERE job_id = ?"), {copy}), 1);
}

TEST_F(DsJobCopyTest, PhotosAreCopiedUnderNewNamesAndMissingOnesLeftOut) {
  const long long source = addFullJob(QStringLiteral("a"));
  const QString a = addPhoto(source, QStringLiteral("general"), QStringLiteral("a.jpg"), "AAA");
  const QString gone = addPhoto(source, QStringLiteral("general"), QStringLiteral("gone.jpg"), "GONE");
  const QString b = addPhoto(source, QStringLiteral("general"), QStringLiteral("b.JPG"), "BBB");
  const QString c = addPhoto(source, QStringLiteral("hold_3"), QStringLiteral("c.tar.png"), "CCC");
  const QString d = addPhoto(source, QStringLiteral("ds_particulars"), QStringLiteral("scan.extension"), "DDD");
  const QString e = addPhoto(source, QStringLiteral("general"), QStringLiteral("noext"), "EEE");
  addPhotoRow(source, QStringLiteral("general"), QString());
  QFile::remove(env.path(gone));

  const long long copy = service().copyJob(source);
  const std::vector<DbRow> rows = photoRows(copy);
  struct Expected {
    QString from;
    const char* category;
    const char* extension;
  };
  const Expected expected[] = {{a, "general", ".jpg"},
                               {b, "general", ".JPG"},
                               {c, "hold_3", ".png"},
                               {d, "ds_particulars", ""},
                               {e, "general", ""}};
  ASSERT_EQ(rows.size(), std::size(expected));
  QSet<QString> paths;
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString path = *rows[i].asText(QStringLiteral("filepath"));
    const QRegularExpression shape(QStringLiteral("^photos/%1/job/%2/photo_00000000-0000-4000-8000-\\d{12}%3$")
                                       .arg(copy)
                                       .arg(QLatin1String(expected[i].category))
                                       .arg(QRegularExpression::escape(QLatin1String(expected[i].extension))));
    EXPECT_TRUE(shape.match(path).hasMatch()) << path.toStdString();
    EXPECT_EQ(rows[i].asText(QStringLiteral("category")), QLatin1String(expected[i].category));
    EXPECT_EQ(rows[i].asText(QStringLiteral("created_at")), stamp);
    EXPECT_EQ(bytesOf(path), bytesOf(expected[i].from));
    EXPECT_FALSE(bytesOf(expected[i].from).isEmpty()) << "the source stays";
    paths.insert(path);
  }
  EXPECT_EQ(paths.size(), rows.size()) << "no two copies share a name";
  EXPECT_EQ(photoRows(source).size(), 7u);
}

TEST_F(DsJobCopyTest, PhotoRowsPointingOutsideTheirFolderWriteNothingOutside) {
  const long long source = addBareJob(QStringLiteral("a"));
  const QString kept = addPhoto(source, QStringLiteral("general"), QStringLiteral("kept.jpg"), "KEPT");
  // Files a crafted row could name: one beside the documents folder, one in
  // the documents folder but outside photos, and a link inside photos.
  const QString outside = QFileInfo(env.documentsDir()).absolutePath() + QStringLiteral("/outside.jpg");
  for (const QString& path : {outside, env.path(QStringLiteral("reports/r.jpg"))}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SECRET");
  }
  ASSERT_TRUE(QFile::link(outside, env.path(QStringLiteral("photos/%1/job/general/link.jpg").arg(source))));
  const QStringList hostile[] = {
      {QStringLiteral("../../x"), kept},
      {QStringLiteral("a/b"), kept},
      {QStringLiteral(".."), kept},
      {QStringLiteral("general"), QStringLiteral("../outside.jpg")},
      {QStringLiteral("general"), QStringLiteral("photos/../../outside.jpg")},
      {QStringLiteral("general"), outside},
      {QStringLiteral("general"), QStringLiteral("reports/r.jpg")},
      {QStringLiteral("general"), QStringLiteral("photos/%1/job/general/link.jpg").arg(source)},
      {QStringLiteral("general"), QStringLiteral("photos/%1/job/general").arg(source)},
  };
  for (const QStringList& row : hostile) addPhotoRow(source, row[0], row[1]);
  const QStringList before = allFiles();

  test::LogCapture log;
  const long long copy = service().copyJob(source);
  ASSERT_EQ(photoRows(copy).size(), 1u);
  const QString copied = *photoRows(copy)[0].asText(QStringLiteral("filepath"));
  EXPECT_EQ(bytesOf(copied), QByteArray("KEPT"));
  QStringList expectedFiles = before;
  expectedFiles << env.path(copied);
  expectedFiles.sort();
  EXPECT_EQ(allFiles(), expectedFiles);
  EXPECT_EQ(log.lines().filter(QStringLiteral("[DsJobCopy]")).size(), qsizetype(std::size(hostile)))
      << log.all().toStdString();
}

TEST_F(DsJobCopyTest, AFailingFileCopyLeavesNeitherRowsNorFolder) {
  const long long source = addFullJob(QStringLiteral("a"));
  addPhoto(source, QStringLiteral("general"), QStringLiteral("a.jpg"), "AAA");
  addPhoto(source, QStringLiteral("hold_3"), QStringLiteral("b.jpg"), "BBB");
  const long long nextId = source + 1;
  // A folder under the id the copy will get, left by an older database.
  const QString orphan = QStringLiteral("photos/%1/job/general/old.jpg").arg(nextId);
  QDir().mkpath(QFileInfo(env.path(orphan)).absolutePath());
  QFile(env.path(orphan)).open(QIODevice::WriteOnly);
  const QList<long long> counts = tableCounts(db());
  const long long dirty = count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty"));

  int calls = 0;
  DsJobCopyService failing = service([&calls](const QString& from, const QString& to) {
    if (++calls == 2) throw std::runtime_error("disk full");
    QFile::copy(from, to);
  });
  try {
    failing.copyJob(source);
    ADD_FAILURE() << "copied";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(tableCounts(db()), counts);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty")), dirty);
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("photos/%1").arg(nextId))));
  EXPECT_TRUE(QFileInfo::exists(env.path(QStringLiteral("photos/.orphaned/%1/job/general/old.jpg").arg(nextId))))
      << "what was there before is kept";
  EXPECT_TRUE(QFileInfo::exists(env.path(QStringLiteral("photos/%1/job/general/a.jpg").arg(source))));

  // The next copy goes through under that id.
  EXPECT_EQ(service().copyJob(source), nextId);
  EXPECT_EQ(photoRows(nextId).size(), 2u);
}

TEST_F(DsJobCopyTest, AJobWithoutSurveysOrPhotosAndJobsThatCannotBeCopied) {
  const long long source = addBareJob(QStringLiteral("a"), QStringLiteral("Lean"));
  db().execute(QStringLiteral("INSERT INTO ds_job_data (job_id, server_id, lbp, created_at, updated_at) VALUES "
                              "(?, 'a-data', 120.5, 't', 't')"),
               {source});
  db().execute(QStringLiteral("INSERT INTO vessel_details (job_id, server_id, created_at, updated_at) VALUES "
                              "(?, 'a-vessel', 't', 't')"),
               {source});
  const long long copy = service().copyJob(source);
  EXPECT_EQ(jobRow(copy).asText(QStringLiteral("name")), QStringLiteral("Lean - Copy"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_job_data WHERE job_id = ? AND lbp = 120.5"), {copy}), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM vessel_details WHERE job_id = ?"), {copy}), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys WHERE job_id = ?"), {copy}), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_entry_log WHERE job_id = ?"), {copy}), 1);
  EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("photos/%1").arg(copy))));

  const QList<long long> counts = tableCounts(db());
  try {
    service().copyJob(999);
    ADD_FAILURE() << "copied";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "No job with id 999 to copy");
  }
  EXPECT_EQ(tableCounts(db()), counts);

  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  DsJobCopyService unopened(
      closed, [this] { return env.documentsDir(); }, uuidSource(), identity, clock);
  try {
    unopened.copyJob(source);
    ADD_FAILURE() << "copied";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "AppDatabase.initialize() has not been called.");
  }
}

}  // namespace
