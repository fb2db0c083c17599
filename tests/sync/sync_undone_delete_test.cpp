// Two computers of one account where a delete meets a restore or a newer
// cloud copy: a job restored from the cloud's deleted jobs is never deleted
// again by the restoring computer's own earlier delete, whenever that delete
// was queued or sent; a queued delete is never sent for a job held here; and
// a delete undone by a newer cloud copy brings back that copy, never the
// deleting computer's copy from before its delete, with the notice; a newer
// cloud copy that holds just what was deleted does not undo the delete.

#include "core/export/bundle/job_bundle_importer.h"
#include "core/sync/sync_store.h"
#include "qt_printers.h"
#include "sync_devices.h"

using namespace tw;
using namespace tw::test;

namespace {

long long rowCount(SyncDevice& device, const char* table) {
  return device.count(QStringLiteral("SELECT COUNT(*) AS c FROM %1").arg(QLatin1String(table)));
}

// The forward draughts of a job's surveys, in survey order.
QList<double> draughtsOf(SyncDevice& device, long long jobId) {
  QList<double> draughts;
  for (const DbRow& row :
       device.db().query(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE job_id = ? ORDER BY id"), {jobId})) {
    draughts << row.asDouble(QStringLiteral("draft_fwd_p")).value_or(-1);
  }
  std::sort(draughts.begin(), draughts.end());
  return draughts;
}

class UndoneDeleteTest : public TwoDevicesTest {
 protected:
  UndoneDeleteTest() {
    a->join();
    b->join();
  }

  // Both devices and the server hold the same live jobs, and nothing waits.
  void expectSettled() {
    const auto printsA = a->fingerprints();
    EXPECT_EQ(printsA, b->fingerprints());
    EXPECT_EQ(printsA, serverFingerprints());
    for (SyncDevice* d : {a.get(), b.get()}) {
      SCOPED_TRACE(d->name.toStdString());
      EXPECT_EQ(rowCount(*d, "sync_pending_deletes"), 0);
      EXPECT_EQ(rowCount(*d, "sync_dirty"), 0);
      EXPECT_EQ(d->state.phase(), SyncPhase::idle);
    }
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      a->sync();
      b->sync();
    }
  }
  static std::string path(const QString& uuid) { return SyncServerDouble::jobPath(uuid.toStdString()); }

  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
  std::unique_ptr<SyncDevice> b = device(QStringLiteral("Office PC"));
};

// --- A restore and the restoring computer's own earlier delete --------------

enum class RestoreTiming {
  beforeBothSyncAtOnce,       // restored, then both computers sync at the same time
  whileItsCycleSendsDeletes,  // restored while the office's cycle sends another delete
  whileItsDeleteIsOnItsWay,   // restored while the office's own delete of it is on its way
};

struct RestoreCase {
  const char* name;
  RestoreTiming timing;
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class RestoreAfterOwnDeleteTest : public UndoneDeleteTest, public ::testing::WithParamInterface<RestoreCase> {};

// Both delete the job; the laptop's delete reaches the cloud; the office,
// whose own delete is still queued (or on its way), restores the job from
// the cloud's deleted jobs.
TEST_P(RestoreAfterOwnDeleteTest, TheRestoredJobStaysOnBoth) {
  const RestoreCase& c = GetParam();
  const long long job = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  a->addSurvey(job, 8.25);
  const long long other = a->createJob(QStringLiteral("Wheat loading"), QStringLiteral("MV Dawn"));
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  const QString otherUuid = a->uuidOf(other);
  const QString before = a->fingerprint(job);

  if (c.timing == RestoreTiming::whileItsCycleSendsDeletes) {
    b->deleteJob(*b->idOf(otherUuid));  // queued first, so sent first
  }
  b->deleteJob(*b->idOf(uuid));
  a->deleteJob(job);
  a->sync();
  ASSERT_TRUE(record(uuid)->deletedAt);
  ASSERT_EQ(SyncStore::pendingDeletes(b->db()).contains(uuid), true);

  switch (c.timing) {
    case RestoreTiming::beforeBothSyncAtOnce: {
      awaitTask(b->engine.restore(uuid));
      EXPECT_FALSE(SyncStore::isDeletePending(b->db(), uuid)) << "the restore clears the office's queued delete";
      QCoro::Task<> first = a->engine.syncNow();
      QCoro::Task<> second = b->engine.syncNow();
      awaitTask(std::move(first));
      awaitTask(std::move(second));
      break;
    }
    case RestoreTiming::whileItsCycleSendsDeletes: {
      // The office's cycle has read its queued deletes and waits on the first.
      const auto gate = server.holdNext("DELETE", path(otherUuid));
      QCoro::Task<> cycle = b->engine.syncNow();
      ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
      awaitTask(b->engine.restore(uuid));
      gate->release();
      awaitTask(std::move(cycle));
      break;
    }
    case RestoreTiming::whileItsDeleteIsOnItsWay: {
      // The office's delete of the job waits at the server; a restore sent
      // meanwhile must not reach the server before it.
      const auto deleting = server.holdNext("DELETE", path(uuid));
      const auto restoring = server.holdNext("POST", path(uuid) + "/restore");
      QCoro::Task<> cycle = b->engine.syncNow();
      ASSERT_TRUE(waitUntil([&] { return deleting->held(); }));
      QCoro::Task<> restore = b->engine.restore(uuid);
      // Without waiting for the delete, the restore arrives at once: let it
      // through first, as the network could.
      if (waitUntil([&] { return restoring->held(); }, std::chrono::seconds(2))) restoring->release();
      processEvents();
      deleting->release();
      restoring->release();
      awaitTask(std::move(cycle));
      awaitTask(std::move(restore));
      break;
    }
  }
  settle();

  ASSERT_TRUE(record(uuid));
  EXPECT_FALSE(record(uuid)->deletedAt) << "the restore was undone";
  ASSERT_TRUE(a->idOf(uuid));
  ASSERT_TRUE(b->idOf(uuid));
  EXPECT_EQ(b->fingerprint(*b->idOf(uuid)), before);
  // Restored on purpose: no device is told that a delete was undone.
  EXPECT_TRUE(a->state.conflictNotices().empty());
  EXPECT_TRUE(b->state.conflictNotices().empty());
  for (SyncDevice* d : {a.get(), b.get()}) {
    EXPECT_EQ(SyncStore::sentDeleteVersion(d->db(), uuid), std::nullopt) << d->name.toStdString();
  }
  if (c.timing == RestoreTiming::whileItsCycleSendsDeletes) {
    EXPECT_TRUE(record(otherUuid)->deletedAt) << "the other delete still went out";
  }
  expectSettled();
}

INSTANTIATE_TEST_SUITE_P(
    Timings, RestoreAfterOwnDeleteTest,
    ::testing::Values(RestoreCase{"BeforeBothSyncAtOnce", RestoreTiming::beforeBothSyncAtOnce},
                      RestoreCase{"WhileItsCycleSendsDeletes", RestoreTiming::whileItsCycleSendsDeletes},
                      RestoreCase{"WhileItsDeleteIsOnItsWay", RestoreTiming::whileItsDeleteIsOnItsWay}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return info.param.name; });

// A job the device holds again (imported from a bundle after its delete) is
// not deleted in the cloud by that earlier delete.
TEST_F(UndoneDeleteTest, AQueuedDeleteIsNotSentForAJobHeldHereAgain) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  const QString bundle = env.scratchDir() + QStringLiteral("/backup.twjob");
  awaitTask(a->writer().exportJob(job, bundle));
  a->deleteJob(job);
  ASSERT_TRUE(SyncStore::isDeletePending(a->db(), uuid));
  JobBundleImporter importer(a->bundleCollaborators());
  awaitTask(importer.importFile(
      bundle, [](ExistingJobSummary) -> QCoro::Task<ExistingJobDecision> { co_return ExistingJobDecision::skip; }));
  ASSERT_TRUE(a->idOf(uuid));

  settle();
  EXPECT_EQ(server.count("DELETE", path(uuid)), 0u);
  ASSERT_TRUE(record(uuid));
  EXPECT_FALSE(record(uuid)->deletedAt);
  ASSERT_TRUE(b->idOf(uuid));
  expectSettled();
}

// --- A delete undone by a newer cloud copy ------------------------------------

// The laptop edits a draught and adds a survey after the office added one
// (and synced it); the laptop's surveyor deletes the job and then brings it
// back from a job bundle file saved before the delete. The office's survey,
// which the laptop never saw, undoes the delete: the job that comes back is
// the office's copy, which the laptop's copy from before its delete never
// wins over; the laptop's logged changes join it, and its surveyor is told.
TEST_F(UndoneDeleteTest, ACopyHeldAgainTakesTheNewerCloudCopyAsItsBase) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  const long long surveyA = a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  const long long onB = *b->idOf(uuid);

  a->setDraft(surveyA, 8.5);
  b->addSurvey(onB, 3.5);
  b->sync();
  a->addSurvey(job, 4.25);  // the laptop's edit is the later one
  const QString laptopEdit = QStringLiteral("Fwd P|8.25|8.5|2025-03-05T08:04:00.000Z|Deck laptop");
  ASSERT_TRUE(a->logRows(job).contains(laptopEdit));
  const QString saved = env.scratchDir() + QStringLiteral("/before_the_delete.twjob");
  awaitTask(a->writer().exportJob(job, saved));
  a->deleteJob(job);
  JobBundleImporter importer(a->bundleCollaborators());
  awaitTask(importer.importFile(
      saved, [](ExistingJobSummary) -> QCoro::Task<ExistingJobDecision> { co_return ExistingJobDecision::skip; }));
  ASSERT_TRUE(a->idOf(uuid));
  ASSERT_TRUE(SyncStore::isDeletePending(a->db(), uuid));
  settle();

  EXPECT_EQ(server.count("DELETE", path(uuid)), 0u);
  const std::optional<long long> onA = a->idOf(uuid);
  ASSERT_TRUE(onA);
  EXPECT_EQ(draughtsOf(*b, onB), (QList<double>{3.5, 8.25})) << "the office's survey is kept";
  EXPECT_EQ(draughtsOf(*a, *onA), (QList<double>{3.5, 8.25})) << "the laptop's copy did not win";
  EXPECT_TRUE(b->logRows(onB).contains(laptopEdit)) << "the laptop's logged change joined the job";
  const std::vector<ConflictNotice> notices = a->state.conflictNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], (ConflictNotice{QStringLiteral("Office PC"), *onA, QStringLiteral("MV Star"),
                                        ConflictNotice::Kind::keptAfterDelete}));
  expectSettled();
}

// The laptop's cycle downloads a newer copy to replace its own; the surveyor
// deletes the job meanwhile. The download does not bring the job back behind
// the delete's back: the delete meets the newer copy it never saw, which
// comes back as an undone delete, with the notice.
TEST_F(UndoneDeleteTest, ADeleteDuringADownloadIsNotUndoneByIt) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  b->addSurvey(*b->idOf(uuid), 3.5);
  b->sync();

  const auto gate = server.holdNext("GET", path(uuid));
  QCoro::Task<> cycle = a->engine.syncNow();
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  a->deleteJob(job);
  gate->release();
  awaitTask(std::move(cycle));
  settle();

  const std::optional<long long> onA = a->idOf(uuid);
  ASSERT_TRUE(onA);
  EXPECT_EQ(draughtsOf(*a, *onA), (QList<double>{3.5, 8.25}));
  const std::vector<ConflictNotice> notices = a->state.conflictNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, ConflictNotice::Kind::keptAfterDelete);
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE cloud_error IS NOT NULL")), 0);
  expectSettled();
}

// The laptop's cycle waits on the download of one job while its surveyor
// deletes another job further down the cloud's list: the cycle does not
// bring that job back when it gets to it, and the delete goes out.
TEST_F(UndoneDeleteTest, AJobDeletedWhileTheCycleWaitsOnAnotherStaysDeleted) {
  const long long first = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  a->addSurvey(first, 8.25);
  const long long second = a->createJob(QStringLiteral("Wheat loading"), QStringLiteral("MV Dawn"));
  a->addSurvey(second, 6.5);
  a->sync();
  b->sync();
  const QString firstUuid = a->uuidOf(first);
  const QString secondUuid = a->uuidOf(second);
  b->addSurvey(*b->idOf(firstUuid), 3.5);
  b->sync();

  const auto gate = server.holdNext("GET", path(firstUuid));
  QCoro::Task<> cycle = a->engine.syncNow();
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  a->deleteJob(second);
  gate->release();
  awaitTask(std::move(cycle));
  settle();

  EXPECT_FALSE(a->idOf(secondUuid)) << "the cycle brought the deleted job back";
  EXPECT_FALSE(b->idOf(secondUuid));
  ASSERT_TRUE(record(secondUuid));
  EXPECT_TRUE(record(secondUuid)->deletedAt);
  ASSERT_TRUE(a->idOf(firstUuid));
  EXPECT_EQ(draughtsOf(*a, *a->idOf(firstUuid)), (QList<double>{3.5, 8.25}));
  expectSettled();
}

// --- A delete meets a newer copy holding what was deleted ----------------------

struct MergedCopyCase {
  const char* name;
  bool officeEditsLast;  // the office's survey is the later edit, so its copy wins the merge
};

void PrintTo(const MergedCopyCase& c, std::ostream* os) { *os << c.name; }

class DeleteAfterAMergedUploadTest : public UndoneDeleteTest, public ::testing::WithParamInterface<MergedCopyCase> {};

// The laptop edits a draught and adds a survey, the office adds a survey. The
// laptop's upload is dropped before the server answers and its retry is
// stored; the office merges with that copy and uploads the merged one, a
// version the laptop never saw. Then the laptop deletes the job. When the
// laptop's copy won the merge, the newer version holds exactly what the
// laptop deleted: the delete goes on and the job ends deleted on both. When
// the office's copy won, the newer version holds an edit the laptop never
// saw: the delete is undone and the laptop's surveyor is told.
TEST_P(DeleteAfterAMergedUploadTest, OnlyANewerCopyWithOtherContentUndoesTheDelete) {
  const MergedCopyCase& c = GetParam();
  const long long job = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  const long long surveyA = a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  const long long onB = *b->idOf(uuid);

  a->setDraft(surveyA, 8.5);
  if (!c.officeEditsLast) b->addSurvey(onB, 3.5);
  a->addSurvey(job, 4.25);
  if (c.officeEditsLast) b->addSurvey(onB, 3.5);

  server.injectFault("PUT", path(uuid), SyncServerDouble::Fault::refuse());
  a->sync();
  ASSERT_EQ(a->state.phase(), SyncPhase::offline);
  const long long known = record(uuid)->version;
  a->sync();
  const long long laptops = record(uuid)->version;
  ASSERT_EQ(laptops, known + 1) << "the laptop's retry is stored";
  const QString deletedPrint = a->fingerprint(job);
  b->sync();
  const long long merged = record(uuid)->version;
  ASSERT_EQ(merged, laptops + 1) << "the office merged and uploaded";
  ASSERT_EQ(b->fingerprint(onB) == deletedPrint, !c.officeEditsLast);

  a->deleteJob(job);
  a->sync();
  b->sync();

  std::optional<long long> deletedVersion;
  for (const SyncServerDouble::Event& event : server.events()) {
    if (event.kind == SyncServerDouble::Event::Kind::deleted && event.jobUuid == uuid.toStdString()) {
      deletedVersion = event.version;
    }
  }
  ASSERT_TRUE(record(uuid));
  if (!c.officeEditsLast) {
    EXPECT_TRUE(record(uuid)->deletedAt) << "the delete was undone";
    EXPECT_EQ(deletedVersion, merged) << "the delete went for the version it was decided on";
    EXPECT_EQ(SyncStore::sentDeleteVersion(a->db(), uuid), merged);
    EXPECT_FALSE(a->idOf(uuid));
    EXPECT_FALSE(b->idOf(uuid));
    EXPECT_TRUE(a->state.conflictNotices().empty());
  } else {
    EXPECT_FALSE(record(uuid)->deletedAt);
    EXPECT_EQ(deletedVersion, std::nullopt);
    const std::optional<long long> onA = a->idOf(uuid);
    ASSERT_TRUE(onA);
    EXPECT_EQ(a->fingerprint(*onA), b->fingerprint(onB));
    EXPECT_EQ(draughtsOf(*a, *onA), (QList<double>{3.5, 8.25})) << "the office's copy came back";
    const std::vector<ConflictNotice> notices = a->state.conflictNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (ConflictNotice{QStringLiteral("Office PC"), *onA, QStringLiteral("MV Star"),
                                          ConflictNotice::Kind::keptAfterDelete}));
  }
  settle();
  expectSettled();
}

INSTANTIATE_TEST_SUITE_P(Merges, DeleteAfterAMergedUploadTest,
                         ::testing::Values(MergedCopyCase{"TheLaptopsCopyWon", false},
                                           MergedCopyCase{"TheOfficesCopyWon", true}),
                         [](const ::testing::TestParamInfo<MergedCopyCase>& info) { return info.param.name; });

}  // namespace
