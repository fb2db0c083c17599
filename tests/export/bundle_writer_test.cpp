// Writing bundles: the entries of a job bundle and of a backup in their order,
// JSON deflated and photos stored with their time and permission bits, the
// exact JSON forms of rows, missing photos, skipped modules, and no file left
// behind after a failure.

#include "bundle_fixture.h"

#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/utils/time_stamps.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>
#include <zip.h>

using namespace tw;
using namespace tw::test;

namespace {

class BundleWriterTest : public BundleTest {
 protected:
  QString out(const QString& name) const { return env.scratchDir() + QStringLiteral("/out/") + name; }

  void setFileTimeAndMode(const QString& path, time_t mtime, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    utimbuf times{mtime, mtime};
    ASSERT_EQ(::utime(native.constData(), &times), 0);
    ASSERT_EQ(::chmod(native.constData(), mode), 0);
  }
};

QStringList keys(const Json& object) {
  QStringList names;
  for (auto it = object.begin(); it != object.end(); ++it) names << QString::fromStdString(it.key());
  return names;
}

TEST_F(BundleWriterTest, JobBundleEntriesAndTheirForms) {
  const long long job =
      addJob(deviceA, QStringLiteral("Alpha"), QStringLiteral("fake_cargo"), QStringLiteral("u-a"), 7);
  addVesselDetails(deviceA, job, QStringLiteral("vd-1"));
  const QString a =
      addPhoto(deviceA, job, QStringLiteral("general"), QStringLiteral("a.jpg"), QByteArray("AAAA-photo"));
  const QString b = addPhoto(deviceA, job, QStringLiteral("hold_1"), QStringLiteral("b.jpg"), QByteArray("BBBB-photo"));
  // A second row for the same file travels as one entry.
  deviceA.db().execute(QStringLiteral("INSERT INTO job_photos (job_id, category, filepath, created_at) "
                                      "VALUES (?, 'general', ?, 'x')"),
                       {job, a});
  addParent(deviceA, job, QStringLiteral("p1"));
  const time_t mtime = 1706695200;  // even seconds: zip times have a two-second step
  setFileTimeAndMode(deviceA.path(a), mtime, 0640);
  signedInUser = 42;  // another account than the job's owner

  JobBundleWriter writer(on(deviceA));
  const ExportResult result = awaitTask(writer.exportJob(job, out(QStringLiteral("deep/er/alpha.twjob"))));
  EXPECT_EQ(result.jobsWritten, 1);
  EXPECT_TRUE(result.jobsSkipped.isEmpty());
  EXPECT_EQ(result.photosMissing, 0);

  const std::vector<ZipEntry> entries = readZip(out(QStringLiteral("deep/er/alpha.twjob")));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, QStringLiteral("manifest.json"));
  EXPECT_EQ(entries[1].name, QStringLiteral("job.json"));
  EXPECT_EQ(entries[2].name, a);
  EXPECT_EQ(entries[3].name, b);
  EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
  EXPECT_EQ(entries[1].method, ZIP_CM_DEFLATE);
  EXPECT_EQ(entries[2].method, ZIP_CM_STORE);
  EXPECT_EQ(entries[3].method, ZIP_CM_STORE);
  EXPECT_EQ(entries[2].data, QByteArray("AAAA-photo"));
  EXPECT_EQ(entries[2].mtime, mtime);
  EXPECT_EQ(entries[2].opsys, static_cast<unsigned>(ZIP_OPSYS_UNIX));
  EXPECT_EQ((entries[2].attributes >> 16) & 07777, 0640u);

  const Json manifest = Json::parse(entries[0].data.toStdString());
  EXPECT_EQ(manifest["app_version"], "2.3.0+41");
  EXPECT_EQ(manifest["exported_at"], isoUtc(clock->now()));
  EXPECT_EQ(manifest["exported_by"], 7) << "a job bundle names the job's owner";
  EXPECT_EQ(manifest["module"], "fake_cargo");
  EXPECT_EQ(manifest["job_uuid"], "u-a");

  const std::string text = entries[1].data.toStdString();
  EXPECT_EQ(text.rfind("{\n  \"core\": {\n    \"jobs\": [\n      {\n        \"id\": ", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("\"gross_tonnage\": 2.0,"), std::string::npos) << "a whole REAL keeps its fraction";
  EXPECT_NE(text.find("\"year_built\": 1999,"), std::string::npos);
  EXPECT_NE(text.find("\"weight\": 12.5\n"), std::string::npos);
  EXPECT_NE(text.find("\"port\": null,"), std::string::npos);
  const Json json = Json::parse(text);
  EXPECT_EQ(keys(json), QStringList({"core", "module"}));
  EXPECT_EQ(keys(json["core"]), QStringList({"jobs", "vessel_details", "job_photos"}));
  EXPECT_EQ(keys(json["module"]), QStringList({"fake_parent", "fake_child"}));
  EXPECT_EQ(keys(json["core"]["jobs"][0]), deviceA.db().tableColumns(QStringLiteral("jobs")));
  EXPECT_EQ(keys(json["core"]["vessel_details"][0]), deviceA.db().tableColumns(QStringLiteral("vessel_details")));
  EXPECT_TRUE(json["core"]["jobs"][0]["hold_count"].is_number_integer());
  EXPECT_TRUE(json["core"]["vessel_details"][0]["gross_tonnage"].is_number_float());
  ASSERT_EQ(json["core"]["job_photos"].size(), 3u);
  EXPECT_LT(json["core"]["job_photos"][0]["id"].get<long long>(), json["core"]["job_photos"][1]["id"].get<long long>());
  EXPECT_EQ(json["module"]["fake_child"].size(), 2u);

  // buildJobJson is the same object before it becomes text.
  EXPECT_EQ(awaitTask(writer.buildJobJson(job)), json);
}

// Texts and column names travel as UTF-8; a repeated column keeps its first
// place and its last value.
TEST(BundleRowJsonTest, TextsAndNamesAsUtf8) {
  const QString loneSurrogate(QChar(0xD800));
  const std::vector<std::pair<QString, std::string>> texts = {
      {QString(), ""},
      {QStringLiteral("2025-03-01T08:00:00.000Z and more"), "2025-03-01T08:00:00.000Z and more"},
      {QStringLiteral("tab\t nl\n ctl\x01 del\x7F"), "tab\t nl\n ctl\x01 del\x7F"},
      {QString::fromUtf8("\xC2\x80 \xC3\xA9t\xC3\xA9"), "\xC2\x80 \xC3\xA9t\xC3\xA9"},
      {QString::fromUtf8("\xE2\x82\xAC 1 234 \xEF\xBF\xBF"), "\xE2\x82\xAC 1 234 \xEF\xBF\xBF"},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80"},
      {QStringLiteral("x") + loneSurrogate, (QStringLiteral("x") + loneSurrogate).toStdString()},
  };
  DbRow row;
  row.append(QStringLiteral("dup"), 1LL);
  for (size_t i = 0; i < texts.size(); ++i) row.append(QStringLiteral("t%1").arg(i), texts[i].first);
  row.append(QString::fromUtf8("gr\xC3\xB6\xC3\x9F"), 1.0);
  row.append(QStringLiteral("a_column_name_longer_than_a_short_string"), 7LL);
  row.append(QStringLiteral("dup"), DbNull{});

  const Json json = bundleRowToJson(row);
  ASSERT_EQ(json.size(), texts.size() + 3);
  EXPECT_EQ(json.begin().key(), "dup");
  EXPECT_TRUE(json.at("dup").is_null());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(json.at("t" + std::to_string(i)), texts[i].second) << i;
  EXPECT_EQ(json.at("gr\xC3\xB6\xC3\x9F"), 1.0);
  EXPECT_EQ(json.at("a_column_name_longer_than_a_short_string"), 7);
}

TEST_F(BundleWriterTest, MissingPhotoIsCountedAndLogged) {
  const long long job = addJob(deviceA, QStringLiteral("Alpha"));
  const QString kept = addPhoto(deviceA, job, QStringLiteral("general"), QStringLiteral("a.jpg"), "A");
  const QString gone = addPhoto(deviceA, job, QStringLiteral("general"), QStringLiteral("b.jpg"), "B");
  QFile::remove(deviceA.path(gone));

  LogCapture log;
  const ExportResult result = awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, out(QStringLiteral("a.twjob"))));
  EXPECT_EQ(result.photosMissing, 1);
  EXPECT_EQ(log.count(QStringLiteral("[JobBundle] photo missing on disk, exported without file: ") + gone), 1);
  EXPECT_EQ(zipNames(out(QStringLiteral("a.twjob"))), QStringList({"manifest.json", "job.json", kept}));
  EXPECT_EQ(zipJson(out(QStringLiteral("a.twjob")), QStringLiteral("job.json"))["core"]["job_photos"].size(), 2u);
}

TEST_F(BundleWriterTest, RefusalsBeforeAnyFileIsMade) {
  const long long coil = addJob(deviceA, QStringLiteral("Coil"), QStringLiteral("coil"));
  const long long noUuid = addJob(deviceA, QStringLiteral("Old"));
  deviceA.db().execute(QStringLiteral("UPDATE jobs SET job_uuid = NULL WHERE id = ?"), {noUuid});
  AppDatabase closed(env.scratchDir() + QStringLiteral("/closed.db"));
  JobBundleCollaborators notOpen = on(deviceA);
  notOpen.database = &closed;
  const QString path = out(QStringLiteral("x.twjob"));

  try {
    awaitTask(JobBundleWriter(on(deviceA)).exportJob(coil, path));
    ADD_FAILURE() << "exported a coil job";
  } catch (const BundleModuleUnavailableError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("This job is from a module (coil) that is not available on this app."));
  }
  EXPECT_THROW(awaitTask(JobBundleWriter(on(deviceA)).buildJobJson(coil)), BundleModuleUnavailableError);

  const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
      {[&] { awaitTask(JobBundleWriter(on(deviceA)).exportJob(99, path)); }, "No job with id 99 to export"},
      {[&] { awaitTask(JobBundleWriter(on(deviceA)).exportJob(noUuid, path)); },
       "Job " + std::to_string(noUuid) + " has no job_uuid"},
      {[&] { awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, path)); },
       "Job " + std::to_string(noUuid) + " has no job_uuid"},
      {[&] { awaitTask(JobBundleWriter(notOpen).exportJob(coil, path)); },
       "AppDatabase.initialize() has not been called."},
  };
  for (const auto& [run, text] : refusals) {
    try {
      run();
      ADD_FAILURE() << "no failure for " << text;
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
  }
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(BundleWriterTest, BackupOfThreeJobsWithOneModuleAbsent) {
  const long long first =
      addJob(deviceA, QStringLiteral("First"), QStringLiteral("fake_cargo"), QStringLiteral("u-1"), 7);
  const QString photo = addPhoto(deviceA, first, QStringLiteral("general"), QStringLiteral("a.jpg"), "one");
  addJob(deviceA, QStringLiteral("Coil"), QStringLiteral("coil"), QStringLiteral("u-2"), 7);
  const long long third =
      addJob(deviceA, QStringLiteral("Third"), QStringLiteral("fake_cargo"), QStringLiteral("u-3"), 8);
  addParent(deviceA, third, QStringLiteral("p"));
  signedInUser = 42;

  std::vector<std::pair<int, int>> progress;
  const QString path = out(QStringLiteral("all.twbackup"));
  const ExportResult result = awaitTask(
      JobBundleWriter(on(deviceA)).exportAll([&](int done, int total) { progress.emplace_back(done, total); }, path));

  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(result.jobsWritten, 2);
  EXPECT_EQ(result.jobsSkipped, (QMap<QString, int>{{QStringLiteral("coil"), 1}}));
  EXPECT_EQ(result.jobsSkippedTotal(), 1);
  EXPECT_EQ(zipNames(path), QStringList({"jobs/u-1/manifest.json", "jobs/u-1/job.json", "jobs/u-1/" + photo,
                                         "jobs/u-3/manifest.json", "jobs/u-3/job.json", "manifest.json"}));

  const Json root = zipJson(path, QStringLiteral("manifest.json"));
  EXPECT_EQ(root["kind"], "backup");
  EXPECT_EQ(root["exported_by"], 42) << "a backup names the signed-in account";
  EXPECT_EQ(
      dumpJson(root["jobs"]),
      R"([{"job_uuid":"u-1","module":"fake_cargo","name":"First","vessel":"MV First","port":null,"date":"2025-01-31"},)"
      R"({"job_uuid":"u-3","module":"fake_cargo","name":"Third","vessel":"MV Third","port":null,"date":"2025-01-31"}])");
  EXPECT_EQ(zipJson(path, QStringLiteral("jobs/u-3/manifest.json"))["exported_by"], 8);

  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  ASSERT_EQ(reader->jobs().size(), 2u);
  EXPECT_EQ(reader->jobs()[1].prefix, QStringLiteral("jobs/u-3/"));
}

TEST_F(BundleWriterTest, BackupWithoutJobsHoldsOnlyTheRootManifest) {
  const QString path = out(QStringLiteral("none.twbackup"));
  const ExportResult result = awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, path));
  EXPECT_EQ(result.jobsWritten, 0);
  EXPECT_EQ(zipNames(path), QStringList({"manifest.json"}));
  EXPECT_EQ(dumpJson(zipJson(path, QStringLiteral("manifest.json"))["jobs"]), "[]");
}

class ThrowingCodec final : public JobBundleCodec {
 public:
  QString cargoType() const override { return QStringLiteral("broken"); }
  BundleTables exportTables(SqliteDatabase&, long long) const override {
    throw std::runtime_error("module rows unreadable");
  }
  void importTables(SqliteDatabase&, const BundleTables&, IdMap&) const override {}
  void deleteJobRows(SqliteDatabase&, long long) const override {}
};

TEST_F(BundleWriterTest, FailureWhileWritingLeavesNoFile) {
  ModuleManifest broken;
  broken.id = QStringLiteral("broken");
  broken.bundleCodec = std::make_shared<ThrowingCodec>();
  registry.registerManifest(broken);
  const long long first = addJob(deviceA, QStringLiteral("First"));
  const QString photo = addPhoto(deviceA, first, QStringLiteral("general"), QStringLiteral("a.jpg"), "one");
  const long long second = addJob(deviceA, QStringLiteral("Second"), QStringLiteral("broken"));
  const QString path = out(QStringLiteral("fail.twbackup"));

  // An older file at the path goes too: a half-made file never stands there.
  const auto writeOld = [&] {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  };
  const auto expectFailure = [&](const std::function<void()>& run, const char* text) {
    writeOld();
    try {
      run();
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(filesBelow(QFileInfo(path).absolutePath()).isEmpty()) << "no temporary file stays either";
  };

  // Reading rows fails after the first job was added.
  expectFailure([&] { awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, path)); }, "module rows unreadable");
  expectFailure([&] { awaitTask(JobBundleWriter(on(deviceA)).exportJob(second, path)); }, "module rows unreadable");

  // A photo that vanishes before the archive is written fails the write.
  deviceA.db().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {second});
  expectFailure(
      [&] {
        awaitTask(JobBundleWriter(on(deviceA)).exportAll([&](int, int) { QFile::remove(deviceA.path(photo)); }, path));
      },
      "Cannot write");
}

}  // namespace
