// Bundles made to hurt the importer, each imported in a child process whose
// peak memory is measured: deep nesting, stamps built to exhaust a parser,
// dates beyond the usual range, a NUL in a stamp, JSON dense with values, huge
// numbers of rows, photo entries that inflate past the bound or lie about
// their size, values the program's own readers refuse. Each ends in its clear
// error or a clean success. A replace by a job of another module is refused
// in place.

#include "bundle_child.h"
#include "bundle_fixture.h"

#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/bundle_json.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/export/bundle/job_bundle_writer.h"

#include <QFile>

#include <gtest/gtest.h>
#include <cstring>
#include <functional>

using namespace tw;
using namespace tw::test;

namespace {

constexpr long kMiB = 1024;  // in kilobytes
// What an import may use at its peak: 256 MB plus the largest photo being
// copied (the photos here are a few bytes).
constexpr long kPeakBoundKb = 256 * kMiB + 1 * kMiB;

const QString kPhotoEntry = QStringLiteral("photos/%1/job/general/a.jpg");

QCoro::Task<ExistingJobDecision> answerReplace() { co_return ExistingJobDecision::replace; }

QByteArray deepArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

// Sets the 32-bit little-endian field at offset of every zip header
// (signature) whose file name is name.
void patchZipHeaders(const QString& path, const QByteArray& name, const QByteArray& signature, int nameOffset,
                     int fieldOffset, quint32 value) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) throw std::runtime_error("cannot open zip");
  QByteArray bytes = file.readAll();
  int patched = 0;
  for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 1)) {
    if (bytes.mid(at + nameOffset, name.size()) != name) continue;
    for (int i = 0; i < 4; ++i) bytes[at + fieldOffset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    ++patched;
  }
  if (patched == 0) throw std::runtime_error("no header to patch");
  file.seek(0);
  file.write(bytes);
}

// Declares size as the uncompressed size of the entry in its local and
// central headers.
void declareSize(const QString& path, const QString& entry, quint32 size) {
  const QByteArray name = entry.toUtf8();
  patchZipHeaders(path, name, QByteArray("PK\x03\x04", 4), 30, 22, size);
  patchZipHeaders(path, name, QByteArray("PK\x01\x02", 4), 46, 24, size);
}

class BundleHostileTest : public BundleTest {
 protected:
  BundleHostileTest() {
    job = addJob(deviceA, QStringLiteral("Alpha"), QStringLiteral("fake_cargo"), QStringLiteral("u-alpha"), 7);
    addVesselDetails(deviceA, job, QStringLiteral("vd-alpha"));
    addPhoto(deviceA, job, QStringLiteral("general"), QStringLiteral("a.jpg"), "photo a");
    addParent(deviceA, job, QStringLiteral("p1"));
  }

  // A sound bundle of the job, as the starting point of each attack.
  QString bundle(const QString& name) {
    const QString path = env.scratchDir() + QStringLiteral("/bundles/") + name + QStringLiteral(".twjob");
    awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, path));
    return path;
  }

  QString photoEntry() const { return kPhotoEntry.arg(job); }

  ChildRun importInChild(const QString& path) {
    return runBundleChild(env.scratchDir() + QStringLiteral("/b.db"), deviceB.documents,
                          {QStringLiteral("import"), path});
  }

  long long job = 0;
};

TEST_F(BundleHostileTest, EachHostileBundleEndsInItsErrorWithinTheMemoryBound) {
  const QString blanks(26'000, QLatin1Char(' '));
  const auto withManifest = [this](const QString& name, const std::function<void(Json&)>& change) {
    const QString path = bundle(name);
    Json manifest = zipJson(path, QStringLiteral("manifest.json"));
    change(manifest);
    putZipEntry(path, QStringLiteral("manifest.json"), jsonBytes(manifest));
    return path;
  };
  const auto withJobJson = [this](const QString& name, const std::function<void(Json&)>& change) {
    const QString path = bundle(name);
    Json json = zipJson(path, QStringLiteral("job.json"));
    change(json);
    putZipEntry(path, QStringLiteral("job.json"), jsonBytes(json));
    return path;
  };
  const auto manyPhotoRows = [this](Json& json, int count, int captionBytes = 0) {
    Json& rows = json["core"]["job_photos"];
    const Json model = rows[0];
    rows = Json::array();
    for (int i = 0; i < count; ++i) {
      Json row = model;
      row["id"] = 1000 + i;
      row["filepath"] = QStringLiteral("photos/%1/job/general/p%2.jpg").arg(job).arg(i).toStdString();
      if (captionBytes > 0) row["caption"] = std::string(static_cast<size_t>(captionBytes), 'c');
      rows.push_back(std::move(row));
    }
  };

  struct Case {
    const char* name;
    std::function<QString()> build;
    QString expected;  // the child's result starts with it
  };
  const std::vector<Case> cases = {
      {"90,000 nested arrays in the manifest",
       [&] {
         const QString path = bundle(QStringLiteral("deep-manifest"));
         QByteArray text = jsonBytes(zipJson(path, QStringLiteral("manifest.json")));
         text.insert(1, "\"extra\": " + deepArrays(90'000) + ",");
         putZipEntry(path, QStringLiteral("manifest.json"), text);
         return path;
       },
       QStringLiteral("corrupt: manifest.json is not JSON: nesting deeper than 64 levels")},
      {"90,000 nested arrays in job.json",
       [&] {
         const QString path = bundle(QStringLiteral("deep-job"));
         putZipEntry(path, QStringLiteral("job.json"), "{\"core\": " + deepArrays(90'000) + "}");
         return path;
       },
       QStringLiteral("corrupt: job.json is not JSON: nesting deeper than 64 levels")},
      {"26,000 blanks inside exported_at",
       [&] {
         return withManifest(QStringLiteral("blank-stamp"), [&](Json& m) {
           m["exported_at"] = (QStringLiteral("2025-01-31T10:15:00") + blanks + QStringLiteral("Z")).toStdString();
         });
       },
       QStringLiteral("format: exported_at \"2025-01-31T10:15:00   ")},
      {"26,000 blanks inside a photo's created_at",
       [&] {
         return withJobJson(QStringLiteral("blank-photo-stamp"), [&](Json& j) {
           j["core"]["job_photos"][0]["created_at"] =
               (QStringLiteral("2025-01-31T10:15:00") + blanks + QStringLiteral("Z")).toStdString();
         });
       },
       QStringLiteral("format: job.json core.job_photos row: JobPhoto: column \"created_at\" holds no ISO-8601 time")},
      {"a date-only stamp far beyond 2261",
       [&] { return withManifest(QStringLiteral("far-date"), [](Json& m) { m["exported_at"] = "9999-12-31"; }); },
       QStringLiteral("created ")},
      {"a job created before 1678",
       [&] {
         return withJobJson(QStringLiteral("early-job"),
                            [](Json& j) { j["core"]["jobs"][0]["created_at"] = "1066-10-14T09:00:00Z"; });
       },
       QStringLiteral("created ")},
      {"year zero",
       [&] {
         return withManifest(QStringLiteral("year-zero"), [](Json& m) { m["exported_at"] = "0000-01-01T00:00:00Z"; });
       },
       QStringLiteral("format: exported_at \"0000-01-01T00:00:00Z\" is not a date")},
      {"a NUL inside a stamp",
       [&] {
         return withManifest(QStringLiteral("nul-stamp"),
                             [](Json& m) { m["exported_at"] = std::string("2025-01-31\0T10:15:00Z", 21); });
       },
       QStringLiteral("format: exported_at \"2025-01-31")},
      {"48 MB of [], in job.json",
       [&] {
         const QString path = bundle(QStringLiteral("dense"));
         QByteArray text = jsonBytes(zipJson(path, QStringLiteral("job.json")));
         QByteArray dense = "\"fake_parent\": [";
         dense.reserve(48 * 1024 * 1024 + 64);
         for (int i = 0; i < 16 * 1024 * 1024; ++i) dense.append("[],", 3);
         dense.append("[]],");
         text.insert(text.indexOf("\"module\": {") + 11, dense);
         putZipEntry(path, QStringLiteral("job.json"), text);
         return path;
       },
       QStringLiteral("corrupt: job.json is not JSON: more than 500000 values")},
      {"200 MB of blanks before job.json's rows",
       [&] {
         const QString path = bundle(QStringLiteral("blanks"));
         putZipEntry(path, QStringLiteral("job.json"),
                     QByteArray(200 * 1024 * 1024, ' ') + jsonBytes(zipJson(path, QStringLiteral("job.json"))));
         return path;
       },
       QStringLiteral("created ")},
      {"200,000 photo rows",
       [&] { return withJobJson(QStringLiteral("rows-200k"), [&](Json& j) { manyPhotoRows(j, 200'000); }); },
       QStringLiteral("corrupt: job.json is not JSON: more than 500000 values")},
      {"50,000 photo rows without files, 400 bytes of caption each",
       [&] { return withJobJson(QStringLiteral("rows-50k"), [&](Json& j) { manyPhotoRows(j, 50'000, 400); }); },
       QStringLiteral("created ")},
      {"34 MB of text in job.json",
       [&] { return withJobJson(QStringLiteral("text-34mb"), [&](Json& j) { manyPhotoRows(j, 1'000, 34'000); }); },
       QStringLiteral("corrupt: job.json is not JSON: more than 33554432 bytes of text")},
      {"a photo entry inflating past 256 MB",
       [&] {
         const QString path = bundle(QStringLiteral("inflating"));
         putZipEntry(path, photoEntry(), QByteArray(JobBundleReader::kMaxPhotoEntryBytes + 1, '\0'));
         return path;
       },
       QStringLiteral("corrupt: %1 is damaged: it is larger than 268435456 bytes").arg(photoEntry())},
      {"a photo entry declaring 300 MB and holding 7 bytes",
       [&] {
         const QString path = bundle(QStringLiteral("lying-large"));
         putZipEntry(path, photoEntry(), "photo a");
         declareSize(path, photoEntry(), 300u * 1024 * 1024);
         return path;
       },
       QStringLiteral("corrupt: %1 is damaged: it is larger than 268435456 bytes").arg(photoEntry())},
      {"a photo entry declaring 100 MB and holding 7 bytes",
       [&] {
         const QString path = bundle(QStringLiteral("lying-small"));
         putZipEntry(path, photoEntry(), "photo a");
         declareSize(path, photoEntry(), 100u * 1024 * 1024);
         return path;
       },
       QStringLiteral("corrupt: %1 is damaged: ").arg(photoEntry())},
      {"created_at yesterday",
       [&] {
         return withJobJson(QStringLiteral("yesterday"),
                            [](Json& j) { j["core"]["jobs"][0]["created_at"] = "yesterday"; });
       },
       QStringLiteral("format: job.json core.jobs row: jobs: column \"created_at\" holds no ISO-8601 time: "
                      "\"yesterday\"")},
      {"hold_count abc",
       [&] { return withJobJson(QStringLiteral("abc"), [](Json& j) { j["core"]["jobs"][0]["hold_count"] = "abc"; }); },
       QStringLiteral("format: job.json core.jobs row: jobs: column \"hold_count\" must be an integer or null, "
                      "found text")},
      {"year_built as text",
       [&] {
         return withJobJson(QStringLiteral("year-built"),
                            [](Json& j) { j["core"]["vessel_details"][0]["year_built"] = "1999"; });
       },
       QStringLiteral("format: job.json core.vessel_details row: vessel_details.year_built must hold an integer")},
      {"hold_count 2^70",
       [&] {
         const QString path = bundle(QStringLiteral("huge"));
         QByteArray text = jsonBytes(zipJson(path, QStringLiteral("job.json")));
         text.replace("\"hold_count\": 5", "\"hold_count\": 1180591620717411303424");
         putZipEntry(path, QStringLiteral("job.json"), text);
         return path;
       },
       QStringLiteral("format: job.json holds a number out of range: the number 1180591620717411303424 is out of "
                      "range")},
      {"1e400 in the manifest",
       [&] {
         const QString path = bundle(QStringLiteral("e400"));
         QByteArray text = jsonBytes(zipJson(path, QStringLiteral("manifest.json")));
         text.replace("\"exported_by\": 7", "\"exported_by\": 1e400");
         putZipEntry(path, QStringLiteral("manifest.json"), text);
         return path;
       },
       QStringLiteral("format: manifest.json holds a number out of range: ")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.build();
    const ChildRun run = importInChild(path);
    EXPECT_FALSE(run.killed);
    EXPECT_TRUE(run.result.startsWith(c.expected)) << run.result.left(300).toStdString();
    EXPECT_GT(run.maxRssKb, 0);
    EXPECT_LT(run.maxRssKb, kPeakBoundKb);
    std::printf("[ peak     ] %-55s %6ld MB\n", c.name, run.maxRssKb / kMiB);
    QFile::remove(path);
    // Each case starts from a device without the job.
    deviceB.db().execute(QStringLiteral("DELETE FROM job_photos"));
    deviceB.db().execute(QStringLiteral("DELETE FROM vessel_details"));
    deviceB.db().execute(QStringLiteral("DELETE FROM fake_child"));
    deviceB.db().execute(QStringLiteral("DELETE FROM fake_parent"));
    deviceB.db().execute(QStringLiteral("DELETE FROM jobs"));
  }
}

TEST_F(BundleHostileTest, AReplaceByAJobOfAnotherModuleIsRefusedAndChangesNothing) {
  const QString path = bundle(QStringLiteral("cross-module"));
  const long long local =
      addJob(deviceB, QStringLiteral("Local"), QStringLiteral("draft_survey"), QStringLiteral("u-alpha"), 3);
  const QString photo = addPhoto(deviceB, local, QStringLiteral("general"), QStringLiteral("mine.jpg"), "mine");
  const auto snapshot = [&] {
    QStringList rows;
    for (const QString& sql : {QStringLiteral("SELECT * FROM jobs"), QStringLiteral("SELECT * FROM job_photos"),
                               QStringLiteral("SELECT * FROM vessel_details")}) {
      for (const DbRow& row : deviceB.db().query(sql)) {
        for (const auto& [column, value] : row.columns()) rows << column + QLatin1Char('=') + dbValueText(value);
      }
    }
    return rows + filesBelow(deviceB.documents);
  };
  const QStringList before = snapshot();

  int asked = 0;
  JobBundleImporter importer(on(deviceB));
  QString failure;
  try {
    awaitTask(importer.importFile(path, [&asked](ExistingJobSummary) {
      ++asked;
      return answerReplace();
    }));
  } catch (const BundleFormatError& e) {
    failure = e.detail();
  }
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(failure,
            QStringLiteral("the file holds a fake_cargo job, but the job on this device is a draft_survey job"));
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(QFile::exists(deviceB.path(photo)));
}

}  // namespace

namespace {

TEST_F(BundleHostileTest, JsonEntriesAreReadChunkByChunkWithoutChangingTheirText) {
  // Every split of a two-, three- and four-byte character across the reader's
  // 64 KB chunks, inside a value that must come back unchanged.
  const QString path = bundle(QStringLiteral("split"));
  const QByteArray original = jsonBytes(zipJson(path, QStringLiteral("job.json")));
  const QByteArray marker = "\"name\": \"Alpha\"";
  for (const QString& letters : {QStringLiteral("é"), QStringLiteral("€"), QStringLiteral("𝄞")}) {
    const QByteArray encoded = letters.toUtf8();
    for (int shift = 0; shift < encoded.size(); ++shift) {
      SCOPED_TRACE(letters.toStdString() + " shifted " + std::to_string(shift));
      QByteArray text = original;
      const qsizetype at = text.indexOf(marker) + 9;  // just after the opening quote of the value
      const QByteArray padding(64 * 1024 - at - shift, ' ');
      const QString name = QString::fromUtf8(padding) + letters + QStringLiteral("  two  blanks");
      text.insert(at, padding + encoded + "  two  blanks");
      putZipEntry(path, QStringLiteral("job.json"), text);
      std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
      const BundleJobJson json = awaitTask(reader->readJobJson());
      const std::optional<QString> read =
          findBundleTable(json.core, QStringLiteral("jobs"))->front().asText(QStringLiteral("name"));
      EXPECT_TRUE(read == name + QStringLiteral("Alpha")) << read.value_or(QString()).right(40).toStdString();
    }
  }

  // A bare token the parser would have to buffer whole is refused.
  QByteArray text = original;
  text.replace("\"hold_count\": 5", "\"hold_count\": " + QByteArray(2'000, '5'));
  putZipEntry(path, QStringLiteral("job.json"), text);
  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  try {
    awaitTask(reader->readJobJson());
    ADD_FAILURE() << "the long token was read";
  } catch (const BundleCorruptError& e) {
    EXPECT_EQ(e.detail(), QStringLiteral("job.json is not JSON: a value longer than 1024 characters"));
  }
}

}  // namespace
