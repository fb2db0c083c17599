// What one cycle does with each job: the pull's and the push's decisions for
// every combination of server copy and local copy, the merge's edge cases,
// held-back updates of open jobs, hostile downloads, and the account-wide
// operations. The laptop is the device under test; the office computer makes
// the server's changes with real bundles.

#include "core/export/bundle/job_bundle_writer.h"
#include "core/sync/sync_error_code.h"
#include "core/sync/sync_errors.h"
#include "core/sync/sync_store.h"
#include "core/sync/sync_texts.h"
#include "core/utils/app_paths.h"
#include "log_capture.h"
#include "qt_printers.h"
#include "sync_devices.h"

#include <QFile>

using namespace tw;
using namespace tw::test;

namespace {

// One job as both devices know it. Row ids belong to one database, so the job and its survey have
// separate numbers on each side, and uuid is what ties them to the server's copy. The survey ids
// hold until an import replaces the job there; after that, look them up again with surveyOf.
struct Shared {
  long long onA = 0;
  long long onB = 0;
  QString uuid;
  long long surveyA = 0;
  long long surveyB = 0;
};

class SyncJobsTest : public TwoDevicesTest {
 protected:
  // The default initializers of a and b have run by the time this body starts, so both devices
  // exist and can join here. Each test therefore begins with two signed-in devices on one account.
  SyncJobsTest() {
    a->join();
    b->join();
  }

  // A job made on the laptop with one survey, synced to both.
  Shared share(const QString& name = QStringLiteral("Soya discharge"),
               const QString& vessel = QStringLiteral("MV Star")) {
    // The order matters: the first sync uploads the job as version 1, the office's sync imports
    // it, and only then can its ids be read on that side. The laptop's closing sync reads the
    // listing that its own upload changed, so the test's next cycle starts from a settled state.
    Shared s;
    s.onA = a->createJob(name, vessel);
    s.surveyA = a->addSurvey(s.onA, 8.25);
    a->sync();
    b->sync();
    s.uuid = a->uuidOf(s.onA);
    // Needs the office's sync to have imported the job: the optional is dereferenced without a
    // check, so a share() that fails to sync does not return usable ids.
    s.onB = *b->idOf(s.uuid);
    s.surveyB = surveyOf(*b, s.onB);
    a->sync();
    return s;
  }
  static long long surveyOf(SyncDevice& device, long long jobId) {
    // The lowest id is the first survey. The job must have at least one, because the row is
    // dereferenced directly. Tests call this again after an import, when the ids kept in Shared
    // may no longer exist.
    return *device.db()
                .queryFirst(QStringLiteral("SELECT id FROM ds_surveys WHERE job_id = ? ORDER BY id"), {jobId})
                ->asInt(QStringLiteral("id"));
  }
  static std::optional<double> draftOf(SyncDevice& device, long long jobId) {
    // Unlike surveyOf, this copes with a job that has no survey: an empty row stands in for the
    // missing one, so a failed expectation reports a value instead of crashing the test.
    return device.db()
        .queryFirst(QStringLiteral("SELECT draft_fwd_p FROM ds_surveys WHERE job_id = ? ORDER BY id"), {jobId})
        .value_or(DbRow())
        .asDouble(QStringLiteral("draft_fwd_p"));
  }
  // The office changes the job and uploads it.
  void officeEdits(const Shared& s, double draft) {
    // Uses the survey id stored by share(), so the office must not have imported the job again
    // since. After the upload the server is one version ahead of the laptop, for example 2 against
    // 1, which is what makes the laptop's next pull act.
    b->setDraft(s.surveyB, draft);
    b->sync();
  }
  // A deleted copy still has a record and so a version. The answer -1 means that the server has no
  // record of the job at all, which keeps it apart from 0, the number used for a job never
  // uploaded.
  long long version(const QString& uuid) { return record(uuid) ? record(uuid)->version : -1; }
  std::optional<QString> cloudError(SyncDevice& device, long long jobId) {
    return device.jobRow(jobId).asText(QStringLiteral("cloud_error"));
  }
  // The server's copy of uuid replaced with these bytes by "another device".
  void serverHolds(const QString& uuid, const QString& bundlePath) {
    // The bundle is stored under the given uuid whatever job it really contains. The hostile
    // download tests depend on this to make the listing promise one job and the download deliver
    // another.
    QFile file(bundlePath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    server.uploadFromOtherDevice(kSyncUser, uuid.toStdString(), file.readAll().toStdString(), "h",
                                 std::string("Intruder"));
  }

  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
  std::unique_ptr<SyncDevice> b = device(QStringLiteral("Office PC"));
};

// --- The pull ---------------------------------------------------------------

TEST_F(SyncJobsTest, AServerChangeReplacesAnUneditedJob) {
  // The laptop holds version 1 with no edits of its own and the server moves to version 2, so
  // there is nothing to merge and the download simply replaces the local copy.
  const Shared s = share();
  officeEdits(s, 9.5);
  a->sync();
  EXPECT_EQ(draftOf(*a, s.onA), 9.5);
  EXPECT_EQ(a->jobRow(s.onA).asInt(QStringLiteral("cloud_version")), version(s.uuid));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);
  EXPECT_EQ(a->state.recordOf(s.onA)->fromDevice, QStringLiteral("Office PC"));
  // The import writes to the same tables as the surveyor does. If its writes stayed behind as
  // change marks, the laptop would take the downloaded job for local work in the next cycle.
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty")), 0);
  EXPECT_TRUE(a->state.conflictNotices().empty());
  EXPECT_TRUE(QDir(a->docs + QStringLiteral("/../tmp/cloud_sync")).isEmpty());
}

TEST_F(SyncJobsTest, EqualVersionsDownloadNothingWhateverTheLocalEdits) {
  // Both sides are at version 1, so the pull has no reason to download, although the content
  // differs. The local edit is left to the push, which sends it with a single PUT.
  const Shared s = share();
  a->setDraft(s.surveyA, 7.0);
  server.http().clearLog();
  a->sync();
  EXPECT_EQ(gets(), 0u);
  EXPECT_EQ(puts(), 1u);
}

TEST_F(SyncJobsTest, ALowerServerVersionIsStillTakenAfterItsLogLine) {
  // share() leaves both sides at version 1 and the office's upload makes the server's 2, which the
  // test then sets against a local 40. The pull has to act on any difference, not just on a higher
  // number; otherwise the laptop would ignore the server until it passed 40.
  const Shared s = share();
  officeEdits(s, 9.5);
  // The laptop believes in a later version than the server holds now.
  a->db().execute(QStringLiteral("UPDATE jobs SET cloud_version = 40 WHERE id = ?"), {s.onA});
  LogCapture logs;
  a->sync();
  EXPECT_TRUE(logs.contains(QStringLiteral("is below local 40; the cloud copy was recreated")));
  EXPECT_EQ(draftOf(*a, s.onA), 9.5);
  EXPECT_EQ(a->jobRow(s.onA).asInt(QStringLiteral("cloud_version")), version(s.uuid));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);
}

TEST_F(SyncJobsTest, ALiveServerJobWaitingForItsCloudDeleteIsNotImported) {
  const long long job = b->createJob(QStringLiteral("Office job"));
  b->sync();
  const QString uuid = b->uuidOf(job);
  // As if the laptop had deleted its copy while offline.
  a->db().execute(QStringLiteral("INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES (?, "
                                 "'2025-01-01T00:00:00.000Z')"),
                  {uuid});
  // Both devices talk to the same server double and the log is not cleared here, so the count so
  // far is remembered and compared instead of expecting zero.
  const size_t downloads = gets();
  auto cycle = a->engine.syncJob(999);  // a job that does not exist: nothing happens
  awaitTask(std::move(cycle));
  // A full cycle lists the job as live and also sends the queued delete. The pull must respect the
  // queue, or it would bring back a job that the user has already removed here.
  a->sync();
  EXPECT_FALSE(a->idOf(uuid));
  EXPECT_EQ(gets(), downloads);
  EXPECT_TRUE(record(uuid)->deletedAt);
}

TEST_F(SyncJobsTest, AServerChangeToAnOpenJobWaitsForItsEditorToLeave) {
  const Shared s = share();
  // Entered twice, as when two editors show the same job. The open jobs are counted, so the first
  // leave() below must not release the update; only the one that brings the count to zero does.
  a->open.enter(s.onA);
  a->open.enter(s.onA);
  officeEdits(s, 9.5);
  a->sync();
  EXPECT_EQ(draftOf(*a, s.onA), 8.25);
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::waiting);
  ASSERT_EQ(a->state.pendingUpdates().size(), 1u);
  EXPECT_EQ(a->state.pendingUpdates().at(s.onA).device, QStringLiteral("Office PC"));
  a->sync();
  EXPECT_EQ(a->state.pendingUpdates().size(), 1u);  // still open: kept

  a->open.leave(s.onA);
  processEvents();
  EXPECT_EQ(draftOf(*a, s.onA), 8.25);
  a->open.leave(s.onA);  // the last editor: applied by a full cycle
  // No sync is called here: leaving the job is what starts the cycle. Waiting for the engine to be
  // idle as well as for the empty queue makes sure that the cycle has finished before the draft is
  // read.
  ASSERT_TRUE(waitUntil([&] { return a->state.pendingUpdates().empty() && a->engine.isIdle(); }));
  EXPECT_EQ(draftOf(*a, s.onA), 9.5);
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);

  // Nothing waits: applyPending completes at once and asks for nothing.
  server.http().clearLog();
  awaitTask(a->engine.applyPending(s.onA));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncJobsTest, AJobOpenedDuringItsDownloadIsNotOverwritten) {
  for (const bool localEdits : {false, true}) {
    const Shared s = share(localEdits ? QStringLiteral("Edited") : QStringLiteral("Unedited"));
    officeEdits(s, 9.5);
    if (localEdits) a->setDraft(s.surveyA, 6.0);
    // Holding the GET stops the cycle after it has decided to download and before it can import.
    // The job was closed at the decision and is open at the import, so the engine has to look
    // again after the download; without that, the editor's data would change under the surveyor.
    const std::shared_ptr<SyncServerDouble::Gate> gate =
        server.holdNext("GET", SyncServerDouble::jobPath(s.uuid.toStdString()));
    QCoro::Task<> cycle = a->engine.syncNow();
    ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
    a->open.enter(s.onA);  // the surveyor opens the job meanwhile
    gate->release();
    awaitTask(std::move(cycle));
    EXPECT_EQ(draftOf(*a, s.onA), localEdits ? 6.0 : 8.25) << localEdits;
    EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::waiting);
    EXPECT_EQ(a->state.pendingUpdates().count(s.onA), 1u);
    // With local edits this pull would end in a merge, but while the job is open nothing has been
    // merged yet. A notice at this point would announce a result that does not exist.
    EXPECT_TRUE(a->state.conflictNotices().empty());
    a->open.leave(s.onA);
    ASSERT_TRUE(waitUntil([&] { return a->state.pendingUpdates().empty() && a->engine.isIdle(); }));
    EXPECT_EQ(draftOf(*a, s.onA), localEdits ? 6.0 : 9.5);  // the laptop's later edit wins the merge
    EXPECT_EQ(a->state.statusOf(s.onA), localEdits ? JobSyncStatus::conflictResolved : JobSyncStatus::synced);
    a->engine.acknowledgeConflicts();
  }
}

TEST_F(SyncJobsTest, AServerDeleteOfAnUneditedJobDeletesItHereWithoutACloudDelete) {
  const Shared s = share();
  // The photo gives the job a folder on disk, so the test can see that a delete coming from the
  // server removes files as well as rows. The two syncs that follow bring the office up to the
  // version with the photo before it deletes the job.
  a->addPhoto(s.onA, QByteArray("photo"));
  a->sync();
  b->sync();
  b->deleteJob(s.onB);
  b->sync();
  a->open.enter(s.onA);
  a->sync();
  EXPECT_TRUE(a->idOf(s.uuid));  // open: waits
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::waiting);
  a->open.leave(s.onA);
  ASSERT_TRUE(waitUntil([&] { return !a->idOf(s.uuid) && a->engine.isIdle(); }));
  EXPECT_FALSE(QDir(a->docs + QStringLiteral("/photos/%1").arg(s.onA)).exists());
  // Deleting a job on this device normally queues a cloud delete. A delete that came from the
  // server must not, or the laptop would send back a request for a copy that is already deleted.
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 0);
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys")), 0);
  EXPECT_FALSE(a->state.statusOf(s.onA));
  EXPECT_TRUE(a->state.pendingUpdates().empty());
}

TEST_F(SyncJobsTest, AServerDeleteOfAnEditedJobUploadsItOverTheDeletedCopy) {
  const Shared s = share();
  b->deleteJob(s.onB);
  b->sync();
  // Read after the office's delete, so this is the version of the deleted record. The laptop's
  // upload has to name it as the expected version, since the server checks an upload against the
  // record it holds, deleted or not.
  const long long deletedVersion = version(s.uuid);
  a->setDraft(s.surveyA, 6.5);
  server.http().clearLog();
  a->sync();
  ASSERT_TRUE(a->idOf(s.uuid));
  std::vector<HttpRequestRecord> putsMade;
  for (const HttpRequestRecord& r : server.requests()) {
    if (r.method == "PUT") putsMade.push_back(r);
  }
  ASSERT_EQ(putsMade.size(), 1u);
  EXPECT_EQ(putsMade[0].header("X-Expected-Version"), std::to_string(deletedVersion));
  EXPECT_FALSE(record(s.uuid)->deletedAt);
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);
  b->sync();
  // The office deleted its own row earlier, so the job comes back as a new import. Its id is
  // looked up by uuid, because s.onB belonged to the row that is gone.
  ASSERT_TRUE(b->idOf(s.uuid));
  EXPECT_EQ(draftOf(*b, *b->idOf(s.uuid)), 6.5);
}

TEST_F(SyncJobsTest, AJobGoneFromTheServerIsUploadedAgainUnlessItsDeleteWaits) {
  const Shared s = share();
  const Shared kept = share(QStringLiteral("Kept"));
  // Both jobs are now missing from the listing while the laptop still records them as uploaded.
  // What separates them is the queue: a missing job with a waiting delete is finished, and one
  // without is a lost copy that has to be sent again.
  awaitTask(b->engine.deleteAllCloudData());  // the server forgets every copy
  a->db().execute(QStringLiteral("INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES (?, "
                                 "'2025-01-01T00:00:00.000Z')"),
                  {kept.uuid});
  // The listing is empty: the laptop's own delete and the lost copy differ.
  a->db().execute(QStringLiteral("DELETE FROM jobs WHERE id = ?"), {kept.onA});
  a->sync();
  // The lost copy also had version 1, so the number alone does not look like a change. It still
  // proves the upload, because version() would return -1 if the server had no record.
  EXPECT_EQ(version(s.uuid), 1);
  EXPECT_EQ(a->jobRow(s.onA).asInt(QStringLiteral("cloud_version")), 1);
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);
  EXPECT_FALSE(record(kept.uuid));  // its delete counted as done
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 0);
}

TEST_F(SyncJobsTest, ALostCopyWaitingForItsCloudDeleteIsLeftAlone) {
  const Shared s = share();
  awaitTask(b->engine.deleteAllCloudData());
  a->db().execute(QStringLiteral("INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES (?, "
                                 "'2025-01-01T00:00:00.000Z')"),
                  {s.uuid});
  auto cycle = a->engine.syncJob(s.onA);  // one-job cycles send no cloud deletes
  awaitTask(std::move(cycle));
  // The stored version stays at 1: the job is neither reset to a new copy nor uploaded. Sending it
  // here would recreate in the cloud the very job whose delete is still waiting.
  EXPECT_EQ(a->jobRow(s.onA).asInt(QStringLiteral("cloud_version")), 1);
  EXPECT_FALSE(record(s.uuid));
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 1);
}

TEST_F(SyncJobsTest, ServerJobsOfAnotherAccountOrModuleAreSkipped) {
  const Shared s = share();
  const Shared t = share(QStringLiteral("Other module"));
  officeEdits(s, 9.5);
  b->setDraft(t.surveyB, 9.5);
  b->sync();
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = 99 WHERE id = ?"), {s.onA});
  a->db().execute(QStringLiteral("UPDATE jobs SET cargo_type = 'stowage' WHERE id = ?"), {t.onA});
  // share() left a status record for both jobs. Clearing them first means that the empty records
  // expected below show that this cycle wrote none, rather than testing what was there before.
  a->state.reset();
  server.http().clearLog();
  a->sync();
  EXPECT_EQ(draftOf(*a, s.onA), 8.25);
  EXPECT_EQ(draftOf(*a, t.onA), 8.25);
  EXPECT_FALSE(a->state.recordOf(s.onA));
  EXPECT_FALSE(a->state.recordOf(t.onA));
  // Both jobs have a newer version on the server, so a download would be due if they took part.
  // Zero requests shows that owner and module are checked before anything is fetched.
  EXPECT_EQ(puts() + gets(), 0u);
}

TEST_F(SyncJobsTest, PullFailuresKeepThePendingUpdateAndPermanentErrorsDropIt) {
  const Shared s = share();
  a->open.enter(s.onA);
  officeEdits(s, 9.5);
  a->sync();
  ASSERT_EQ(a->state.pendingUpdates().count(s.onA), 1u);
  a->open.leave(s.onA);
  ASSERT_TRUE(waitUntil([&] { return a->engine.isIdle(); }));
  // Applied: the pending update is gone.
  EXPECT_TRUE(a->state.pendingUpdates().empty());

  a->open.enter(s.onA);
  officeEdits(s, 9.75);
  a->sync();
  a->open.leave(s.onA);
  // The download fails (a server error): "pull_failed" keeps the update.
  server.injectFault("GET", SyncServerDouble::jobPath(s.uuid.toStdString()), SyncServerDouble::Fault::status(500), 5);
  // The fault is set after leave() and before the event loop runs again, so the download started
  // by leaving the job meets it. Injecting it before the office's upload and the laptop's earlier
  // sync would mix it into those steps.
  ASSERT_TRUE(waitUntil([&] { return a->engine.isIdle(); }));
  EXPECT_EQ(cloudError(*a, s.onA), QStringLiteral("pull_failed"));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::error);
  EXPECT_EQ(a->state.pendingUpdates().count(s.onA), 1u);
  server.clearFaults();
  // An ordinary cycle is enough to retry: the update was kept, the job is closed and the server
  // answers again. Success clears both the queue entry and the stored error.
  a->sync();
  EXPECT_TRUE(a->state.pendingUpdates().empty());
  EXPECT_EQ(draftOf(*a, s.onA), 9.75);
  EXPECT_FALSE(cloudError(*a, s.onA));

  // A too-large refusal is permanent: the update is dropped after the cycle.
  a->open.enter(s.onA);
  officeEdits(s, 10.0);
  a->sync();
  a->open.leave(s.onA);
  a->db().execute(QStringLiteral("UPDATE jobs SET cloud_error = 'too_large:x' WHERE id = ?"), {s.onA});
  server.injectFault("GET", SyncServerDouble::jobPath(s.uuid.toStdString()), SyncServerDouble::Fault::status(500), 5);
  ASSERT_TRUE(waitUntil([&] { return a->engine.isIdle(); }));
  server.clearFaults();
  EXPECT_EQ(cloudError(*a, s.onA), QStringLiteral("pull_failed"));
  a->db().execute(QStringLiteral("UPDATE jobs SET cloud_error = 'too_large:x' WHERE id = ?"), {s.onA});
  a->state.queueUpdate(PendingUpdate{s.onA, std::nullopt});
  // Giving the row the server's version leaves the pull nothing to download, so unlike in the step
  // before, no failed download can replace the too_large code. The update queued by hand must then
  // be gone after the cycle.
  a->db().execute(QStringLiteral("UPDATE jobs SET cloud_version = ? WHERE id = ?"), {version(s.uuid), s.onA});
  a->sync();
  EXPECT_TRUE(a->state.pendingUpdates().empty());
}

// --- The push ---------------------------------------------------------------

TEST_F(SyncJobsTest, AnUnchangedJobIsNotUploadedAndShowsItsState) {
  const Shared s = share();
  a->db().execute(QStringLiteral("INSERT OR REPLACE INTO sync_dirty (job_id, touched_at) VALUES (?, "
                                 "'2020-01-01T00:00:00.000Z')"),
                  {s.onA});
  // The mark was inserted by hand and no content changed. A mark only says that a row was touched
  // and makes the cycle look at the job; whether to upload depends on the content, so no PUT
  // follows and the mark is still cleared.
  server.http().clearLog();
  a->sync();
  EXPECT_EQ(puts(), 0u);
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty")), 0);
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);
}

TEST_F(SyncJobsTest, ARefusedJobIsNotSentAgainUntilItsContentChanges) {
  const Shared s = share();
  // No real bundle fits in 10 bytes, so the server refuses the next upload for its size. The
  // refusal is stored with the hash of the refused content, and that hash is what later cycles
  // compare with.
  server.setMaxBundleBytes(10);
  a->setDraft(s.surveyA, 6.5);
  a->sync();
  const std::optional<SyncErrorCode> code = SyncErrorCode::parse(cloudError(*a, s.onA));
  ASSERT_TRUE(code);
  EXPECT_EQ(code->code, QStringLiteral("too_large"));
  EXPECT_EQ(code->hash, a->jobRow(s.onA).asText(QStringLiteral("cloud_hash")).has_value()
                            ? std::optional<QString>(JobContentHash::compute(a->document(s.onA)))
                            : std::nullopt);
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::error);
  EXPECT_EQ(a->state.recordOf(s.onA)->error, code->encode());

  // The limit is lifted before the next cycles, so an upload would now succeed. That none is made
  // shows that the stored hash holds the job back, not another refusal by the server.
  server.setMaxBundleBytes(SyncServerDouble::kDefaultMaxBundleBytes);
  server.http().clearLog();
  a->sync();
  a->sync();
  EXPECT_EQ(puts(), 0u);
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::error);

  // Changing 6.5 to 6.75 gives the job a new hash, which no longer matches the refused one. That
  // alone makes the job eligible again and clears the stored error after the upload.
  a->setDraft(s.surveyA, 6.75);
  a->sync();
  EXPECT_EQ(puts(), 1u);
  EXPECT_FALSE(cloudError(*a, s.onA));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);
}

TEST_F(SyncJobsTest, UploadFailuresAreStoredPerJobAndTheNextJobFollows) {
  const Shared s = share(QStringLiteral("First"));
  const Shared t = share(QStringLiteral("Second"));
  a->setDraft(s.surveyA, 1.0);
  a->setDraft(t.surveyA, 2.0);
  // The fault is tied to the first job's path, so the second upload in the same cycle goes
  // through. One job's failure must be kept on its own row and must not end the loop over the
  // others.
  server.injectFault("PUT", SyncServerDouble::jobPath(s.uuid.toStdString()), SyncServerDouble::Fault::status(500));
  a->sync();
  EXPECT_EQ(cloudError(*a, s.onA), QStringLiteral("server_error"));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::error);
  EXPECT_FALSE(cloudError(*a, t.onA));
  EXPECT_EQ(a->state.statusOf(t.onA), JobSyncStatus::synced);
  // A retryable error counts as local work and is sent by the next cycle.
  a->sync();
  EXPECT_FALSE(cloudError(*a, s.onA));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);

  server.injectFault("PUT", SyncServerDouble::jobPath(s.uuid.toStdString()), SyncServerDouble::Fault::status(422));
  a->setDraft(s.surveyA, 1.5);
  a->sync();
  EXPECT_TRUE(cloudError(*a, s.onA)->startsWith(QStringLiteral("bad_bundle:")));
}

TEST_F(SyncJobsTest, AConflictAtVersionZeroIsRetriedOnceAsANewCopy) {
  const Shared s = share();
  a->setDraft(s.surveyA, 6.5);
  // A reply saying the server holds no live copy (version 0).
  server.injectFault("PUT", SyncServerDouble::jobPath(s.uuid.toStdString()),
                     SyncServerDouble::Fault::status(409, R"({"version":0})"));
  // The server really holds version 1, and just the injected reply claims 0. The first PUT expects
  // 1, the retry expects 0, meaning no copy yet, and the real server refuses that one. The count
  // below is a minimum because the merge that follows may upload too.
  server.http().clearLog();
  auto cycle = a->engine.syncJob(s.onA);
  awaitTask(std::move(cycle));
  std::vector<std::string> expected;
  for (const HttpRequestRecord& r : server.requests()) {
    if (r.method == "PUT") expected.push_back(r.header("X-Expected-Version"));
  }
  // The retry as a new copy meets the live copy, which the merge then takes up.
  ASSERT_GE(expected.size(), 2u);
  EXPECT_EQ(expected[0], "1");
  EXPECT_EQ(expected[1], "0");
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::conflictResolved);
}

TEST_F(SyncJobsTest, JobsThatDoNotTakePartAreNeverUploaded) {
  const long long unowned = a->createJob(QStringLiteral("Unowned"));
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = NULL WHERE id = ?"), {unowned});
  const long long foreign = a->createJob(QStringLiteral("Foreign"));
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = 99 WHERE id = ?"), {foreign});
  // Cleared once for both cycles below, so the single PUT count covers the full cycle with the
  // unowned and foreign jobs as well as the one-job cycle of the job that is leaving.
  server.http().clearLog();
  a->sync();
  // A job whose UUID waits for its cloud delete; a one-job cycle sends no
  // delete, so the UUID stays queued.
  const long long leaving = a->createJob(QStringLiteral("Leaving"));
  a->db().execute(QStringLiteral("INSERT INTO sync_pending_deletes (job_uuid, requested_at) VALUES (?, "
                                 "'2025-01-01T00:00:00.000Z')"),
                  {a->uuidOf(leaving)});
  auto oneJob = a->engine.syncJob(leaving);
  awaitTask(std::move(oneJob));
  EXPECT_EQ(puts(), 0u);
  EXPECT_EQ(server.count("DELETE", SyncServerDouble::jobPath(a->uuidOf(leaving).toStdString())), 0u);
  for (const long long job : {unowned, foreign, leaving}) EXPECT_FALSE(record(a->uuidOf(job))) << job;
}

TEST_F(SyncJobsTest, CloudDeletesAreSentByFullCyclesAndKeptWhenTheyFail) {
  const Shared s = share(QStringLiteral("First"));
  const Shared t = share(QStringLiteral("Second"));
  a->deleteJob(s.onA);
  a->deleteJob(t.onA);
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 2);
  server.injectFault("DELETE", SyncServerDouble::jobPath(s.uuid.toStdString()), SyncServerDouble::Fault::status(500));
  LogCapture logs;
  a->sync();
  EXPECT_TRUE(logs.contains(QStringLiteral("[Sync] delete ") + s.uuid + QStringLiteral(" failed, kept for retry")));
  EXPECT_FALSE(record(s.uuid)->deletedAt);
  EXPECT_TRUE(record(t.uuid)->deletedAt);
  // Just the failed delete is still queued. Entries are removed one by one as the server confirms
  // them, so a failure neither loses its own entry nor blocks the others.
  EXPECT_EQ(SyncStore::pendingDeletes(a->db()), QStringList{s.uuid});
  // Answered "not found": done all the same.
  server.injectFault("DELETE", SyncServerDouble::jobPath(s.uuid.toStdString()),
                     SyncServerDouble::Fault::status(404, R"({"error":"not_found"})"));
  a->sync();
  EXPECT_TRUE(SyncStore::pendingDeletes(a->db()).isEmpty());
}

TEST_F(SyncJobsTest, AJobDeletedWhileItsFirstUploadRunsDoesNotComeBack) {
  const long long job = a->createJob(QStringLiteral("Short-lived"));
  const QString uuid = a->uuidOf(job);
  const std::shared_ptr<SyncServerDouble::Gate> gate =
      server.holdNext("PUT", SyncServerDouble::jobPath(uuid.toStdString()));
  QCoro::Task<> cycle = a->engine.syncNow();
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  // Its upload is on its way and may reach the cloud: the delete is queued
  // at the version known so far, and then at the version the upload made,
  // both with the fingerprint of the copy deleted.
  const QString deletedPrint = a->fingerprint(job);
  // The fingerprint had to be taken before this line, because the job's rows are gone afterwards.
  // The queued version is 0, as the upload held at the gate has not yet reported one.
  a->deleteJob(job);
  EXPECT_EQ(SyncStore::pendingDeleteEntries(a->db()),
            (std::vector<SyncStore::PendingDelete>{{uuid, std::optional<long long>(0), deletedPrint}}));
  gate->release();
  awaitTask(std::move(cycle));
  EXPECT_EQ(SyncStore::pendingDeleteEntries(a->db()),
            (std::vector<SyncStore::PendingDelete>{{uuid, std::optional<long long>(1), deletedPrint}}));
  EXPECT_FALSE(a->state.statusOf(job));
  // The upload did create version 1 in the cloud, so this cycle has to delete it. With the entry
  // still at version 0, the delete would name a version that is not the one the server holds.
  a->sync();
  EXPECT_TRUE(record(uuid)->deletedAt);
  b->sync();
  EXPECT_FALSE(b->idOf(uuid));
}

// --- The merge --------------------------------------------------------------

TEST_F(SyncJobsTest, AConflictWithIdenticalContentAdoptsTheServerCopy) {
  const Shared s = share();
  // Both make the same change; the office uploads first.
  b->rename(s.onB, QStringLiteral("Same name"));
  b->sync();
  // The edit clock moves on one minute with each edit. Turning it back by one gives the second
  // rename the office's time; with a different updated_at the two copies would not be identical
  // and a real merge would follow.
  edits.clock->advance(-std::chrono::minutes(1));  // the same moment, so the same updated_at
  a->rename(s.onA, QStringLiteral("Same name"));
  LogCapture logs;
  server.http().clearLog();
  a->sync();
  EXPECT_EQ(puts(), 0u);
  EXPECT_TRUE(logs.contains(QStringLiteral("identical copy adopted at version %1").arg(version(s.uuid))));
  EXPECT_EQ(a->jobRow(s.onA).asInt(QStringLiteral("cloud_version")), version(s.uuid));
  // The stored hash has to be that of the local content as well as the version being the server's.
  // If just the version were adopted, the next cycle would still see an unsent edit and upload the
  // job.
  EXPECT_EQ(a->jobRow(s.onA).asText(QStringLiteral("cloud_hash")), JobContentHash::compute(a->document(s.onA)));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::synced);
  EXPECT_TRUE(a->state.conflictNotices().empty());
}

TEST_F(SyncJobsTest, TheLaterEditWinsAndTheLogsAreJoinedOnce) {
  // A blank name and an empty vessel leave the notice nothing to call the job by, which is why its
  // text below falls back to "A job".
  const Shared s = share(QStringLiteral(" "), QString());
  // The laptop edits last: its copy wins, the office's log rows join it.
  b->setDraft(s.surveyB, 9.0);
  // Edited after the office, at 08:05 against 08:04, yet synced after it too, so the office's copy
  // reaches the server first. The time of the edit decides the winner, not the order of the
  // uploads: 7.0 stays.
  a->setDraft(s.surveyA, 7.0);
  b->sync();
  a->sync();
  EXPECT_EQ(draftOf(*a, s.onA), 7.0);
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::conflictResolved);
  ASSERT_EQ(a->state.conflictNotices().size(), 1u);
  EXPECT_EQ(a->state.conflictNotices()[0].vessel, QStringLiteral("A job"));
  const QStringList log = a->logRows(s.onA);
  EXPECT_EQ(log.count(QStringLiteral("Fwd P|8.25|9|2025-03-05T08:04:00.000Z|Office PC")), 1)
      << log.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(log.count(QStringLiteral("Fwd P|8.25|7|2025-03-05T08:05:00.000Z|Deck laptop")), 1);
  // A later cycle leaves the merged status until the notice is read.
  a->sync();
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::conflictResolved);
  b->sync();
  // The office imports the merged copy and ends with the same rows as the laptop. Its own row must
  // come back once, not twice, although it had been there before the merge.
  EXPECT_EQ(b->logRows(s.onB), log);
  EXPECT_EQ(draftOf(*b, s.onB), 7.0);

  // A second merge of the same job replaces the notice (imports renumbered the surveys).
  b->setDraft(surveyOf(*b, s.onB), 9.5);
  a->setDraft(surveyOf(*a, s.onA), 7.5);
  b->sync();
  a->sync();
  EXPECT_EQ(a->state.conflictNotices().size(), 1u);
}

TEST_F(SyncJobsTest, UnionEntryLogMatchesSurveysByServerId) {
  const Shared s = share();
  const QString surveyServerId =
      a->db()
          .queryFirst(QStringLiteral("SELECT server_id FROM ds_surveys WHERE id = ?"), {s.surveyA})
          ->asText(QStringLiteral("server_id"))
          .value();
  // The ids 70, 71 and 12 are numbers from another database and mean nothing here. A survey row is
  // placed through its server_id, and a row with a job id but no survey goes to the job passed in,
  // whatever number it carried.
  const Json tables = Json::parse(QStringLiteral(R"({
    "ds_surveys": [{"id": 70, "server_id": "%1"}, {"id": 71, "server_id": "elsewhere"}, {"id": "x", "server_id": "y"}],
    "ds_entry_log": [
      {"id": 3, "survey_id": 70, "job_id": null, "field_key": "Aft P", "old_value": null, "new_value": "5", "changed_at": "2025-03-06T10:00:00.000Z"},
      {"id": 4, "survey_id": 70, "job_id": null, "field_key": "Aft P", "old_value": null, "new_value": "5", "changed_at": "2025-03-06T10:00:00.000Z"},
      {"id": 2, "survey_id": 71, "job_id": null, "field_key": "Aft S", "old_value": "1", "new_value": "2", "changed_at": "2025-03-06T09:00:00.000Z"},
      {"id": 1, "survey_id": null, "job_id": 12, "field_key": "LBP", "old_value": 180.5, "new_value": "181", "changed_at": "2025-03-06T08:00:00.000Z", "device_label": "Bridge"},
      "not a row"
    ]})")
                                      .arg(surveyServerId)
                                      .toStdString());
  const QStringList before = a->logRows(s.onA);
  // Two of the five entries are added. Row 3 matches the local survey and row 1 belongs to the
  // job; row 4 repeats row 3 under another id, row 2 points to a survey unknown here, and the last
  // is not an object. The id is therefore no part of what makes a row the same.
  EXPECT_EQ(SyncEngine::unionEntryLog(a->db(), s.onA, tables, QStringLiteral("Fallback")), 2);
  const QStringList after = a->logRows(s.onA);
  EXPECT_EQ(after.size(), before.size() + 2);
  EXPECT_TRUE(after.contains(QStringLiteral("Aft P|null|5|2025-03-06T10:00:00.000Z|Fallback")));
  EXPECT_TRUE(after.contains(QStringLiteral("LBP|180.5|181|2025-03-06T08:00:00.000Z|Bridge")));
  // Joining the same rows again adds nothing.
  EXPECT_EQ(SyncEngine::unionEntryLog(a->db(), s.onA, tables, QStringLiteral("Fallback")), 0);
  // The local rows are known too: a copy of the job's own log adds nothing.
  EXPECT_EQ(SyncEngine::unionEntryLog(a->db(), s.onA, SyncEngine::moduleTables(a->document(s.onA)),
                                      QStringLiteral("Fallback")),
            0);
}

TEST_F(SyncJobsTest, LastEditReadsTheLogThenTheJobRowThenTheEpoch) {
  // In the first case 12:00+01:00 is 11:00 UTC, which is later than 10:30 UTC, so times are
  // compared after conversion, and the unreadable one is skipped. The job row's date counts when
  // the log is empty; with neither, the result is the epoch, so such a copy loses to any dated
  // one.
  const auto doc = [](const char* text) { return Json::parse(text); };
  EXPECT_EQ(SyncEngine::lastEdit(doc(R"({"core":{"jobs":[{"updated_at":"2025-01-01T00:00:00Z"}]},
      "module":{"ds_entry_log":[{"changed_at":"2025-03-01T10:00:00Z"},{"changed_at":"bad"},
      {"changed_at":"2025-03-01T12:00:00+01:00"},{"changed_at":"2025-03-01T10:30:00Z"}]}})")),
            *parseIsoTime("2025-03-01T11:00:00Z"));
  EXPECT_EQ(SyncEngine::lastEdit(doc(R"({"core":{"jobs":[{"updated_at":"2025-01-01T00:00:00Z"}]},
      "module":{"ds_entry_log":[]}})")),
            *parseIsoTime("2025-01-01T00:00:00Z"));
  EXPECT_EQ(SyncEngine::lastEdit(doc(R"({"core":{"jobs":[]},"module":"x"})")), TimePoint{});
  // Keeps just the tables that are arrays, and in them just the rows that are objects: the 1 and
  // the table "b" are dropped. A module that is not an object gives an empty object, so callers
  // can loop over damaged input without checks.
  EXPECT_EQ(SyncEngine::moduleTables(doc(R"({"module":{"a":[1,{"x":1}],"b":"no"}})")).dump(), R"({"a":[{"x":1}]})");
  EXPECT_EQ(SyncEngine::moduleTables(doc(R"({"module":[]})")).dump(), "{}");
}

TEST_F(SyncJobsTest, ATieGoesToTheServerCopyWithTheLocalRowsKept) {
  const Shared s = share();
  // Same edit time on both: the server copy wins, the laptop's row comes back.
  b->setDraft(s.surveyB, 9.0);
  // Turns the clock back by the minute the office's edit used, so both edits carry 08:04. The
  // outcome then depends on the tie rule alone: 9.0 from the server wins.
  edits.clock->advance(-std::chrono::minutes(1));
  a->setDraft(s.surveyA, 7.0);
  a->db().execute(QStringLiteral("UPDATE ds_entry_log SET device_label = NULL WHERE new_value = '7'"));
  b->sync();
  a->sync();
  EXPECT_EQ(draftOf(*a, s.onA), 9.0);
  // The label of the laptop's row was set to null before the merge, yet it returns as "Deck
  // laptop". Local rows without a label get this device's name when they are joined to the server
  // copy, so their origin is not lost.
  const QStringList log = a->logRows(s.onA);
  EXPECT_EQ(log.count(QStringLiteral("Fwd P|8.25|7|2025-03-05T08:04:00.000Z|Deck laptop")), 1)
      << log.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(a->state.conflictNotices().at(0).device, QStringLiteral("Office PC"));
}

TEST_F(SyncJobsTest, AMergeWhoseUploadMeetsAnotherConflictRetriesNextCycle) {
  const Shared s = share();
  b->setDraft(s.surveyB, 9.0);
  b->sync();
  a->setDraft(s.surveyA, 7.0);
  // The server moves on between the merge's download and its upload.
  server.injectFault("PUT", SyncServerDouble::jobPath(s.uuid.toStdString()),
                     SyncServerDouble::Fault::status(409, R"({"version":99,"device_label":"Office PC"})"), 3);
  // The merge itself succeeds here, but its upload is refused, so the job is marked with a
  // conflict instead of being reported as merged. The version 99 exists just in the injected
  // reply; the server's copy has not moved, and the next cycle can finish the merge.
  a->sync();
  EXPECT_EQ(cloudError(*a, s.onA), QStringLiteral("conflict"));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::error);
  a->sync();
  EXPECT_FALSE(cloudError(*a, s.onA));
  EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::conflictResolved);
}

// --- Hostile downloads --------------------------------------------------------

TEST_F(SyncJobsTest, ADownloadThatIsNotTheRequestedJobImportsNothing) {
  const Shared s = share();
  const long long other = b->createJob(QStringLiteral("Other job"));
  // Three kinds of wrong bundle are prepared: another job, a backup made by exportAll, and a job
  // of another module. The last carries the uuid that the server will list, so a check of the uuid
  // alone would let it in.
  const QString otherBundle = env.scratchDir() + QStringLiteral("/other.twjob");
  awaitTask(b->writer().exportJob(other, otherBundle));
  const QString backup = env.scratchDir() + QStringLiteral("/backup.twjob");
  awaitTask(b->writer().exportAll({}, backup));
  const long long stowage = b->createJob(QStringLiteral("Stowage"));
  b->db().execute(QStringLiteral("UPDATE jobs SET cargo_type = 'stowage', job_uuid = 'aaaa-new' WHERE id = ?"),
                  {stowage});
  JobBundleCollaborators collaborators = b->bundleCollaborators();
  // Returns the draft survey codec for any cargo type, which lets the writer export a job marked
  // as stowage. The result is a well-formed bundle whose only fault is its module.
  collaborators.codecFor = [](const QString&) { return DsJobBundleCodec::shared(); };
  const QString module = env.scratchDir() + QStringLiteral("/module.twjob");
  awaitTask(JobBundleWriter(collaborators).exportJob(stowage, module));

  const QList<long long> countsBefore = {a->count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs")),
                                         a->count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys"))};
  // A new server job whose bundle is another job, a backup, another module.
  serverHolds(QStringLiteral("aaaa-new"), module);
  a->sync();
  EXPECT_FALSE(a->idOf(QStringLiteral("aaaa-new")));
  for (const QString& hostile : {otherBundle, backup}) {
    serverHolds(QStringLiteral("bbbb-new"), hostile);
    a->sync();
    EXPECT_FALSE(a->idOf(QStringLiteral("bbbb-new")));
  }
  EXPECT_EQ(countsBefore, (QList<long long>{a->count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs")),
                                            a->count(QStringLiteral("SELECT COUNT(*) AS c FROM ds_surveys"))}));
  // A change to a shared job whose bundle is another job: "pull_failed".
  for (const QString& hostile : {otherBundle, backup}) {
    // Cleared on each pass. Otherwise the pull_failed left by the first bundle would satisfy the
    // expectation for the second even if that one had been accepted.
    a->db().execute(QStringLiteral("UPDATE jobs SET cloud_error = NULL WHERE id = ?"), {s.onA});
    serverHolds(s.uuid, hostile);
    a->sync();
    EXPECT_EQ(cloudError(*a, s.onA), QStringLiteral("pull_failed"));
    EXPECT_EQ(a->state.statusOf(s.onA), JobSyncStatus::error);
    EXPECT_EQ(draftOf(*a, s.onA), 8.25);
    EXPECT_FALSE(a->idOf(b->uuidOf(other)));
  }
  // Rejected downloads must be removed from the temporary folder as well as imported ones. A file
  // left for each failed cycle would pile up, since the pull is tried again.
  EXPECT_TRUE(QDir(a->docs + QStringLiteral("/../tmp/cloud_sync")).isEmpty());
}

// --- Account-wide operations ---------------------------------------------------

TEST_F(SyncJobsTest, OperationsWhileSignedOut) {
  awaitTask(a->auth.logout());
  ASSERT_TRUE(waitUntil([&] { return !a->engine.isActive(); }));
  server.http().clearLog();
  for (int op = 0; op < 3; ++op) {
    try {
      if (op == 0) awaitTask(a->engine.recentlyDeleted());
      if (op == 1) awaitTask(a->engine.restore(QStringLiteral("u")));
      if (op == 2) awaitTask(a->engine.deleteAllCloudData());
      // Reached when the call returns normally, so each of the three operations has to throw. The
      // empty request log checked after the loop shows that they fail before contacting the
      // server.
      ADD_FAILURE() << "operation " << op << " succeeded";
    } catch (const SyncUnauthorized& error) {
      EXPECT_EQ(error.detail(), QStringLiteral("not signed in"));
    }
  }
  EXPECT_TRUE(server.requests().empty());
  // Unowned jobs are counted, not claimed.
  const long long job = a->createJob(QStringLiteral("Before sign-in"));
  EXPECT_EQ(a->jobRow(job).asInt(QStringLiteral("owner_user_id")), std::nullopt);
  EXPECT_EQ(a->engine.unownedDsJobCount(), 1);
  EXPECT_EQ(awaitTask(a->engine.claimUnownedDsJobs()), 0);
  // Switching sync while signed out stores nothing.
  awaitTask(a->engine.setEnabled(false));
  // The switch is stored per account. With nobody signed in there is no account to store it for,
  // so the user's earlier choice is still on at the next sign-in.
  EXPECT_TRUE(awaitTask(a->state.isEnabled(kSyncUser)));
}

TEST_F(SyncJobsTest, ClaimingTakesOnlyUnownedDraftSurveyJobs) {
  // Sync is switched off first because claiming jobs asks for a cycle when it is on. This way the
  // claim can be checked by itself, and the empty request log at the end has a clear meaning.
  awaitTask(a->engine.setEnabled(false));
  const long long mine = a->createJob(QStringLiteral("Mine"));
  const long long unowned = a->createJob(QStringLiteral("Unowned"));
  const long long stowage = a->createJob(QStringLiteral("Stowage"));
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = NULL WHERE id IN (?, ?)"), {unowned, stowage});
  a->db().execute(QStringLiteral("UPDATE jobs SET cargo_type = 'stowage' WHERE id = ?"), {stowage});
  server.http().clearLog();
  // Two jobs have no owner, but the count is 1, since the stowage job belongs to another module.
  // The count and the claim must apply the same rule, or the user would be offered a number that
  // claiming does not reach.
  EXPECT_EQ(a->engine.unownedDsJobCount(), 1);
  EXPECT_EQ(awaitTask(a->engine.claimUnownedDsJobs()), 1);
  EXPECT_EQ(a->jobRow(unowned).asInt(QStringLiteral("owner_user_id")), kSyncUser);
  EXPECT_EQ(a->jobRow(stowage).asInt(QStringLiteral("owner_user_id")), std::nullopt);
  EXPECT_EQ(a->engine.unownedDsJobCount(), 0);
  processEvents(10);
  EXPECT_TRUE(server.requests().empty());  // sync is off: no cycle
  (void)mine;
}

TEST_F(SyncJobsTest, DeletingAllCloudDataChangesNothingHereWhenTheServerFails) {
  const Shared s = share();
  a->deleteJob(*a->idOf(share(QStringLiteral("Gone")).uuid));
  server.injectFault("DELETE", SyncServerDouble::kMePath, SyncServerDouble::Fault::status(500));
  // Hold the pending delete so it is still queued.
  server.injectFault("DELETE", "", SyncServerDouble::Fault::status(500), 0);
  EXPECT_THROW(awaitTask(a->engine.deleteAllCloudData()), SyncServerError);
  // The server's delete comes first, and the local state changes after it succeeds. Resetting
  // versions, the queue or the switch before that would leave the laptop believing that the cloud
  // is empty while the copies are still there.
  EXPECT_EQ(a->jobRow(s.onA).asInt(QStringLiteral("cloud_version")), version(s.uuid));
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 1);
  EXPECT_TRUE(a->engine.isActive());
  EXPECT_TRUE(awaitTask(a->state.isEnabled(kSyncUser)));

  awaitTask(a->engine.deleteAllCloudData());
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_pending_deletes")), 0);
  // Version 0 marks a job as never uploaded. With all jobs back at 0, switching sync on again
  // treats them as new copies instead of expecting versions that the server no longer has.
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM jobs WHERE cloud_version <> 0")), 0);
  EXPECT_EQ(a->state.phase(), SyncPhase::disabled);
}

TEST_F(SyncJobsTest, RefreshedStatusesKeepUnreadMergesAndShowEditsAsWaiting) {
  const Shared merged = share(QStringLiteral("Merged"));
  const Shared edited = share(QStringLiteral("Edited"));
  const Shared failed = share(QStringLiteral("Failed"));
  const Shared clean = share(QStringLiteral("Clean"));
  a->state.setJobStatus(merged.onA, JobSyncStatus::conflictResolved);
  a->state.addConflictNotice(ConflictNotice{QStringLiteral("Office PC"), merged.onA, QStringLiteral("MV Star")});
  // No trigger marks a change to hold_count, so the waiting status expected for this job has to
  // come from comparing its content with what was last synced, not from a change mark.
  a->db().execute(QStringLiteral("UPDATE jobs SET hold_count = 3 WHERE id = ?"), {edited.onA});
  a->db().execute(QStringLiteral("UPDATE jobs SET cloud_error = 'server_error' WHERE id = ?"), {failed.onA});
  awaitTask(a->engine.refreshLocalStatuses());
  EXPECT_EQ(a->state.statusOf(merged.onA), JobSyncStatus::conflictResolved);
  EXPECT_EQ(a->state.statusOf(edited.onA), JobSyncStatus::waiting);
  EXPECT_EQ(a->state.statusOf(failed.onA), JobSyncStatus::error);
  EXPECT_EQ(a->state.recordOf(failed.onA)->error, QStringLiteral("server_error"));
  EXPECT_EQ(a->state.statusOf(clean.onA), JobSyncStatus::synced);
  EXPECT_TRUE(a->state.recordOf(clean.onA)->syncedAt);
}

// The bundle a job goes to the cloud in waits in the program's private
// temporary folder. Where none can be made (the shared temporary folder is
// a file here), the job says so in words, naming the place, and the log has
// the push's failure; once a folder can be made (another user having taken
// every name the program once tried there), the job goes.
using SyncPrivateFolderTest = TwoDevicesTest;

TEST_F(SyncPrivateFolderTest, AJobWithoutAPrivateFolderForItsBundleSaysWhereAndGoesOnceThereIsOne) {
  const TakenSharedTemporaryFolder shared(env.scratchDir() + QStringLiteral("/shared-tmp"));
  if (!shared.taken()) GTEST_SKIP() << "needs the super-user to act as another user";
  SyncDeviceSettings settings;
  // Given as a function, so the folder is worked out when it is asked for. The laptop is built
  // before TMPDIR changes and must still see the changed value later.
  settings.tempRoot = [] { return AppPaths::tempRoot() + QStringLiteral("/cloud_sync"); };
  std::unique_ptr<SyncDevice> laptop = device(QStringLiteral("Deck laptop"), settings);
  laptop->join();
  const QString notAFolder = env.scratchDir() + QStringLiteral("/not-a-folder");
  {
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a file where the shared temporary folder should be");
  }

  long long job = 0;
  {
    // Lasts to the end of this block. The sync after it therefore runs with the former
    // environment, and a private folder can be made again.
    const ScopedEnvironmentVariable unusable("TMPDIR", notAFolder);
    LogCapture log;
    job = laptop->createJob(QStringLiteral("Soya discharge"), QStringLiteral("MV Star"));
    laptop->sync();
    const std::optional<QString> stored = laptop->jobRow(job).asText(QStringLiteral("cloud_error"));
    EXPECT_EQ(stored, QStringLiteral("no_private_folder"));
    EXPECT_EQ(laptop->state.statusOf(job), JobSyncStatus::error);
    EXPECT_EQ(syncErrorReason(stored),
              QStringLiteral("Could not prepare this job for the cloud: Tidewick could not make a private folder for "
                             "its temporary files in %1. It will try again shortly.")
                  .arg(notAFolder));
    EXPECT_GE(
        log.count(QStringLiteral(" failed: Tidewick could not make a private folder for its temporary files in ") +
                  notAFolder),
        1)
        << log.all().toStdString();
    EXPECT_FALSE(record(laptop->uuidOf(job)));
  }

  // The job was not edited in between, so this upload happens because no_private_folder counts as
  // a passing error. Were it handled like a refusal by the server, the job would wait for its
  // content to change.
  laptop->sync();
  EXPECT_FALSE(laptop->jobRow(job).asText(QStringLiteral("cloud_error")));
  EXPECT_EQ(laptop->state.statusOf(job), JobSyncStatus::synced);
  EXPECT_TRUE(record(laptop->uuidOf(job)));
}

}  // namespace
