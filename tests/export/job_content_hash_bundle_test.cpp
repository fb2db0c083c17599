// The job content hash over real bundles: a job hashes alike from its
// database rows and from its bundle read back, and a copy imported on another
// device keeps the fingerprint while its content hash differs.

#include "bundle_fixture.h"

#include "core/export/bundle/job_bundle_importer.h"
#include "core/export/bundle/job_bundle_reader.h"
#include "core/export/bundle/job_bundle_writer.h"
#include "core/sync/job_content_hash.h"

#include <gtest/gtest.h>

using namespace tw;
using namespace tw::test;

namespace {

using JobContentHashBundleTest = BundleTest;

QCoro::Task<ExistingJobDecision> skipExisting(ExistingJobSummary) { co_return ExistingJobDecision::skip; }

TEST_F(JobContentHashBundleTest, DatabaseBundleAndImportedCopyAgree) {
  const long long job =
      addJob(deviceA, QStringLiteral("Alpha"), QStringLiteral("fake_cargo"), QStringLiteral("u-hash"), 7);
  // Texts that need escaping and reals without a fraction of their own.
  deviceA.db().execute(QStringLiteral("UPDATE jobs SET name = ?, cloud_error = 'http_500' WHERE id = ?"),
                       {QString::fromUtf8("Quote \" back\\slash \x01 tab\t \xC3\xA9 \xF0\x9F\x9A\xA2"), job});
  addVesselDetails(deviceA, job, QStringLiteral("vd-1"));
  addPhoto(deviceA, job, QStringLiteral("general"), QStringLiteral("a.jpg"), QByteArray("AAAA"));
  addPhoto(deviceA, job, QStringLiteral("hold_1"), QStringLiteral("b.jpg"), QByteArray("BBBB"));
  const long long parent = addParent(deviceA, job, QStringLiteral("p1"));
  deviceA.db().execute(QStringLiteral("UPDATE fake_parent SET weight = 3.0 WHERE id = ?"), {parent});
  addParent(deviceA, job, QStringLiteral("p2"));

  const Json fromDatabase = awaitTask(JobBundleWriter(on(deviceA)).buildJobJson(job));
  ASSERT_NE(JobContentHash::canonicalJson(fromDatabase).find("\"weight\":3.0"), std::string::npos);

  const QString path = env.scratchDir() + QStringLiteral("/bundles/alpha.twjob");
  awaitTask(JobBundleWriter(on(deviceA)).exportJob(job, path));
  std::unique_ptr<JobBundleReader> reader = awaitTask(JobBundleReader::open(path));
  const Json fromBundle = JobContentHash::documentOf(awaitTask(reader->readJobJson()));
  reader->close();

  EXPECT_EQ(JobContentHash::canonicalJson(fromBundle), JobContentHash::canonicalJson(fromDatabase));
  EXPECT_EQ(JobContentHash::compute(fromBundle), JobContentHash::compute(fromDatabase));
  EXPECT_EQ(JobContentHash::fingerprint(fromBundle), JobContentHash::fingerprint(fromDatabase));

  // Device B already holds a job, so every imported row gets other ids.
  addJob(deviceB, QStringLiteral("Local"), QStringLiteral("fake_cargo"), QStringLiteral("u-local"), 7);
  addParent(deviceB, 1, QStringLiteral("local"));
  const ImportResult imported = awaitTask(JobBundleImporter(on(deviceB)).importFile(path, skipExisting));
  ASSERT_EQ(imported.created, 1);
  const Json copy = awaitTask(JobBundleWriter(on(deviceB)).buildJobJson(*imported.jobs.front().localId));

  EXPECT_EQ(JobContentHash::fingerprint(copy), JobContentHash::fingerprint(fromDatabase));
  EXPECT_NE(JobContentHash::compute(copy), JobContentHash::compute(fromDatabase));

  // An edit on device A shows in both digests.
  deviceA.db().execute(QStringLiteral("UPDATE fake_child SET note = 'edited' WHERE parent_id = ?"), {parent});
  const Json edited = awaitTask(JobBundleWriter(on(deviceA)).buildJobJson(job));
  EXPECT_NE(JobContentHash::compute(edited), JobContentHash::compute(fromDatabase));
  EXPECT_NE(JobContentHash::fingerprint(edited), JobContentHash::fingerprint(fromDatabase));
}

}  // namespace
