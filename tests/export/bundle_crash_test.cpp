// Imports and exports ended abruptly at each of their steps in a child
// process (SIGKILL at a named step), then the next start: the database is
// intact, a job is wholly there or wholly absent (a replaced job old or new,
// never mixed), nothing staged or temporary is left, the next new job's folder
// holds only its own photos, and a folder of an id without a job is moved
// aside, never deleted.

#include "bundle_child.h"
#include "bundle_fixture.h"

#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

QCoro::Task<ExistingJobDecision> replaceAnswer(ExistingJobSummary) { co_return ExistingJobDecision::replace; }

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("cannot write");
}

class BundleCrashTest : public BundleTest {
 protected:
  BundleCrashTest() {
    alpha = addJob(deviceA, QStringLiteral("Alpha"), QStringLiteral("fake_cargo"), QStringLiteral("u-alpha"), 7);
    addVesselDetails(deviceA, alpha, QStringLiteral("vd-alpha"));
    addPhoto(deviceA, alpha, QStringLiteral("general"), QStringLiteral("a.jpg"), "photo a");
    addPhoto(deviceA, alpha, QStringLiteral("hold_2"), QStringLiteral("b.jpg"), "photo b");
    addParent(deviceA, alpha, QStringLiteral("p1"));
    beta = addJob(deviceA, QStringLiteral("Beta"), QStringLiteral("fake_cargo"), QStringLiteral("u-beta"), 7);
    addPhoto(deviceA, beta, QStringLiteral("general"), QStringLiteral("c.jpg"), "photo c");
  }

  QString exportJob(long long job, const QString& name) {
    const QString path = env.scratchDir() + QStringLiteral("/bundles/") + name;
    awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, path));
    return path;
  }

  // A device of its own for one crash: its database file and documents.
  struct Site {
    QString db;
    QString documents;
    QString photos() const { return documents + QStringLiteral("/photos"); }
  };
  Site site(const QString& name) {
    const QString root = env.scratchDir() + QStringLiteral("/sites/") + name;
    QDir().mkpath(root);
    return Site{root + QStringLiteral("/t.db"), root + QStringLiteral("/documents")};
  }

  ImportResult importOn(Device& device, const QString& path) {
    JobBundleImporter importer(on(device));
    return awaitTask(importer.importFile(path, replaceAnswer));
  }

  // The next start of the program on the site: its database opened and the
  // start-up recovery run.
  std::unique_ptr<Device> nextStart(const Site& s) {
    auto device = std::make_unique<Device>(s.db, s.documents);
    JobBundleImporter::recoverAtStart(device->db(), s.documents);
    return device;
  }

  static std::optional<DbRow> jobRow(Device& device, const QString& uuid) {
    return device.db().queryFirst(QStringLiteral("SELECT * FROM jobs WHERE job_uuid = ?"), {uuid});
  }

  // The job's photo rows and the files in its folder, each as a path below
  // the documents folder with the file's content.
  static QStringList rowsOf(Device& device, long long id) {
    QStringList rows;
    for (const DbRow& row : device.db().query(
             QStringLiteral("SELECT filepath FROM job_photos WHERE job_id = ? ORDER BY filepath"), {id})) {
      const QString path = row.asText(QStringLiteral("filepath")).value_or(QString());
      rows << path + QLatin1Char('=') + QString::fromUtf8(contentOf(device.path(path)));
    }
    return rows;
  }
  static QStringList filesOf(Device& device, long long id) {
    QStringList files;
    const QString folder = QStringLiteral("photos/%1/").arg(id);
    for (const QString& f : filesBelow(device.path(folder))) {
      files << folder + f + QLatin1Char('=') + QString::fromUtf8(contentOf(device.path(folder + f)));
    }
    return files;
  }

  static void expectIntactAndClean(Device& device, const Site& s) {
    const std::optional<DbRow> check = device.db().queryFirst(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check);
    EXPECT_EQ(dbValueOf(*check), QStringLiteral("ok"));
    const QStringList leftovers = QDir(s.photos())
                                      .entryList({QStringLiteral(".import_*"), QStringLiteral(".replaced_*")},
                                                 QDir::AllEntries | QDir::Hidden | QDir::System);
    EXPECT_EQ(leftovers, QStringList());
  }

  static QString dbValueOf(const DbRow& row) {
    const DbValue v = row.columns().front().second;
    return std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString();
  }

  long long alpha = 0;
  long long beta = 0;
};

const QStringList kImportSteps = {QStringLiteral("import.staged"), QStringLiteral("import.rows"),
                                  QStringLiteral("import.committed"), QStringLiteral("import.aside"),
                                  QStringLiteral("import.moved")};

// Steps after which the rows are committed.
bool committedAt(const QString& step) {
  return step == QLatin1String("import.committed") || step == QLatin1String("import.aside") ||
         step == QLatin1String("import.moved");
}

TEST_F(BundleCrashTest, ANewJobKilledAtEachStepIsWhollyThereOrAbsent) {
  const QString alphaBundle = exportJob(alpha, QStringLiteral("alpha.twjob"));
  const QString betaBundle = exportJob(beta, QStringLiteral("beta.twjob"));
  for (const QString& step : kImportSteps) {
    SCOPED_TRACE(step.toStdString());
    const Site s = site(QStringLiteral("create-") + step);
    long long nextId = 0;
    {
      Device device(s.db, s.documents);
      for (int i = 0; i < 2; ++i) addJob(device, QStringLiteral("Filler %1").arg(i));
      nextId = countRows(device, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'jobs'")) + 1;
    }
    // Photos of a job this database no longer knows (an older copy put back).
    const QString orphan = QStringLiteral("photos/%1/job/general/orphan.jpg").arg(nextId);
    writeFile(s.documents + QLatin1Char('/') + orphan, "orphan");

    const ChildRun run = runBundleChild(s.db, s.documents, {QStringLiteral("import"), alphaBundle}, step);
    EXPECT_TRUE(run.killed) << run.result.toStdString();

    std::unique_ptr<Device> device = nextStart(s);
    expectIntactAndClean(*device, s);
    const std::optional<DbRow> job = jobRow(*device, QStringLiteral("u-alpha"));
    EXPECT_EQ(job.has_value(), committedAt(step));
    if (job) {
      const long long id = job->asInt(QStringLiteral("id")).value();
      EXPECT_EQ(rowsOf(*device, id), filesOf(*device, id));
      EXPECT_EQ(filesOf(*device, id).size(), 2);
      EXPECT_EQ(countRows(*device, QStringLiteral("SELECT COUNT(*) FROM fake_child")), 2);
    } else {
      EXPECT_EQ(countRows(*device, QStringLiteral("SELECT COUNT(*) FROM job_photos")), 0);
      EXPECT_EQ(countRows(*device, QStringLiteral("SELECT COUNT(*) FROM fake_parent")), 0);
    }

    // The next new jobs hold only their own photos; the orphan is kept.
    const ImportResult next = importOn(*device, job ? betaBundle : alphaBundle);
    ASSERT_EQ(next.jobs.size(), 1u);
    const long long newId = next.jobs.front().localId.value();
    EXPECT_EQ(rowsOf(*device, newId), filesOf(*device, newId));
    EXPECT_EQ(filesOf(*device, newId).size(), job ? 1 : 2);
    QStringList orphans;
    for (const QString& f : filesBelow(s.photos())) {
      if (f.endsWith(QLatin1String("orphan.jpg"))) orphans << f;
    }
    ASSERT_EQ(orphans.size(), 1) << orphans.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(orphans.front().startsWith(QStringLiteral(".orphaned/%1/").arg(nextId)))
        << orphans.front().toStdString();
    EXPECT_EQ(contentOf(s.photos() + QLatin1Char('/') + orphans.front()), QByteArray("orphan"));
  }
}

TEST_F(BundleCrashTest, AReplaceKilledAtEachStepLeavesTheOldOrTheNewVersionWhole) {
  const QString v1 = exportJob(alpha, QStringLiteral("alpha-v1.twjob"));
  // The second version: renamed, b.jpg gone, d.jpg added.
  deviceA.db().execute(QStringLiteral("UPDATE jobs SET name = 'Alpha v2', updated_at = '2025-02-01T09:00:00.000Z' "
                                      "WHERE id = ?"),
                       {alpha});
  deviceA.db().execute(QStringLiteral("DELETE FROM job_photos WHERE filepath LIKE '%b.jpg'"));
  addPhoto(deviceA, alpha, QStringLiteral("general"), QStringLiteral("d.jpg"), "photo d");
  const QString v2 = exportJob(alpha, QStringLiteral("alpha-v2.twjob"));

  for (const QString& step : kImportSteps) {
    SCOPED_TRACE(step.toStdString());
    const Site s = site(QStringLiteral("replace-") + step);
    long long local = 0;
    QStringList oldFiles;
    {
      Device device(s.db, s.documents);
      local = importOn(device, v1).jobs.front().localId.value();
      oldFiles = filesOf(device, local);
    }
    const ChildRun run = runBundleChild(s.db, s.documents, {QStringLiteral("import"), v2}, step);
    EXPECT_TRUE(run.killed) << run.result.toStdString();

    std::unique_ptr<Device> device = nextStart(s);
    expectIntactAndClean(*device, s);
    const std::optional<DbRow> job = jobRow(*device, QStringLiteral("u-alpha"));
    ASSERT_TRUE(job);
    const bool newVersion = committedAt(step);
    EXPECT_EQ(job->asText(QStringLiteral("name")), newVersion ? QStringLiteral("Alpha v2") : QStringLiteral("Alpha"));
    EXPECT_EQ(rowsOf(*device, local), filesOf(*device, local));
    const QStringList files = filesOf(*device, local);
    if (newVersion) {
      EXPECT_EQ(files, QStringList({QStringLiteral("photos/%1/job/general/a.jpg=photo a").arg(local),
                                    QStringLiteral("photos/%1/job/general/d.jpg=photo d").arg(local)}));
    } else {
      EXPECT_EQ(files, oldFiles);
    }
  }
}

TEST_F(BundleCrashTest, TheNextImportOfAJobFinishesItsCommittedPhotosBeforeStartingAgain) {
  const QString v1 = exportJob(alpha, QStringLiteral("alpha-v1.twjob"));
  deviceA.db().execute(QStringLiteral("UPDATE jobs SET updated_at = '2025-02-01T09:00:00.000Z' WHERE id = ?"), {alpha});
  addPhoto(deviceA, alpha, QStringLiteral("general"), QStringLiteral("d.jpg"), "photo d");
  const QString v2 = exportJob(alpha, QStringLiteral("alpha-v2.twjob"));
  const Site s = site(QStringLiteral("settle"));
  long long local = 0;
  {
    Device device(s.db, s.documents);
    local = importOn(device, v1).jobs.front().localId.value();
  }
  // Rows of v2 committed, its photos still staged; then, without a restart,
  // v1 is imported over it again.
  const ChildRun run =
      runBundleChild(s.db, s.documents, {QStringLiteral("import"), v2}, QStringLiteral("import.committed"));
  EXPECT_TRUE(run.killed) << run.result.toStdString();
  Device device(s.db, s.documents);
  EXPECT_EQ(filesOf(device, local).size(), 2);
  LogCapture log;
  importOn(device, v1);
  EXPECT_EQ(log.count(QStringLiteral("staged photos of job %1 put in place").arg(local)), 1);
  expectIntactAndClean(device, s);
  EXPECT_EQ(rowsOf(device, local), filesOf(device, local));
  EXPECT_EQ(filesOf(device, local).size(), 2);
}

TEST_F(BundleCrashTest, AnExportKilledWhileWritingLeavesNoFileAndItsTemporaryIsSwept) {
  // Where the export flow writes it before the save dialog.
  const QString output = JobBundleWriter::outputFolders().front() + QStringLiteral("/alpha.twjob");
  QDir().mkpath(QFileInfo(output).absolutePath());
  const ChildRun run =
      runBundleChild(env.scratchDir() + QStringLiteral("/a.db"), deviceA.documents,
                     {QStringLiteral("export"), QString::number(alpha), output}, QStringLiteral("export.writing"));
  EXPECT_TRUE(run.killed) << run.result.toStdString() << " exit " << run.exitCode;
  EXPECT_FALSE(QFile::exists(output));
  const QStringList before = QDir(QFileInfo(output).absolutePath()).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(before.size(), 1);  // the archive's temporary file, hidden beside it
  EXPECT_TRUE(before.front().startsWith(QStringLiteral(".alpha.twjob.tw-"))) << before.front().toStdString();

  // The next start, begun after the crash.
  LogCapture log;
  JobBundleImporter::recoverAtStart(deviceA.db(), deviceA.documents, QDateTime::currentDateTimeUtc().addSecs(1));
  EXPECT_EQ(QDir(QFileInfo(output).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList());
  EXPECT_EQ(log.count(QStringLiteral("temporary file of an unfinished export removed")), 1);
  // The next export writes the file whole.
  awaitTask(JobBundleWriter(on(deviceA)).exportJob(alpha, output));
  EXPECT_TRUE(QFile::exists(output));
  EXPECT_EQ(filesBelow(deviceA.path(QStringLiteral(".export_journal"))), QStringList());
}

}  // namespace
