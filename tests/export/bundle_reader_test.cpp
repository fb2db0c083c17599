// Reading bundles: entry names as other zip writers spell them, the checks of
// open, readJobJson's errors, bounded and checksum-verified reads, photo
// extraction and the descriptions for the import dialogs.

#include "bundle_fixture.h"

#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/job_bundle_manifest.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/utils/time_stamps.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

using namespace tw;
using namespace tw::test;

namespace {

QByteArray jobManifest(const QString& uuid, const QString& module = QStringLiteral("fake_cargo")) {
  return QByteArray::fromStdString(
      JobBundleManifest::job(QStringLiteral("2.3.0+41"), *parseIsoTime("2025-01-31T10:15:00Z"), 7, uuid, module)
          .toJsonString());
}

QByteArray backupManifest(const QStringList& uuids) {
  std::vector<BundleJobSummary> jobs;
  for (const QString& uuid : uuids) {
    jobs.push_back(BundleJobSummary{uuid, QStringLiteral("fake_cargo"), QStringLiteral("Job ") + uuid, std::nullopt,
                                    std::nullopt, QStringLiteral("2025-02-0") + QString::number(jobs.size() + 1)});
  }
  return QByteArray::fromStdString(
      JobBundleManifest::backup(QStringLiteral("2.3.0+41"), *parseIsoTime("2025-01-31T10:15:00Z"), 42, jobs)
          .toJsonString());
}

QByteArray jobJson(const QString& uuid, const QString& name = QStringLiteral("Alpha")) {
  return QStringLiteral(R"({"core": {"jobs": [{"id": 12, "name": "%1", "date": "2025-01-31", "job_uuid": "%2",
      "cargo_type": "fake_cargo"}], "vessel_details": [], "job_photos": []}, "module": {}})")
      .arg(name, uuid)
      .toUtf8();
}

class BundleReaderTest : public BundleTest {
 protected:
  QString file(const QString& name) const { return env.scratchDir() + QLatin1Char('/') + name; }

  // The corrupt or format error of opening (or of the given step), as
  // "<kind>: <detail>".
  QString failureOf(const std::function<void()>& step) {
    try {
      step();
    } catch (const BundleCorruptError& e) {
      return QStringLiteral("corrupt: ") + e.detail();
    } catch (const BundleFormatError& e) {
      return QStringLiteral("format: ") + e.detail();
    } catch (const BundleTooNewError& e) {
      return QStringLiteral("too new: %1").arg(e.formatVersion());
    } catch (const std::invalid_argument& e) {
      return QStringLiteral("argument: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no failure");
  }
  QString openFailure(const QString& path) {
    return failureOf([&] { awaitTask(JobBundleReader::open(path)); });
  }
};

TEST_F(BundleReaderTest, EntryNamesAreNormalised) {
  const QString path = file(QStringLiteral("names.twjob"));
  writeZip(path, {{"manifest.json", jobManifest("u-1")},
                  {"./job.json", jobJson("u-1")},
                  {"photos/", {}},
                  {"photos\\12\\job\\general\\a.jpg", "backslashed"},
                  {"././photos/12/job/general/b.jpg", "dotted"},
                  {"photos/12/job/general/c.jpg", "first"},
                  {"photos\\12/job/general/c.jpg", "second"}});
  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  EXPECT_EQ(awaitTask(reader->readJobJson()).core.front().second.front().asText(QStringLiteral("name")),
            QStringLiteral("Alpha"));

  const QString dest = file(QStringLiteral("out/x.jpg"));
  const auto extracted = [&](const QString& name) -> QByteArray {
    QFile::remove(dest);
    if (!awaitTask(reader->extractPhoto(name, dest))) return "<absent>";
    QFile f(dest);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  };
  EXPECT_EQ(extracted(QStringLiteral("photos/12/job/general/a.jpg")), "backslashed");
  EXPECT_EQ(extracted(QStringLiteral("photos/12/job/general/b.jpg")), "dotted");
  EXPECT_EQ(extracted(QStringLiteral("photos/12/job/general/c.jpg")), "second") << "the later entry wins";
  EXPECT_EQ(extracted(QStringLiteral("photos/")), "<absent>") << "folders are not served";
  EXPECT_FALSE(QFileInfo::exists(dest));
  EXPECT_EQ(extracted(QStringLiteral("photos/12/job/general/none.jpg")), "<absent>");
  reader->close();
  EXPECT_FALSE(reader->isOpen());
}

TEST_F(BundleReaderTest, OpenRefusals) {
  struct OpenCase {
    const char* what;
    std::vector<std::pair<QString, QByteArray>> entries;
    QString failure;
  };
  const std::vector<OpenCase> cases = {
      {"no manifest", {{"job.json", jobJson("u-1")}}, "corrupt: manifest.json is missing"},
      {"manifest not UTF-8",
       {{"manifest.json", "{\"kind\": \"\xff\xfe\"}"}},
       "corrupt: manifest.json is unreadable: not UTF-8 text"},
      {"format 2",
       {{"manifest.json", QByteArray(jobManifest("u-1")).replace("\"format_version\": 1", "\"format_version\": 2")}},
       "too new: 2"},
      {"backup job without manifest",
       {{"manifest.json", backupManifest({"u-1"})}, {"jobs/u-1/job.json", jobJson("u-1")}},
       "corrupt: jobs/u-1/manifest.json is missing"},
      {"backup inside a backup",
       {{"manifest.json", backupManifest({"u-1"})}, {"jobs/u-1/manifest.json", backupManifest({"u-1"})}},
       "format: jobs/u-1/manifest.json is not a job manifest"},
      {"backup job of another uuid",
       {{"manifest.json", backupManifest({"u-1"})}, {"jobs/u-1/manifest.json", jobManifest("u-9")}},
       "format: jobs/u-1/manifest.json names a different job_uuid"},
      {"backup job manifest too new",
       {{"manifest.json", backupManifest({"u-1"})},
        {"jobs/u-1/manifest.json",
         QByteArray(jobManifest("u-1")).replace("\"schema_version\": 39", "\"schema_version\": 40")}},
       "too new: 1"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = file(QStringLiteral("case.twbackup"));
    writeZip(path, c.entries);
    EXPECT_EQ(openFailure(path), c.failure);
  }

  EXPECT_EQ(openFailure(file(QStringLiteral("absent.twjob"))),
            QStringLiteral("corrupt: no file at ") + file("absent.twjob"));
  const QString png = file(QStringLiteral("picture.twjob"));
  QFile f(png);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x01'));
  f.close();
  EXPECT_TRUE(openFailure(png).startsWith(QStringLiteral("corrupt: not a zip: "))) << openFailure(png).toStdString();
  EXPECT_GT(openFailure(png).size(), QStringLiteral("corrupt: not a zip: ").size());
}

TEST_F(BundleReaderTest, ReadJobJsonErrors) {
  struct JsonCase {
    const char* what;
    QByteArray json;  // empty: no job.json entry
    QString failure;
  };
  const std::vector<JsonCase> cases = {
      {"absent", {}, "corrupt: job.json is missing"},
      {"not an object", "[1]", "format: job.json is not an object"},
      {"without core", R"({"module": {}})", "format: job.json.core is not an object"},
      {"core a list", R"({"core": [], "module": {}})", "format: job.json.core is not an object"},
      {"jobs a number", R"({"core": {"jobs": 5}, "module": {}})", "format: job.json.core.jobs is not a list"},
      {"jobs holds a number", R"({"core": {"jobs": [5]}, "module": {}})", "format: job.json.core.jobs holds a non-row"},
      {"module table not a list", R"({"core": {}, "module": {"fake_parent": {}}})",
       "format: job.json.module.fake_parent is not a list"},
      {"nested value", R"({"core": {"jobs": [{"id": [1]}]}, "module": {}})",
       "format: job.json.core.jobs holds a row whose column \"id\" is not a stored value"},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = file(QStringLiteral("json.twjob"));
    std::vector<std::pair<QString, QByteArray>> entries{{"manifest.json", jobManifest("u-1")}};
    if (!c.json.isEmpty()) entries.emplace_back("job.json", c.json);
    writeZip(path, entries);
    std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
    EXPECT_EQ(failureOf([&] { awaitTask(reader->readJobJson()); }), c.failure);
    if (c.json.isEmpty()) {
      EXPECT_EQ(failureOf([&] { awaitTask(reader->describe(deviceB.db())); }), c.failure);
    }
  }

  for (const QByteArray& broken : {QByteArray("{\"core\": "), QByteArray("{\"core\": {\"n\": \"\xc3\x28\"}}")}) {
    const QString path = file(QStringLiteral("bad.twjob"));
    writeZip(path, {{"manifest.json", jobManifest("u-1")}, {"job.json", broken}});
    std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
    const QString failure = failureOf([&] { awaitTask(reader->readJobJson()); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("corrupt: job.json is not JSON: "))) << failure.toStdString();
  }

  // Empty module tables and an empty module are valid.
  const QString path = file(QStringLiteral("empty.twjob"));
  writeZip(path, {{"manifest.json", jobManifest("u-1")},
                  {"job.json", R"({"core": {"jobs": [], "vessel_details": []}, "module": {"fake_parent": []}})"}});
  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  const BundleJobJson json = awaitTask(reader->readJobJson(QStringLiteral("u-1")));
  ASSERT_EQ(json.module.size(), 1u);
  EXPECT_TRUE(json.module[0].second.empty());
}

TEST_F(BundleReaderTest, JobsOfABackupByUuid) {
  const QString two = file(QStringLiteral("two.twbackup"));
  writeZip(two, {{"jobs/u-1/manifest.json", jobManifest("u-1")},
                 {"jobs/u-1/job.json", jobJson("u-1", "One")},
                 {"jobs/u-2/manifest.json", jobManifest("u-2")},
                 {"jobs/u-2/job.json", jobJson("u-2", "Two")},
                 {"manifest.json", backupManifest({"u-1", "u-2"})}});
  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(two));
  EXPECT_EQ(failureOf([&] { awaitTask(reader->readJobJson()); }),
            QStringLiteral("argument: This bundle holds 2 jobs; pass the job_uuid to read"));
  EXPECT_EQ(failureOf([&] { awaitTask(reader->readJobJson(QStringLiteral("u-7"))); }),
            QStringLiteral("argument: No job u-7 in this bundle"));
  const BundleJobJson second = awaitTask(reader->readJobJson(QStringLiteral("u-2")));
  EXPECT_EQ(second.core[0].second[0].asText(QStringLiteral("name")), QStringLiteral("Two"));

  const QString one = file(QStringLiteral("one.twbackup"));
  writeZip(one, {{"jobs/u-1/manifest.json", jobManifest("u-1")},
                 {"jobs/u-1/job.json", jobJson("u-1", "One")},
                 {"manifest.json", backupManifest({"u-1"})}});
  std::unique_ptr<JobBundleReader> single = awaitTask(JobBundleReader::open(one));
  EXPECT_EQ(awaitTask(single->readJobJson()).core[0].second[0].asText(QStringLiteral("name")), QStringLiteral("One"));
}

TEST_F(BundleReaderTest, OversizedJsonEntryIsRefusedAsCorrupt) {
  // 256 MB and one byte of zeros, deflated to a small file.
  const QString big = file(QStringLiteral("big.bin"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(JobBundleReader::kMaxJsonEntryBytes + 1));
  }
  const QString path = file(QStringLiteral("big.twjob"));
  writeZip(path, {{"manifest.json", jobManifest("u-1")}});
  int code = 0;
  zip_t* zip = zip_open(QFile::encodeName(path).constData(), 0, &code);
  ASSERT_NE(zip, nullptr);
  zip_source_t* source = zip_source_file(zip, QFile::encodeName(big).constData(), 0, 0);
  const zip_int64_t index = zip_file_add(zip, "job.json", source, 0);
  ASSERT_GE(index, 0);
  zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  ASSERT_EQ(zip_close(zip), 0);
  QFile::remove(big);

  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  EXPECT_EQ(failureOf([&] { awaitTask(reader->readJobJson()); }),
            QStringLiteral("corrupt: job.json is not JSON: the entry is larger than 268435456 bytes"));
}

TEST_F(BundleReaderTest, ChecksumsAreVerified) {
  const QByteArray photo = "PHOTO-BYTES-0123456789-PHOTO-BYTES";
  const QByteArray json = jobJson("u-1", "Checksummed");
  const QString path = file(QStringLiteral("crc.twjob"));
  writeZip(path, {{"manifest.json", jobManifest("u-1")}, {"job.json", json}, {"photos/12/job/general/a.jpg", photo}},
           /*store=*/true);
  damageFile(path, photo);
  damageFile(path, QByteArray("Checksummed"));

  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  const QString jsonFailure = failureOf([&] { awaitTask(reader->readJobJson()); });
  EXPECT_TRUE(jsonFailure.startsWith(QStringLiteral("corrupt: job.json is not JSON: "))) << jsonFailure.toStdString();

  const QString dest = file(QStringLiteral("out/a.jpg"));
  const QString photoFailure =
      failureOf([&] { awaitTask(reader->extractPhoto(QStringLiteral("photos/12/job/general/a.jpg"), dest)); });
  EXPECT_TRUE(photoFailure.startsWith(QStringLiteral("corrupt: photos/12/job/general/a.jpg is damaged: ")))
      << photoFailure.toStdString();
  EXPECT_FALSE(QFileInfo::exists(dest)) << "no half-written photo stays";
}

TEST_F(BundleReaderTest, ExtractionDoesNotFollowALinkAtTheDestination) {
  const QString path = file(QStringLiteral("link.twjob"));
  writeZip(path, {{"manifest.json", jobManifest("u-1")}, {"photos/12/job/general/a.jpg", "payload"}});
  const QString target = file(QStringLiteral("target.txt"));
  QFile t(target);
  ASSERT_TRUE(t.open(QIODevice::WriteOnly));
  t.write("untouched");
  t.close();
  const QString link = file(QStringLiteral("link.jpg"));
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);

  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  EXPECT_THROW(awaitTask(reader->extractPhoto(QStringLiteral("photos/12/job/general/a.jpg"), link)), std::system_error);
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  EXPECT_EQ(t.readAll(), "untouched");
}

TEST_F(BundleReaderTest, DescribeAgainstTheLocalJobs) {
  const long long local =
      addJob(deviceB, QStringLiteral("Local name"), QStringLiteral("fake_cargo"), QStringLiteral("u-2"));
  const QString path = file(QStringLiteral("describe.twbackup"));
  QByteArray coilManifest = jobManifest("u-3", QStringLiteral("coil"));
  writeZip(path, {{"jobs/u-1/manifest.json", jobManifest("u-1")},
                  {"jobs/u-2/manifest.json", jobManifest("u-2")},
                  {"jobs/u-3/manifest.json", coilManifest},
                  {"manifest.json", backupManifest({"u-1", "u-2", "u-3"})}});
  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  const auto lookup = [this](const QString& cargo) { return registry.codecFor(cargo); };
  const std::vector<BundleJobDescription> described = awaitTask(reader->describe(deviceB.db(), lookup));
  ASSERT_EQ(described.size(), 3u);
  EXPECT_EQ(described[0].name, QStringLiteral("Job u-1"));
  EXPECT_EQ(described[0].date, QStringLiteral("2025-02-01"));
  EXPECT_EQ(described[0].localId, std::nullopt);
  EXPECT_TRUE(described[0].available);
  EXPECT_EQ(described[1].localId, local);
  EXPECT_EQ(described[1].localName, QStringLiteral("Local name"));
  EXPECT_FALSE(described[2].available);

  // A job bundle's description comes from its job.json.
  const QString single = file(QStringLiteral("describe.twjob"));
  writeZip(single, {{"manifest.json", jobManifest("u-2")}, {"job.json", jobJson("u-2", "From rows")}});
  std::unique_ptr<JobBundleReader> one = awaitTask(JobBundleReader::open(single));
  const std::vector<BundleJobDescription> d = awaitTask(one->describe(deviceB.db(), lookup));
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].name, QStringLiteral("From rows"));
  EXPECT_EQ(d[0].date, QStringLiteral("2025-01-31"));
  EXPECT_EQ(d[0].localId, local);
}

}  // namespace
