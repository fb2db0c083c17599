// Importing bundles between two devices: creating, asking once about a job
// already here, skipping, replacing with exactly the bundle's photos, jobs of
// modules without codec, rollback of a failing job, and bundles made to
// attack: hostile photo paths, forged column names, rows that contradict
// their manifest, damaged photos and links in the photo folder.

#include "bundle_fixture.h"

#include "core/export/bundle/bundle_errors.h"
#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tw;
using namespace tw::test;

namespace {

QCoro::Task<ExistingJobDecision> answer(ExistingJobDecision decision) { co_return decision; }

// How many of this process's open files are the given file.
int descriptorsOpenOn(const QString& path) {
  int count = 0;
  const QString target = QFileInfo(path).canonicalFilePath();
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
    if (fd.symLinkTarget() == target) ++count;
  }
  return count;
}

class BundleImporterTest : public BundleTest {
 protected:
  BundleImporterTest() {
    // Ids on the importing device differ from the exporting one's.
    for (int i = 0; i < 3; ++i) addJob(deviceB, QStringLiteral("B%1").arg(i));
    job = addJob(deviceA, QStringLiteral("Alpha"), QStringLiteral("fake_cargo"), QStringLiteral("u-alpha"), 7);
    addVesselDetails(deviceA, job, QStringLiteral("vd-alpha"));
    photoA = addPhoto(deviceA, job, QStringLiteral("general"), QStringLiteral("a.jpg"), "photo a");
    photoB = addPhoto(deviceA, job, QStringLiteral("hold_2"), QStringLiteral("b.jpg"), "photo b");
    addParent(deviceA, job, QStringLiteral("p1"));
    addParent(deviceA, job, QStringLiteral("p2"));
  }

  QString bundle(const QString& name = QStringLiteral("job.twjob")) {
    const QString path = env.scratchDir() + QStringLiteral("/bundles/") + name;
    awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, path));
    return path;
  }

  // Imports answering every question with decision; counts the questions.
  ImportResult import(const QString& path, ExistingJobDecision decision = ExistingJobDecision::skip) {
    JobBundleImporter importer(on(deviceB));
    return awaitTask(importer.importFile(
        path,
        [this, decision](ExistingJobSummary summary) {
          questions.push_back(summary);
          return answer(decision);
        },
        [this](int done, int total) { progress.emplace_back(done, total); }));
  }

  std::optional<DbRow> localJob(const QString& uuid) {
    return deviceB.db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE job_uuid = ?"), {uuid});
  }
  QStringList photoFilesOf(long long localId) {
    QStringList files;
    for (const QString& f : filesBelow(deviceB.path(QStringLiteral("photos/%1").arg(localId)))) {
      files << QStringLiteral("photos/%1/").arg(localId) + f;
    }
    return files;
  }
  QStringList photoRowsOf(long long localId) {
    QStringList paths;
    for (const DbRow& row : deviceB.db().query(
             QStringLiteral("SELECT filepath FROM job_photos WHERE job_id = ? ORDER BY filepath"), {localId})) {
      paths << *row.asText(QStringLiteral("filepath"));
    }
    return paths;
  }
  QByteArray fileBytes(const QString& relative) {
    QFile f(deviceB.path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // The error an import raises, as "<type>: <text>".
  QString importFailure(const QString& path, ExistingJobDecision decision = ExistingJobDecision::skip) {
    try {
      import(path, decision);
    } catch (const BundleFormatError& e) {
      return QStringLiteral("format: ") + e.detail();
    } catch (const BundleCorruptError& e) {
      return QStringLiteral("corrupt: ") + e.detail();
    } catch (const std::exception& e) {
      return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral("no failure");
  }
  // Changes one job's job.json inside a bundle.
  void editJobJson(const QString& path, const QString& prefix, const std::function<void(Json&)>& edit) {
    Json json = zipJson(path, prefix + QStringLiteral("job.json"));
    edit(json);
    putZipEntry(path, prefix + QStringLiteral("job.json"), jsonBytes(json));
  }

  long long job = 0;
  QString photoA;
  QString photoB;
  std::vector<ExistingJobSummary> questions;
  std::vector<std::pair<int, int>> progress;
};

TEST_F(BundleImporterTest, NewJobIsCreatedWithRenumberedRowsAndPhotos) {
  const QString path = bundle();
  signedInUser = 42;
  const ImportResult result = import(path);

  ASSERT_EQ(result.jobs.size(), 1u);
  EXPECT_EQ(result.created, 1);
  EXPECT_EQ(result.jobs[0].name, QStringLiteral("Alpha"));
  EXPECT_EQ(result.jobs[0].outcome, ImportOutcome::created);
  EXPECT_EQ(result.photosMissing, 0);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 1}}));

  const std::optional<DbRow> row = localJob(QStringLiteral("u-alpha"));
  ASSERT_TRUE(row);
  const long long id = *row->asInt(QStringLiteral("id"));
  EXPECT_EQ(result.jobs[0].localId, id);
  EXPECT_NE(id, job);
  EXPECT_EQ(row->asText(QStringLiteral("name")), QStringLiteral("Alpha"));
  EXPECT_EQ(row->asInt(QStringLiteral("hold_count")), 5);
  EXPECT_EQ(row->asInt(QStringLiteral("owner_user_id")), 42);
  EXPECT_EQ(row->asInt(QStringLiteral("cloud_version")), 0);
  EXPECT_TRUE(isNull(row->value(QStringLiteral("cloud_hash"))));
  EXPECT_EQ(row->asText(QStringLiteral("created_at")), QStringLiteral("2025-01-31T10:00:00.000Z"));

  const std::optional<DbRow> vessel =
      deviceB.db().queryFirst(QStringLiteral("SELECT * FROM vessel_details WHERE job_id = ?"), {id});
  ASSERT_TRUE(vessel);
  EXPECT_EQ(vessel->asText(QStringLiteral("server_id")), QStringLiteral("vd-alpha"));
  EXPECT_EQ(vessel->value(QStringLiteral("gross_tonnage")), DbValue(2.0));

  const QString newA = QStringLiteral("photos/%1/job/general/a.jpg").arg(id);
  const QString newB = QStringLiteral("photos/%1/job/hold_2/b.jpg").arg(id);
  EXPECT_EQ(photoRowsOf(id), QStringList({newA, newB}));
  EXPECT_EQ(photoFilesOf(id), QStringList({newA, newB}));
  EXPECT_EQ(fileBytes(newA), "photo a");
  EXPECT_EQ(filesBelow(deviceB.path(QStringLiteral("photos"))).filter(QStringLiteral(".import_")), QStringList());

  EXPECT_EQ(countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM fake_parent WHERE job_id = ?"), {id}), 2);
  EXPECT_EQ(countRows(deviceB,
                      QStringLiteral("SELECT COUNT(*) FROM fake_child c JOIN fake_parent p ON "
                                     "p.id = c.parent_id WHERE p.job_id = ? AND c.note LIKE p.label || ' child %'"),
                      {id}),
            4)
      << "children point at their renumbered parents";
}

TEST_F(BundleImporterTest, WithoutAnAccountImportedJobsHaveNoOwner) {
  const QString path = bundle();
  signedInUser = std::nullopt;
  import(path);
  EXPECT_TRUE(isNull(localJob(QStringLiteral("u-alpha"))->value(QStringLiteral("owner_user_id"))));
  import(path, ExistingJobDecision::replace);
  EXPECT_TRUE(isNull(localJob(QStringLiteral("u-alpha"))->value(QStringLiteral("owner_user_id"))));
}

TEST_F(BundleImporterTest, ImportAgainAsksOnceThenSkipsOrReplaces) {
  const QString path = bundle();
  import(path);
  const long long id = *localJob(QStringLiteral("u-alpha"))->asInt(QStringLiteral("id"));
  const QString keptA = QStringLiteral("photos/%1/job/general/a.jpg").arg(id);
  const QString keptB = QStringLiteral("photos/%1/job/hold_2/b.jpg").arg(id);

  // Local changes: a new name, a photo of its own, one parent fewer.
  deviceB.db().execute(QStringLiteral("UPDATE jobs SET name = 'Renamed here' WHERE id = ?"), {id});
  const QString ownPhoto = addPhoto(deviceB, id, QStringLiteral("general"), QStringLiteral("local.jpg"), "local");
  deviceB.db().execute(QStringLiteral("DELETE FROM fake_parent WHERE job_id = ? AND label = 'p2'"), {id});

  const ImportResult skipped = import(path, ExistingJobDecision::skip);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].localId, id);
  EXPECT_EQ(questions[0].localName, QStringLiteral("Renamed here"));
  EXPECT_EQ(questions[0].date, QStringLiteral("2025-01-31"));
  EXPECT_EQ(skipped.skipped, 1);
  EXPECT_EQ(skipped.jobs[0].outcome, ImportOutcome::skipped);
  EXPECT_EQ(skipped.jobs[0].localId, id);
  EXPECT_EQ(localJob(QStringLiteral("u-alpha"))->asText(QStringLiteral("name")), QStringLiteral("Renamed here"));
  EXPECT_EQ(photoFilesOf(id), QStringList({keptA, ownPhoto, keptB}));

  questions.clear();
  const ImportResult replaced = import(path, ExistingJobDecision::replace);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(replaced.replaced, 1);
  EXPECT_EQ(replaced.jobs[0].outcome, ImportOutcome::replaced);
  EXPECT_EQ(replaced.jobs[0].localId, id);
  EXPECT_EQ(countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM jobs WHERE job_uuid = 'u-alpha'")), 1);
  const std::optional<DbRow> row = localJob(QStringLiteral("u-alpha"));
  EXPECT_EQ(row->asInt(QStringLiteral("id")), id) << "the local id is kept";
  EXPECT_EQ(row->asText(QStringLiteral("name")), QStringLiteral("Alpha"));
  EXPECT_EQ(photoRowsOf(id), QStringList({keptA, keptB}));
  EXPECT_EQ(photoFilesOf(id), QStringList({keptA, keptB})) << "exactly the bundle's photos";
  EXPECT_EQ(countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM fake_parent WHERE job_id = ?"), {id}), 2);
  EXPECT_EQ(countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM vessel_details WHERE job_id = ?"), {id}), 1);
  EXPECT_EQ(filesBelow(deviceB.path(QStringLiteral("photos"))).filter(QStringLiteral(".import_")), QStringList());
}

TEST_F(BundleImporterTest, BackupWithAModuleNotOnThisDevice) {
  addJob(deviceA, QStringLiteral("Coil job"), QStringLiteral("coil"), QStringLiteral("u-coil"));
  addJob(deviceA, QStringLiteral("Gamma"), QStringLiteral("fake_cargo"), QStringLiteral("u-gamma"));
  addJob(deviceB, QStringLiteral("Coil here"), QStringLiteral("coil"), QStringLiteral("u-coil"));
  // The exporting device has a coil codec; this one does not.
  JobBundleCollaborators exporting = on(deviceA);
  exporting.codecFor = [this](const QString& cargo) -> std::shared_ptr<const JobBundleCodec> {
    if (cargo == QLatin1String("coil")) return std::make_shared<FakeCargoCodec>(QStringLiteral("coil"));
    return registry.codecFor(cargo);
  };
  const QString path = env.scratchDir() + QStringLiteral("/all.twbackup");
  awaitTask(JobBundleWriter(exporting).exportAll({}, path));

  const ImportResult result = import(path);
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_TRUE(questions.empty()) << "no question about a job that cannot be imported";
  EXPECT_EQ(result.created, 2);
  EXPECT_EQ(result.unavailable, (QMap<QString, int>{{QStringLiteral("coil"), 1}}));
  EXPECT_EQ(result.unavailableTotal(), 1);
  ASSERT_EQ(result.jobs.size(), 3u);
  EXPECT_EQ(result.jobs[1].name, QStringLiteral("Coil job"));
  EXPECT_EQ(result.jobs[1].outcome, ImportOutcome::unavailable);
  EXPECT_EQ(result.jobs[1].localId, std::nullopt);
  EXPECT_EQ(result.jobs[2].outcome, ImportOutcome::created);
}

TEST_F(BundleImporterTest, PhotosLeftOutAtExportAreCountedAsMissing) {
  QFile::remove(deviceA.path(photoB));
  const ImportResult result = import(bundle());
  EXPECT_EQ(result.photosMissing, 1);
  const long long id = *result.jobs[0].localId;
  EXPECT_EQ(photoRowsOf(id).size(), 2);
  EXPECT_EQ(photoFilesOf(id), QStringList({QStringLiteral("photos/%1/job/general/a.jpg").arg(id)}));
}

TEST_F(BundleImporterTest, FailureInTheSecondJobKeepsTheFirst) {
  const long long second =
      addJob(deviceA, QStringLiteral("Beta"), QStringLiteral("fake_cargo"), QStringLiteral("u-beta"));
  addPhoto(deviceA, second, QStringLiteral("general"), QStringLiteral("beta.jpg"), "beta");
  addParent(deviceA, second, QStringLiteral("q"));
  const QString path = env.scratchDir() + QStringLiteral("/two.twbackup");
  awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, path));
  editJobJson(path, QStringLiteral("jobs/u-beta/"),
              [](Json& json) { json["module"]["fake_child"][1]["parent_id"] = 999; });

  EXPECT_EQ(importFailure(path), QStringLiteral("other: IdMap: no mapping for fake_parent id 999"));
  const std::optional<DbRow> first = localJob(QStringLiteral("u-alpha"));
  ASSERT_TRUE(first) << "the first job stays imported";
  const long long firstId = *first->asInt(QStringLiteral("id"));
  EXPECT_EQ(photoFilesOf(firstId).size(), 2);
  EXPECT_FALSE(localJob(QStringLiteral("u-beta")));
  EXPECT_EQ(countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM fake_parent")), 2) << "only the first job's rows";
  EXPECT_EQ(filesBelow(deviceB.path(QStringLiteral("photos"))),
            QStringList({QStringLiteral("%1/job/general/a.jpg").arg(firstId),
                         QStringLiteral("%1/job/hold_2/b.jpg").arg(firstId)}));
  EXPECT_EQ(descriptorsOpenOn(path), 0) << "the bundle file was closed";

  // The same failure while replacing leaves the local job as it was.
  awaitTask(JobBundleWriter(on(deviceA)).exportAll({}, path));
  import(path);
  const long long betaId = *localJob(QStringLiteral("u-beta"))->asInt(QStringLiteral("id"));
  deviceB.db().execute(QStringLiteral("UPDATE jobs SET name = 'Beta here' WHERE id = ?"), {betaId});
  const QStringList betaPhotos = photoFilesOf(betaId);
  editJobJson(path, QStringLiteral("jobs/u-beta/"),
              [](Json& json) { json["module"]["fake_child"][1]["parent_id"] = 999; });
  EXPECT_EQ(importFailure(path, ExistingJobDecision::replace),
            QStringLiteral("other: IdMap: no mapping for fake_parent id 999"));
  EXPECT_EQ(localJob(QStringLiteral("u-beta"))->asText(QStringLiteral("name")), QStringLiteral("Beta here"));
  EXPECT_EQ(photoFilesOf(betaId), betaPhotos);
  EXPECT_EQ(countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM fake_parent WHERE job_id = ?"), {betaId}), 1);
  EXPECT_EQ(filesBelow(deviceB.path(QStringLiteral("photos"))).filter(QStringLiteral(".import_")), QStringList());
}

// A photo path of the wrong shape must not create a job, stage a file or
// write anything anywhere, whether the job is new or replaced.
TEST_F(BundleImporterTest, HostilePhotoPathsCreateAndWriteNothing) {
  const QString outside = env.scratchDir() + QStringLiteral("/outside");
  const QString foreignJob = QStringLiteral("photos/%1/job/general/evil.jpg").arg(job + 100);
  const std::vector<std::pair<QString, QString>> cases = {
      {outside + QStringLiteral("/evil.jpg"), QStringLiteral(" is not photos/<job>/job/...")},
      {QStringLiteral("photos/%1/job/../../../outside/evil.jpg").arg(job),
       QStringLiteral(" is not photos/<job>/job/...")},
      {QStringLiteral("photos/%1/job/general/../../../../../scratch/outside/evil.jpg").arg(job),
       QStringLiteral(" is not photos/<job>/job/...")},
      {QStringLiteral("photos/%1/job/./evil.jpg").arg(job), QStringLiteral(" is not photos/<job>/job/...")},
      {QStringLiteral("photos/x1/job/general/evil.jpg"), QStringLiteral(" has a non-integer job segment")},
      {foreignJob, QStringLiteral(" belongs to a job the bundle does not contain")},
  };
  for (const ExistingJobDecision mode : {ExistingJobDecision::skip, ExistingJobDecision::replace}) {
    const bool replacing = mode == ExistingJobDecision::replace;
    if (replacing) import(bundle(QStringLiteral("plain.twjob")));  // the job is here now
    const long long jobsBefore = countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM jobs"));
    const QStringList documentsBefore = filesBelow(deviceB.documents);
    for (const auto& [evil, refusal] : cases) {
      SCOPED_TRACE((replacing ? "replace " : "create ") + evil.toStdString());
      const QString path = bundle(QStringLiteral("evil.twjob"));
      editJobJson(path, QString(), [&](Json& json) { json["core"]["job_photos"][1]["filepath"] = evil.toStdString(); });
      putZipEntry(path, evil, "evil bytes");
      putZipEntry(path, evil.mid(evil.startsWith(QLatin1Char('/')) ? 1 : 0), "evil bytes");

      EXPECT_EQ(importFailure(path, mode),
                QStringLiteral("format: core photo path \"") + evil + QLatin1Char('"') + refusal);
      EXPECT_EQ(countRows(deviceB, QStringLiteral("SELECT COUNT(*) FROM jobs")), jobsBefore);
      EXPECT_EQ(filesBelow(deviceB.documents), documentsBefore) << "nothing staged, extracted or removed";
      EXPECT_FALSE(QFileInfo::exists(outside)) << "nothing written outside the photos folder";
    }
  }
}

TEST_F(BundleImporterTest, ForgedColumnNamesAreDroppedAndLogged) {
  const QString path = bundle();
  const std::string forged = "notes\"); DROP TABLE jobs;--";
  editJobJson(path, QString(), [&](Json& json) {
    json["core"]["jobs"][0][forged] = "x";
    json["core"]["jobs"][0].erase("hold_count");  // a local column the bundle lacks keeps its default
    json["module"]["fake_parent"][0][forged] = 1;
    json["module"]["fake_parent"][0]["line\nbreak"] = 1;
  });

  LogCapture log;
  const ImportResult result = import(path);
  EXPECT_EQ(result.created, 1);
  EXPECT_TRUE(deviceB.db().tableExists(QStringLiteral("jobs")));
  EXPECT_EQ(localJob(QStringLiteral("u-alpha"))->asInt(QStringLiteral("hold_count")), 1);
  EXPECT_EQ(log.count(QStringLiteral("[JobBundle] jobs: dropping unknown columns [notes\"); DROP TABLE jobs;--]")), 1);
  EXPECT_EQ(log.count(QStringLiteral("[JobBundle] fake_parent: dropping unknown columns [notes\"); DROP TABLE "
                                     "jobs;--, line\\u000abreak]")),
            1);
  EXPECT_EQ(log.count(QStringLiteral("dropping unknown columns")), 2) << "one line per table and row that carries them";
}

TEST_F(BundleImporterTest, RowsMustBeTheJobTheirManifestNames) {
  struct Forgery {
    const char* column;
    Json value;
    QString detail;
  };
  const std::vector<Forgery> forgeries = {
      {"job_uuid", "u-somebody-else", "job.json core.jobs row has another job_uuid than its manifest"},
      {"job_uuid", nullptr, "job.json core.jobs row has another job_uuid than its manifest"},
      {"cargo_type", "coil", "job.json core.jobs row has another cargo_type than its manifest"},
  };
  addJob(deviceB, QStringLiteral("Someone"), QStringLiteral("fake_cargo"), QStringLiteral("u-somebody-else"));
  for (const Forgery& f : forgeries) {
    SCOPED_TRACE(f.column);
    const QString path = bundle();
    editJobJson(path, QString(), [&](Json& json) { json["core"]["jobs"][0][f.column] = f.value; });
    EXPECT_EQ(importFailure(path, ExistingJobDecision::replace), QStringLiteral("format: ") + f.detail);
    EXPECT_FALSE(localJob(QStringLiteral("u-alpha")));
    EXPECT_EQ(localJob(QStringLiteral("u-somebody-else"))->asText(QStringLiteral("name")), QStringLiteral("Someone"));
  }
}

TEST_F(BundleImporterTest, DamagedPhotoFailsTheJobAsCorrupt) {
  QFile photo(deviceA.path(photoB));
  ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
  photo.write("0123456789-a-long-enough-photo-body-0123456789");
  photo.close();
  const QString path = bundle();
  damageFile(path, "a-long-enough-photo-body");

  const QStringList before = filesBelow(deviceB.documents);
  EXPECT_TRUE(importFailure(path).startsWith(QStringLiteral("corrupt: ") + photoB + QStringLiteral(" is damaged: ")));
  EXPECT_FALSE(localJob(QStringLiteral("u-alpha")));
  EXPECT_EQ(filesBelow(deviceB.documents), before);

  // Replacing: the local job keeps its rows and photos.
  import(bundle(QStringLiteral("good.twjob")));
  const long long id = *localJob(QStringLiteral("u-alpha"))->asInt(QStringLiteral("id"));
  deviceB.db().execute(QStringLiteral("UPDATE jobs SET name = 'Mine' WHERE id = ?"), {id});
  const QStringList photos = photoFilesOf(id);
  EXPECT_TRUE(importFailure(path, ExistingJobDecision::replace).startsWith(QStringLiteral("corrupt: ")));
  EXPECT_EQ(localJob(QStringLiteral("u-alpha"))->asText(QStringLiteral("name")), QStringLiteral("Mine"));
  EXPECT_EQ(photoFilesOf(id), photos);
}

TEST_F(BundleImporterTest, VesselServerIdTakenElsewhereRollsTheJobBack) {
  const long long other = addJob(deviceB, QStringLiteral("Other"));
  addVesselDetails(deviceB, other, QStringLiteral("vd-alpha"));
  const QString failure = importFailure(bundle());
  EXPECT_TRUE(failure.contains(QStringLiteral("UNIQUE"))) << failure.toStdString();
  EXPECT_FALSE(localJob(QStringLiteral("u-alpha")));
  EXPECT_EQ(filesBelow(deviceB.path(QStringLiteral("photos"))), QStringList());
}

TEST_F(BundleImporterTest, LinksInThePhotoFolderAreNotFollowed) {
  const QString outside = env.scratchDir() + QStringLiteral("/outside");
  QDir().mkpath(outside);
  QDir().mkpath(deviceB.path(QStringLiteral("photos")));
  // The id the new job will get is a link to a folder elsewhere.
  const long long nextId =
      countRows(deviceB, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'jobs'")) + 1;
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(deviceB.path(QStringLiteral("photos/%1").arg(nextId))).constData()),
            0);
  const QString failure = importFailure(bundle());
  EXPECT_TRUE(failure.contains(QStringLiteral("is not a plain folder"))) << failure.toStdString();
  EXPECT_FALSE(localJob(QStringLiteral("u-alpha")));
  EXPECT_EQ(filesBelow(outside), QStringList());
}

TEST_F(BundleImporterTest, AStagingFolderNeedsAUuidThatNamesOneFolder) {
  for (const char* uuid : {"u/../../x", "u\\x"}) {
    SCOPED_TRACE(uuid);
    deviceA.db().execute(QStringLiteral("UPDATE jobs SET job_uuid = ? WHERE id = ?"), {QString::fromLatin1(uuid), job});
    const QString failure = importFailure(bundle());
    EXPECT_EQ(failure, QStringLiteral("format: job_uuid \"") + QLatin1String(uuid) +
                           QStringLiteral("\" cannot name a staging folder"));
  }
  EXPECT_EQ(filesBelow(deviceB.documents), QStringList());
}

}  // namespace
