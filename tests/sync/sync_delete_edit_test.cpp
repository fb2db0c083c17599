// Two computers of one account where a delete meets an upload: a job whose
// upload reached the server without its answer and was then deleted stays
// deleted; an upload that reaches the server twice is resolved as one copy;
// an edit made on one device after the job was deleted on the other keeps the
// edited copy on both, whichever device syncs first, and tells the deleting
// surveyor; a delete without a later edit stays deleted; a device away longer
// than the server keeps deleted copies brings the job back.

#include "core/sync/sync_store.h"
#include "modules/draft_survey/widgets/ds_merged_changes_banner.h"
#include "qt_printers.h"
#include "sync_devices.h"

using namespace tw;
using namespace tw::test;

namespace {

std::optional<double> forwardDraftOf(SyncDevice& device, long long jobId) {
  return device.db()
      .queryFirst(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE job_id = ?"), {jobId})
      .value_or(DbRow())
      .asDouble(QStringLiteral("draft_fwd_p"));
}

long long rowsOf(SyncDevice& device, const char* table) {
  return device.count(QStringLiteral("SELECT COUNT(*) AS c FROM %1").arg(QLatin1String(table)));
}

class DeleteMeetsUploadTest : public TwoDevicesTest {
 protected:
  DeleteMeetsUploadTest() {
    a->join();
    b->join();
  }

  size_t putsOf(const QString& uuid) const {
    return server.count("PUT", SyncServerDouble::jobPath(uuid.toStdString()));
  }

  // Both devices and the server hold the same live jobs.
  void expectSameEverywhere() {
    const auto printsA = a->fingerprints();
    EXPECT_EQ(printsA, b->fingerprints());
    EXPECT_EQ(printsA, serverFingerprints());
  }

  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
  std::unique_ptr<SyncDevice> b = device(QStringLiteral("Office PC"));
};

// --- An upload whose answer was lost ------------------------------------------

struct LostAnswerCase {
  const char* name;
  bool stored;  // the server stored the upload before the connection closed
  bool otherDeviceTakesItFirst;
  bool deletedBeforeTheNextCycle;
};

void PrintTo(const LostAnswerCase& c, std::ostream* os) { *os << c.name; }

class LostUploadAnswerTest : public DeleteMeetsUploadTest, public ::testing::WithParamInterface<LostAnswerCase> {};

TEST_P(LostUploadAnswerTest, TheUploadGoesOnceAndADeleteAfterItStaysDeletedOnBoth) {
  const LostAnswerCase& c = GetParam();
  const long long job = a->createJob(QStringLiteral("Lost answer"));
  a->addSurvey(job, 8.25);
  const QString uuid = a->uuidOf(job);
  const std::string path = SyncServerDouble::jobPath(uuid.toStdString());
  server.injectFault("PUT", path, c.stored ? SyncServerDouble::Fault::lostReply() : SyncServerDouble::Fault::refuse());
  a->sync();

  // The connection closed before the answer: the laptop never heard a version.
  EXPECT_EQ(a->state.phase(), SyncPhase::offline);
  EXPECT_EQ(putsOf(uuid), 1u);
  ASSERT_EQ(record(uuid).has_value(), c.stored);
  if (c.stored) {
    EXPECT_EQ(record(uuid)->version, 1);
  }
  EXPECT_EQ(a->jobRow(job).asInt(QStringLiteral("cloud_version")), 0);
  EXPECT_EQ(rowsOf(*a, "sync_upload_attempts"), 1);
  if (c.otherDeviceTakesItFirst) {
    b->sync();
    ASSERT_TRUE(b->idOf(uuid));
  }

  if (!c.deletedBeforeTheNextCycle) {
    // The next cycle finds its own copy in the cloud and adopts it unsent.
    a->sync();
    EXPECT_EQ(putsOf(uuid), 1u);
    EXPECT_EQ(a->jobRow(job).asInt(QStringLiteral("cloud_version")), 1);
    EXPECT_EQ(a->state.statusOf(job), JobSyncStatus::synced);
    EXPECT_EQ(rowsOf(*a, "sync_upload_attempts"), 0);
    b->sync();
    expectSameEverywhere();
    return;
  }

  const QString deletedPrint = a->fingerprint(job);
  a->deleteJob(job);
  EXPECT_EQ(SyncStore::pendingDeleteEntries(a->db()),
            (std::vector<SyncStore::PendingDelete>{{uuid, std::optional<long long>(0), deletedPrint}}));
  for (int i = 0; i < 2; ++i) {
    a->sync();
    b->sync();
  }
  EXPECT_FALSE(a->idOf(uuid));
  EXPECT_FALSE(b->idOf(uuid));
  // A copy that never reached the cloud answers the delete with 404, which counts as done.
  EXPECT_EQ(server.count("DELETE", path), 1u);
  ASSERT_EQ(record(uuid).has_value(), c.stored);
  if (c.stored) {
    EXPECT_TRUE(record(uuid)->deletedAt);
  }
  EXPECT_EQ(putsOf(uuid), 1u);
  for (SyncDevice* d : {a.get(), b.get()}) {
    SCOPED_TRACE(d->name.toStdString());
    EXPECT_EQ(rowsOf(*d, "sync_pending_deletes"), 0);
    EXPECT_EQ(rowsOf(*d, "sync_upload_attempts"), 0);
    EXPECT_TRUE(d->state.conflictNotices().empty());
    EXPECT_EQ(d->state.phase(), SyncPhase::idle);
  }
  expectSameEverywhere();
}

INSTANTIATE_TEST_SUITE_P(Cases, LostUploadAnswerTest,
                         ::testing::Values(LostAnswerCase{"AdoptedByTheNextCycle", true, false, false},
                                           LostAnswerCase{"DeletedBeforeTheNextCycle", true, false, true},
                                           LostAnswerCase{"DeletedAfterTheOtherDeviceTookIt", true, true, true},
                                           LostAnswerCase{"NeverStoredThenDeleted", false, false, true}),
                         [](const ::testing::TestParamInfo<LostAnswerCase>& info) { return info.param.name; });

// --- A delete on one device, an edit (or none) on the other -----------------

struct DeleteEditCase {
  const char* name;
  bool editedAfterTheDelete;  // on the office PC, after the laptop deleted the job
  bool deleterSyncsFirst;
};

void PrintTo(const DeleteEditCase& c, std::ostream* os) { *os << c.name; }

class DeleteThenEditTest : public DeleteMeetsUploadTest, public ::testing::WithParamInterface<DeleteEditCase> {};

TEST_P(DeleteThenEditTest, AnEditWinsOverTheDeleteWhicheverDeviceSyncsFirst) {
  const DeleteEditCase& c = GetParam();
  const long long job = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  const long long onB = *b->idOf(uuid);
  const long long surveyB = *b->db()
                                 .queryFirst(QStringLiteral("SELECT id FROM ds_surveys WHERE job_id = ?"), {onB})
                                 ->asInt(QStringLiteral("id"));

  const QString deletedPrint = a->fingerprint(job);
  a->deleteJob(job);
  EXPECT_EQ(SyncStore::pendingDeleteEntries(a->db()),
            (std::vector<SyncStore::PendingDelete>{{uuid, std::optional<long long>(1), deletedPrint}}));
  if (c.editedAfterTheDelete) b->setDraft(surveyB, 9.5);
  if (c.deleterSyncsFirst) {
    a->sync();
    b->sync();
  } else {
    b->sync();
    a->sync();
  }
  for (int i = 0; i < 2; ++i) {
    a->sync();
    b->sync();
  }

  for (SyncDevice* d : {a.get(), b.get()}) {
    SCOPED_TRACE(d->name.toStdString());
    EXPECT_EQ(rowsOf(*d, "sync_pending_deletes"), 0);
    EXPECT_EQ(d->state.phase(), SyncPhase::idle);
  }
  EXPECT_TRUE(b->state.conflictNotices().empty());
  expectSameEverywhere();
  ASSERT_TRUE(record(uuid));

  if (!c.editedAfterTheDelete) {
    EXPECT_FALSE(a->idOf(uuid));
    EXPECT_FALSE(b->idOf(uuid));
    EXPECT_TRUE(record(uuid)->deletedAt);
    EXPECT_TRUE(a->state.conflictNotices().empty());
    return;
  }

  // The edited copy lives on both and in the cloud, with its logged change.
  EXPECT_FALSE(record(uuid)->deletedAt);
  const std::optional<long long> onA = a->idOf(uuid);
  ASSERT_TRUE(onA);
  ASSERT_EQ(b->idOf(uuid), onB);
  EXPECT_EQ(forwardDraftOf(*a, *onA), 9.5);
  EXPECT_EQ(forwardDraftOf(*b, onB), 9.5);
  EXPECT_EQ(a->logRows(*onA).count(QStringLiteral("Fwd P|8.25|9.5|2025-03-05T08:04:00.000Z|Office PC")), 1)
      << a->logRows(*onA).join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(rowsOf(*a, "sync_sent_deletes"), 0);

  // The laptop's surveyor learns why the deleted job is back.
  const std::vector<ConflictNotice> notices = a->state.conflictNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], (ConflictNotice{QStringLiteral("Office PC"), *onA, QStringLiteral("MV Star"),
                                        ConflictNotice::Kind::keptAfterDelete}));
  EXPECT_EQ(DsMergedChangesBanner::sentence(notices),
            QStringLiteral("Delete undone on 1 job — MV Star. It was changed on another device and kept."));
  EXPECT_EQ(a->state.statusOf(*onA), JobSyncStatus::conflictResolved);
  a->engine.acknowledgeConflicts();
  EXPECT_EQ(a->state.statusOf(*onA), JobSyncStatus::synced);
  EXPECT_EQ(b->state.statusOf(onB), JobSyncStatus::synced);
}

INSTANTIATE_TEST_SUITE_P(Orders, DeleteThenEditTest,
                         ::testing::Values(DeleteEditCase{"EditorSyncsFirst", true, false},
                                           DeleteEditCase{"DeleterSyncsFirst", true, true},
                                           DeleteEditCase{"NoEditEditorSyncsFirst", false, false},
                                           DeleteEditCase{"NoEditDeleterSyncsFirst", false, true}),
                         [](const ::testing::TestParamInfo<DeleteEditCase>& info) { return info.param.name; });

// An upload sent twice (a network layer repeating it after the connection
// closed) reaches the server with the same expected version twice: the second
// meets a conflict with its own copy, which the engine adopts without sending
// anything more.
TEST_F(DeleteMeetsUploadTest, AnUploadSentTwiceAdoptsItsOwnCopyOnTheConflict) {
  const long long job = a->createJob(QStringLiteral("Sent twice"));
  a->addSurvey(job, 8.25);
  const QString uuid = a->uuidOf(job);
  const QString firstCopy = env.scratchDir() + QStringLiteral("/first_copy.twjob");
  awaitTask(a->writer().exportJob(job, firstCopy));
  QFile file(firstCopy);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string bytes = file.readAll().toStdString();
  file.close();

  const std::shared_ptr<SyncServerDouble::Gate> gate =
      server.holdNext("PUT", SyncServerDouble::jobPath(uuid.toStdString()));
  QCoro::Task<> cycle = a->engine.syncNow();
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  server.uploadFromOtherDevice(kSyncUser, uuid.toStdString(), bytes,
                               JobContentHash::compute(a->document(job)).toStdString(), "Deck laptop");
  gate->release();
  awaitTask(std::move(cycle));

  EXPECT_EQ(putsOf(uuid), 1u);
  EXPECT_EQ(record(uuid)->version, 1);
  EXPECT_EQ(a->jobRow(job).asInt(QStringLiteral("cloud_version")), 1);
  EXPECT_EQ(a->jobRow(job).asText(QStringLiteral("cloud_hash")), JobContentHash::compute(a->document(job)));
  EXPECT_EQ(a->state.statusOf(job), JobSyncStatus::synced);
  EXPECT_TRUE(a->state.conflictNotices().empty());
  EXPECT_EQ(rowsOf(*a, "sync_upload_attempts"), 0);
  b->sync();
  expectSameEverywhere();
}

// A device away for longer than the server keeps deleted copies cannot tell
// the delete from lost cloud data: it uploads its copy again, and the job
// comes back to the device that deleted it.
TEST_F(DeleteMeetsUploadTest, ADeviceAwayLongerThanTheServerKeepsDeletesBringsTheJobBack) {
  auto serverClock = std::make_shared<FakeClock>(Clock::system()->now());
  server.setClock(serverClock);
  const long long job = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);

  a->deleteJob(job);
  a->sync();
  EXPECT_TRUE(record(uuid)->deletedAt);
  serverClock->advance(SyncServerDouble::kDefaultRetention + std::chrono::hours(1));
  EXPECT_FALSE(record(uuid));

  b->sync();
  ASSERT_TRUE(record(uuid));
  EXPECT_FALSE(record(uuid)->deletedAt);
  a->sync();
  ASSERT_TRUE(a->idOf(uuid));
  EXPECT_EQ(forwardDraftOf(*a, *a->idOf(uuid)), 8.25);
  EXPECT_TRUE(a->state.conflictNotices().empty());
  expectSameEverywhere();
}

}  // namespace
