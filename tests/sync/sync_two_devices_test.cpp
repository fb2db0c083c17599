// Two computers of one account end to end: jobs created, edited, merged,
// deleted and restored on one appear as such on the other, also when the
// network fails at chosen steps; after the next good cycles both devices and
// the server hold the same jobs and no edit is lost.

#include "core/sync/sync_errors.h"
#include "qt_printers.h"
#include "sync_devices.h"

using namespace tw;
using namespace tw::test;

namespace {

class SyncTwoDevicesTest : public TwoDevicesTest {
 protected:
  // The default member initialisers below have already built both devices when this body runs, so
  // they can join here.
  SyncTwoDevicesTest() {
    a->join();
    b->join();
  }

  // Both devices and the server hold the same jobs with the same content.
  void expectConsistent() {
    // The fingerprints are compared as whole collections, so an extra or missing job fails just as
    // different content does. The empty sync_dirty tables add that neither device still has a
    // change marked for sync.
    const auto printsA = a->fingerprints();
    EXPECT_EQ(printsA, b->fingerprints());
    EXPECT_EQ(printsA, serverFingerprints());
    EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty")), 0);
    EXPECT_EQ(b->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty")), 0);
  }

  // Good cycles on both, in turn, until nothing moves.
  void settle() {
    // The laptop goes first in a round, so something the office uploads in round one can reach the
    // laptop no earlier than round two.
    for (int i = 0; i < 2; ++i) {
      a->sync();
      b->sync();
    }
  }

  // Both are created through the base fixture, so they talk to the same server double that the
  // tests inspect.
  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
  std::unique_ptr<SyncDevice> b = device(QStringLiteral("Office PC"));
};

TEST_F(SyncTwoDevicesTest, AJobCreatedOnOneAppearsOnTheOther) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"));
  const long long survey = a->addSurvey(job, 8.25);
  a->addPhoto(job, QByteArray("photo bytes"));
  // The order matters: the laptop's cycle uploads the job, and the office's cycle after it finds
  // the job in the cloud.
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  // Row ids are local to a device and may differ, so the job is looked up on the office by its
  // uuid, which both share.
  const std::optional<long long> onB = b->idOf(uuid);
  ASSERT_TRUE(onB);
  EXPECT_EQ(b->fingerprint(*onB), a->fingerprint(job));
  EXPECT_EQ(b->jobRow(*onB).asInt(QStringLiteral("owner_user_id")), kSyncUser);
  EXPECT_EQ(b->state.statusOf(*onB), JobSyncStatus::synced);
  EXPECT_EQ(b->state.recordOf(*onB)->fromDevice, QStringLiteral("Deck laptop"));
  // The photo folder is named after the receiving device's own job id, hence onB in the path and
  // not the laptop's id.
  EXPECT_TRUE(QFile::exists(b->docs + QStringLiteral("/photos/%1/job/general/p1.jpg").arg(*onB)));
  EXPECT_EQ(b->logRows(*onB), a->logRows(job));
  (void)survey;
  expectConsistent();
}

TEST_F(SyncTwoDevicesTest, EditsOnBothAreMergedWithANoticeAndJoinedLogs) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
  const long long surveyA = a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const long long onB = *b->idOf(a->uuidOf(job));
  // The office's copy of the survey has its own row id, so it is found through the office's job id
  // before it can be edited.
  const long long surveyB = *b->db()
                                 .queryFirst(QStringLiteral("SELECT id FROM ds_surveys WHERE job_id = ?"), {onB})
                                 ->asInt(QStringLiteral("id"));

  // Both edit offline; the office edits last, so its copy wins.
  a->setDraft(surveyA, 8.5);
  // This edit comes second and is logged one minute after the laptop's, 08:05 against 08:04; that
  // makes the office's copy the later one and decides the merge.
  b->setDraft(surveyB, 9.75);
  // The laptop uploads first, so it is the office that meets a newer cloud version, does the merge
  // and holds the notice.
  a->sync();
  b->sync();

  EXPECT_EQ(b->state.statusOf(onB), JobSyncStatus::conflictResolved);
  const std::vector<ConflictNotice> notices = b->state.conflictNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].device, QStringLiteral("Deck laptop"));
  EXPECT_EQ(notices[0].jobId, onB);
  EXPECT_EQ(notices[0].vessel, QStringLiteral("MV Star"));
  EXPECT_EQ(b->db()
                .queryFirst(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE id = ?"), {surveyB})
                ->asDouble(QStringLiteral("draft_fwd_p")),
            9.75);
  // Both edits stay in the log, once each, labelled by the device that made them.
  const QStringList logB = b->logRows(onB);
  // A log row reads field, old value, new value, time and device. Counting exactly one, instead of
  // testing for presence, also catches a row that joining the two logs has doubled.
  EXPECT_EQ(logB.count(QStringLiteral("Fwd P|8.25|8.5|2025-03-05T08:04:00.000Z|Deck laptop")), 1)
      << logB.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(logB.count(QStringLiteral("Fwd P|8.25|9.75|2025-03-05T08:05:00.000Z|Office PC")), 1)
      << logB.join(QStringLiteral("\n")).toStdString();

  // The laptop has not yet seen the merged copy; this cycle fetches it, after which its log must
  // match the office's row for row.
  a->sync();
  EXPECT_EQ(a->logRows(job), logB);
  // The office's copy replaced the laptop's (its surveys renumbered).
  EXPECT_EQ(a->db()
                .queryFirst(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE job_id = ?"), {job})
                .value_or(DbRow())
                .asDouble(QStringLiteral("draft_fwd_p")),
            9.75);
  expectConsistent();

  // The merged status lasts until the notice is acknowledged; after that the job counts as plainly
  // synced.
  b->engine.acknowledgeConflicts();
  EXPECT_TRUE(b->state.conflictNotices().empty());
  EXPECT_EQ(b->state.statusOf(onB), JobSyncStatus::synced);
}

TEST_F(SyncTwoDevicesTest, ADeleteOnOneRemovesTheJobWithItsFilesOnTheOther) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"));
  a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  const long long onB = *b->idOf(uuid);
  // Gives the office files of its own besides the photo it may receive, so the later delete has to
  // clear content that was made on that device too.
  b->addPhoto(onB, QByteArray("office photo"));
  QDir().mkpath(b->docs + QStringLiteral("/reports/job_%1").arg(onB));
  // The office uploads its photo and the laptop then fetches it, so the laptop deletes the newest
  // version. A delete that met a newer copy with unseen content would be undone instead.
  b->sync();
  a->sync();

  a->deleteJob(job);
  // Deleting locally queues one row for the cloud; the next good cycle sends it and empties the
  // queue.
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 1);
  a->sync();
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 0);
  // The server keeps the record and marks it with a deletion time, which is what makes the restore
  // further down possible.
  ASSERT_TRUE(record(uuid));
  EXPECT_TRUE(record(uuid)->deletedAt);

  b->sync();
  EXPECT_FALSE(b->idOf(uuid));
  EXPECT_FALSE(QDir(b->docs + QStringLiteral("/photos/%1").arg(onB)).exists());
  EXPECT_FALSE(QDir(b->docs + QStringLiteral("/reports/job_%1").arg(onB)).exists());
  // A removal that arrives from the cloud must not be queued as a delete of the office's own, or
  // it could be sent back later against a restored job.
  EXPECT_EQ(b->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 0);
  EXPECT_FALSE(b->state.statusOf(onB));
  expectConsistent();

  // Restored from the recently deleted list, the job comes back to both.
  const std::vector<RemoteJob> deleted = awaitTask(b->engine.recentlyDeleted());
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].job_uuid, uuid);
  // The restore is requested from the office, although the delete came from the laptop, so both
  // have to take the job in again.
  awaitTask(b->engine.restore(uuid));
  b->sync();
  // The laptop's own delete left the listing as it was before; the restore
  // returns it to that state, and the laptop still notices.
  a->sync();
  ASSERT_TRUE(a->idOf(uuid));
  ASSERT_TRUE(b->idOf(uuid));
  // Restored unchanged: it comes back without a notice.
  EXPECT_TRUE(a->state.conflictNotices().empty());
  // The laptop's job id is looked up afresh because the job was removed and brought back, and its
  // old id need not apply.
  EXPECT_TRUE(QFile::exists(a->docs + QStringLiteral("/photos/%1/job/general/p1.jpg").arg(*a->idOf(uuid))));
  EXPECT_TRUE(awaitTask(b->engine.recentlyDeleted()).empty());
  expectConsistent();
}

TEST_F(SyncTwoDevicesTest, CloudDataDeletedOnOneIsRecreatedByTheOther) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"));
  a->addSurvey(job, 8.25);
  a->addPhoto(job, QByteArray("photo"));
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);

  awaitTask(a->engine.deleteAllCloudData());
  // Here the records themselves are gone, unlike after a single job's delete, where a marked
  // record remains.
  EXPECT_TRUE(server.records(kSyncUser).empty());
  // The laptop forgets its cloud version and hash but keeps the job and its photo: wiping the
  // cloud must not touch local work.
  EXPECT_EQ(a->jobRow(job).asInt(QStringLiteral("cloud_version")), 0);
  EXPECT_FALSE(a->jobRow(job).asText(QStringLiteral("cloud_hash")));
  EXPECT_TRUE(QFile::exists(a->docs + QStringLiteral("/photos/%1/job/general/p1.jpg").arg(job)));
  // Sync is off for this device in three places: the phase shown, the running engine and the
  // stored setting for the user.
  EXPECT_EQ(a->state.phase(), SyncPhase::disabled);
  EXPECT_FALSE(a->engine.isActive());
  EXPECT_FALSE(awaitTask(a->state.isEnabled(kSyncUser)));

  // The office still syncs: its copy is missing from the listing and goes up again.
  b->sync();
  ASSERT_TRUE(record(uuid));
  EXPECT_FALSE(record(uuid)->deletedAt);
  // With no record left on the server, numbering starts over, so the office's upload is stored as
  // version 1.
  EXPECT_EQ(record(uuid)->version, 1);
  EXPECT_EQ(b->state.statusOf(*b->idOf(uuid)), JobSyncStatus::synced);
  // The laptop no longer syncs, so its untouched local job serves as the reference for what the
  // office uploaded.
  EXPECT_EQ(serverFingerprints().at(uuid), a->fingerprint(job));
}

}  // namespace

namespace {

// Where a fault strikes in the scenario below.
enum class Step { listing, upload, download, cloudDelete };

// One row of the fault table: the request to disturb, how it fails, and the repeat count handed to
// injectFault.
struct FaultCase {
  const char* name;
  Step step;
  SyncServerDouble::Fault fault;
  int times;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of as raw
// bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The laptop edits a shared job, the office creates a job and deletes
// another; one request of the exchange goes wrong (and, for some faults, its
// repeats), then good cycles follow.
class SyncFaultTest : public TwoDevicesTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // The delay and stall faults last 2600 ms, so a 2000 ms limit makes the client give up first
  // while keeping the tests short.
  static SyncDeviceSettings quickTimeouts() {
    SyncDeviceSettings s;
    s.timeout = std::chrono::milliseconds(2000);
    return s;
  }
  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"), quickTimeouts());
  std::unique_ptr<SyncDevice> b = device(QStringLiteral("Office PC"), quickTimeouts());
};

TEST_P(SyncFaultTest, BothDevicesAgreeAfterTheNextGoodCyclesAndNoEditIsLost) {
  const FaultCase& c = GetParam();
  a->join();
  b->join();
  const long long edited = a->createJob(QStringLiteral("Edited"));
  const long long survey = a->addSurvey(edited, 8.25);
  const long long doomed = a->createJob(QStringLiteral("Doomed"));
  // Both devices and the server hold both jobs before anything goes wrong, so the later
  // differences come from the three changes below.
  a->sync();
  b->sync();
  const QString editedUuid = a->uuidOf(edited);
  const QString doomedUuid = a->uuidOf(doomed);

  // Leaves work waiting on both sides: the laptop has an edit to upload, the office has a new job
  // to upload and a delete to send.
  a->setDraft(survey, 8.5);
  const long long created = b->createJob(QStringLiteral("Office job"));
  b->addSurvey(created, 3.5);
  const QString createdUuid = b->uuidOf(created);
  b->deleteJob(*b->idOf(doomedUuid));

  std::string path;
  std::string method = "GET";
  // Picks the one request to disturb. The upload is the laptop's PUT of its edit, the download is
  // the laptop's GET of the office's new job, and the cloud delete is the office's. Listing and
  // download keep the default GET.
  switch (c.step) {
    case Step::listing: path = SyncServerDouble::kJobsPath; break;
    case Step::upload:
      method = "PUT";
      path = SyncServerDouble::jobPath(editedUuid.toStdString());
      break;
    case Step::download: path = SyncServerDouble::jobPath(createdUuid.toStdString()); break;
    case Step::cloudDelete:
      method = "DELETE";
      path = SyncServerDouble::jobPath(doomedUuid.toStdString());
      break;
  }
  server.injectFault(method, path, c.fault, c.times);
  // The office goes first so that its new job can be in the cloud when the laptop's cycle looks
  // for it; its second cycle can then fetch the laptop's edit. The fault may strike in any of the
  // three.
  b->sync();
  a->sync();
  b->sync();
  // A fault may have repeats left over; they must not spill into the cycles that are meant to
  // succeed.
  server.clearFaults();
  for (int i = 0; i < 2; ++i) {
    a->sync();
    b->sync();
  }

  EXPECT_EQ(a->state.phase(), SyncPhase::idle);
  EXPECT_EQ(b->state.phase(), SyncPhase::idle);
  const auto printsA = a->fingerprints();
  EXPECT_EQ(printsA, b->fingerprints());
  EXPECT_EQ(printsA, serverFingerprints());
  // Two jobs remain, the edited one and the office's new one. Without this count, three equally
  // empty collections would pass the comparisons above.
  EXPECT_EQ(printsA.size(), 2u);
  EXPECT_FALSE(a->idOf(doomedUuid));
  ASSERT_TRUE(a->idOf(createdUuid));
  ASSERT_TRUE(b->idOf(editedUuid));
  const long long onB = *b->idOf(editedUuid);
  // The fallback row avoids dereferencing an empty optional when the survey is missing.
  EXPECT_EQ(b->db()
                .queryFirst(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE job_id = ?"), {onB})
                .value_or(DbRow())
                .asDouble(QStringLiteral("draft_fwd_p")),
            8.5);
  // One row exactly: an upload repeated after a lost reply or a timeout must not log the edit
  // twice. The time is 08:05 here, not 08:04 as in the merge test, because a second job was
  // created before the edit.
  EXPECT_EQ(b->logRows(onB).count(QStringLiteral("Fwd P|8.25|8.5|2025-03-05T08:05:00.000Z|Deck laptop")), 1)
      << b->logRows(onB).join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(record(doomedUuid)->deletedAt);
  for (SyncDevice* d : {a.get(), b.get()}) {
    EXPECT_EQ(d->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 0) << d->name.toStdString();
    EXPECT_EQ(d->count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE cloud_error IS NOT NULL")), 0);
    // A transfer that broke off must leave no temporary files behind. The folder sits beside the
    // documents folder, and a folder that does not exist counts as empty too.
    EXPECT_TRUE(QDir(d->docs + QStringLiteral("/../tmp/cloud_sync")).isEmpty());
  }
}

using Fault = SyncServerDouble::Fault;

// The case names become part of the test names, which is why they hold letters only: GoogleTest
// accepts no spaces or punctuation there.
INSTANTIATE_TEST_SUITE_P(Faults, SyncFaultTest,
                         ::testing::Values(FaultCase{"ListingDropped", Step::listing, Fault::refuse(), 4},
                                           FaultCase{"ListingServerError", Step::listing, Fault::status(503), 2},
                                           FaultCase{"ListingTimeOut", Step::listing, Fault::delay(2600), 1},
                                           FaultCase{"ListingSignedOut", Step::listing, Fault::unauthorized(), 4},
                                           FaultCase{"ListingForbidden", Step::listing, Fault::status(403), 2},
                                           FaultCase{"UploadDropped", Step::upload, Fault::refuse(), 2},
                                           FaultCase{"UploadReplyLost", Step::upload, Fault::lostReply(), 1},
                                           FaultCase{"UploadServerError", Step::upload, Fault::status(500), 1},
                                           FaultCase{"UploadTimeOut", Step::upload, Fault::delay(2600), 1},
                                           FaultCase{"UploadSignedOut", Step::upload, Fault::unauthorized(), 2},
                                           FaultCase{"DownloadCutOff", Step::download, Fault::dropMidBody(), 1},
                                           FaultCase{"DownloadStalled", Step::download, Fault::stallMidBody(2600), 1},
                                           FaultCase{"DownloadServerError", Step::download, Fault::status(500), 1},
                                           FaultCase{"DownloadWithoutVersion", Step::download, Fault::missingVersion(),
                                                     1},
                                           FaultCase{"DeleteServerError", Step::cloudDelete, Fault::status(500), 1},
                                           FaultCase{"DeleteReplyLost", Step::cloudDelete, Fault::lostReply(), 1},
                                           FaultCase{"DeleteSignedOut", Step::cloudDelete, Fault::unauthorized(), 2}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST_F(SyncTwoDevicesTest, AVersionBumpedBetweenTheListingAndTheUploadIsMerged) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"));
  const long long survey = a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  a->setDraft(survey, 8.75);
  // The gate is set before the cycle starts; otherwise the PUT could pass before there was
  // anything to hold it.
  const std::shared_ptr<SyncServerDouble::Gate> gate =
      server.holdNext("PUT", SyncServerDouble::jobPath(uuid.toStdString()));
  QCoro::Task<> cycle = a->engine.syncNow();
  // Once the PUT is held, the cycle has already chosen its upload from the old listing. Raising
  // the version now makes that choice outdated, which a bump before the cycle would not do.
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  const long long bumped = server.bumpVersion(kSyncUser, uuid.toStdString());
  gate->release();
  awaitTask(std::move(cycle));
  EXPECT_EQ(a->state.statusOf(job), JobSyncStatus::conflictResolved);
  // The merge is stored on top of the bumped version: if the bump gave 2, the merged upload
  // becomes 3.
  EXPECT_EQ(record(uuid)->version, bumped + 1);
  b->sync();
  EXPECT_EQ(b->db()
                .queryFirst(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE job_id = ?"), {*b->idOf(uuid)})
                .value_or(DbRow())
                .asDouble(QStringLiteral("draft_fwd_p")),
            8.75);
  expectConsistent();
}

}  // namespace

namespace {

// The laptop's cycle downloads the office's newer copy to replace its own,
// which had no edits; the surveyor edits the job during the download. The
// edit is merged with the newer copy, never overwritten by it.
TEST_F(SyncTwoDevicesTest, AnEditMadeWhileTheNewerCopyDownloadsIsMergedNotOverwritten) {
  const long long job = a->createJob(QStringLiteral("Soya discharge"));
  const long long survey = a->addSurvey(job, 8.25);
  a->sync();
  b->sync();
  const QString uuid = a->uuidOf(job);
  // Gives the cloud a newer copy while the laptop has no changes, so the laptop's next cycle sets
  // out to replace its own copy.
  b->addSurvey(*b->idOf(uuid), 3.5);
  b->sync();

  const std::shared_ptr<SyncServerDouble::Gate> gate =
      server.holdNext("GET", SyncServerDouble::jobPath(uuid.toStdString()));
  QCoro::Task<> cycle = a->engine.syncNow();
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  // The edit lands while the download is held at the server, after the cycle has decided to
  // replace a job that had no edits.
  a->setDraft(survey, 9.5);
  // Keeps the whole log row, with its time and device, to look for later. value(0) yields an empty
  // string when nothing matches, which the next check turns into a clear failure.
  const QString edit = a->logRows(job).filter(QStringLiteral("|8.25|9.5|")).value(0);
  ASSERT_FALSE(edit.isEmpty());
  gate->release();
  awaitTask(std::move(cycle));
  // More cycles are needed so that the laptop's merged result reaches the cloud and then the
  // office.
  settle();

  // The log row is checked and not the draught column, since the merge may keep the office's
  // survey values while the laptop's edit lives on in the joined log.
  EXPECT_TRUE(a->logRows(job).contains(edit)) << a->logRows(job).join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(b->logRows(*b->idOf(uuid)).contains(edit));
  expectConsistent();
}

}  // namespace
