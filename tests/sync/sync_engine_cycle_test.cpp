// The engine's frame: when it syncs, how requests made during a cycle are
// merged, what a cycle costs when nothing changed, how it settles change
// marks, and how signing in, switching sync off and on, and failed cycles
// move its phase. One device against the sync server double.

#include "core/sync/sync_store.h"
#include "qt_printers.h"
#include "sync_devices.h"

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

class SyncCycleTest : public TwoDevicesTest {
 protected:
  size_t listings() const { return server.count("GET", SyncServerDouble::kJobsPath); }
  bool uploaded(SyncDevice& device, long long jobId) { return record(device.uuidOf(jobId)).has_value(); }
  std::shared_ptr<SyncServerDouble::Gate> holdListing() { return server.holdNext("GET", SyncServerDouble::kJobsPath); }

  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
};

// What runs after a cycle of `running` when `requests` are made while it runs.
struct MergeCase {
  const char* name;
  int running;                // 0: a full cycle, else the job (1-based index)
  std::vector<int> requests;  // 0: syncNow, else syncJob of that job
  size_t listings;            // cycles run in all
  std::vector<bool> uploaded;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class SyncMergeTest : public SyncCycleTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(SyncMergeTest, RequestsDuringACycleAreMerged) {
  const MergeCase& c = GetParam();
  a->join();
  const std::vector<long long> jobs = {a->createJob(QStringLiteral("One")), a->createJob(QStringLiteral("Two")),
                                       a->createJob(QStringLiteral("Three"))};
  server.http().clearLog();
  const auto scopeOf = [&](int request) {
    return request == 0 ? a->engine.syncNow() : a->engine.syncJob(jobs[size_t(request - 1)]);
  };
  const std::shared_ptr<SyncServerDouble::Gate> gate = holdListing();
  QCoro::Task<> first = scopeOf(c.running);
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  std::vector<QCoro::Task<>> later;
  for (int request : c.requests) later.push_back(scopeOf(request));
  gate->release();
  awaitTask(std::move(first));
  // Every requester's task ends with the loop's last follow-up.
  for (QCoro::Task<>& task : later) awaitTask(std::move(task));
  EXPECT_EQ(listings(), c.listings);
  for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(uploaded(*a, jobs[i]), c.uploaded[i]) << "job " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Scopes, SyncMergeTest,
                         ::testing::Values(MergeCase{"TwoFullDuringFull", 0, {0, 0}, 2, {true, true, true}},
                                           MergeCase{"JobDuringFull", 0, {1}, 1, {true, true, true}},
                                           MergeCase{"SameJobDuringJob", 1, {1}, 1, {true, false, false}},
                                           MergeCase{"OtherJobDuringJob", 1, {2}, 2, {true, true, false}},
                                           MergeCase{"TwoOtherJobsBecomeFull", 1, {2, 3}, 2, {true, true, true}},
                                           MergeCase{"FullDuringJob", 1, {0}, 2, {true, true, true}}),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST_F(SyncCycleTest, AOneJobCycleOfAJobNotTakingPartEndsAtOnce) {
  a->join();
  const long long foreign = a->createJob(QStringLiteral("Other account"));
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = 99 WHERE id = ?"), {foreign});
  const long long stowage = a->createJob(QStringLiteral("Stowage"));
  a->db().execute(QStringLiteral("UPDATE jobs SET cargo_type = 'stowage' WHERE id = ?"), {stowage});
  a->state.setPhase(SyncPhase::offline, QStringLiteral("earlier"));
  server.http().clearLog();
  for (const long long jobId : {foreign, stowage, 999LL}) {
    awaitTask(a->engine.syncJob(jobId));
    EXPECT_EQ(a->state.phase(), SyncPhase::offline);
    EXPECT_EQ(a->state.error(), QStringLiteral("earlier"));
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncCycleTest, AnUnchangedListingWithoutLocalWorkCostsOneRequest) {
  a->join();
  const long long job = a->createJob(QStringLiteral("One"));
  a->addSurvey(job, 7.5);
  a->sync();
  a->sync();  // the first cycle's own upload changed the listing
  server.http().clearLog();
  const std::optional<TimePoint> before = a->state.lastSyncedAt();
  a->sync();
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, SyncServerDouble::kJobsPath);
  EXPECT_EQ(a->state.phase(), SyncPhase::idle);
  EXPECT_TRUE(a->state.lastSyncedAt());
  (void)before;

  // Local work of each kind makes the cycle run in full.
  a->setDraft(*a->db().queryFirst(QStringLiteral("SELECT id FROM ds_surveys"))->asInt(QStringLiteral("id")), 7.75);
  server.http().clearLog();
  a->sync();
  EXPECT_EQ(server.count("PUT", SyncServerDouble::jobPath(a->uuidOf(job).toStdString())), 1u);
}

TEST_F(SyncCycleTest, AChangeMadeWhileACycleRunsSurvivesItsSettle) {
  a->join();
  const long long first = a->createJob(QStringLiteral("First"));
  const long long second = a->createJob(QStringLiteral("Second"));
  const long long survey = a->addSurvey(first, 7.5);
  const std::shared_ptr<SyncServerDouble::Gate> gate =
      server.holdNext("PUT", SyncServerDouble::jobPath(a->uuidOf(second).toStdString()));
  QCoro::Task<> cycle = a->engine.syncNow();
  ASSERT_TRUE(waitUntil([&] { return gate->held(); }));
  // The first job was uploaded already; the surveyor types on.
  a->setDraft(survey, 7.25);
  gate->release();
  awaitTask(std::move(cycle));
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty WHERE job_id = ?"), {first}), 1);
  const long long version = record(a->uuidOf(first))->version;
  a->sync();
  EXPECT_EQ(record(a->uuidOf(first))->version, version + 1);
  EXPECT_EQ(a->count(QStringLiteral("SELECT COUNT(*) AS c FROM sync_dirty")), 0);
}

TEST_F(SyncCycleTest, SigningInSwitchingOffAndOnAgain) {
  // Sync was switched on for the account in an earlier session.
  awaitTask(a->state.setEnabled(kSyncUser, true));
  awaitTask(a->engine.start());
  EXPECT_FALSE(a->engine.isActive());
  EXPECT_EQ(a->state.phase(), SyncPhase::disabled);
  EXPECT_TRUE(server.requests().empty());

  // The activation's full cycle, then the one requested after the identity
  // change, which ends after the listing.
  a->signIn();
  ASSERT_TRUE(waitUntil([&] { return listings() == 2 && a->state.phase() == SyncPhase::idle; }));
  processEvents(10);
  EXPECT_EQ(listings(), 2u);
  EXPECT_TRUE(a->engine.isActive());

  const long long job = a->createJob(QStringLiteral("One"));
  a->sync();
  a->sync();
  a->state.queueUpdate(PendingUpdate{job, QStringLiteral("Office PC")});
  awaitTask(a->engine.setEnabled(false));
  EXPECT_FALSE(a->engine.isActive());
  EXPECT_TRUE(a->state.pendingUpdates().empty());
  EXPECT_EQ(a->state.phase(), SyncPhase::disabled);
  EXPECT_FALSE(awaitTask(a->state.isEnabled(kSyncUser)));
  EXPECT_TRUE(awaitTask(a->state.hasEverEnabled(kSyncUser)));
  server.http().clearLog();
  a->sync();
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(a->state.phase(), SyncPhase::disabled);

  // A change no trigger marks: only a cycle run in full finds it, and the
  // first cycle after switching on runs in full.
  a->db().execute(QStringLiteral("UPDATE jobs SET hold_count = 4 WHERE id = ?"), {job});
  const long long version = record(a->uuidOf(job))->version;
  awaitTask(a->engine.setEnabled(true));
  a->sync();
  EXPECT_EQ(record(a->uuidOf(job))->version, version + 1);

  // Signing out: the next cycle finds nobody and ends disabled.
  awaitTask(a->auth.logout());
  ASSERT_TRUE(waitUntil([&] { return !a->engine.isActive(); }));
  a->sync();
  EXPECT_EQ(a->state.phase(), SyncPhase::disabled);
}

TEST_F(SyncCycleTest, AnOfflineCycleThenAGoodOne) {
  a->join();
  const long long job = a->createJob(QStringLiteral("One"));
  // Qt sends a request again once when its connection closes early.
  server.injectFault("GET", SyncServerDouble::kJobsPath, SyncServerDouble::Fault::refuse(), 3);
  a->sync();
  EXPECT_EQ(a->state.phase(), SyncPhase::offline);
  ASSERT_TRUE(a->state.error());
  EXPECT_FALSE(a->state.error()->isEmpty());
  EXPECT_FALSE(uploaded(*a, job));
  server.clearFaults();
  // The change mark was settled, yet the next poll sends the job.
  a->sync();
  EXPECT_EQ(a->state.phase(), SyncPhase::idle);
  EXPECT_FALSE(a->state.error());
  EXPECT_TRUE(uploaded(*a, job));

  // Signed out by the server: phase signedOut with the client's detail.
  server.injectFault("GET", SyncServerDouble::kJobsPath, SyncServerDouble::Fault::unauthorized(), 3);
  accounts.revokeRefreshTokens();
  a->sync();
  EXPECT_EQ(a->state.phase(), SyncPhase::signedOut);
}

TEST_F(SyncCycleTest, AFailedCycleOfAnotherKindShowsItsTextAndStaysIdle) {
  a->join();
  server.injectFault("GET", SyncServerDouble::kJobsPath, SyncServerDouble::Fault::status(500));
  a->sync();
  EXPECT_EQ(a->state.phase(), SyncPhase::idle);
  ASSERT_TRUE(a->state.error());
  EXPECT_TRUE(a->state.error()->startsWith(QStringLiteral("SyncServerError")));
  a->sync();
  EXPECT_FALSE(a->state.error());
}

TEST_F(SyncCycleTest, TriggersRequestCycles) {
  a->join();
  server.http().clearLog();
  a->connectivity.setOnline(false);
  a->engine.didChangeAppLifecycleState(Qt::ApplicationInactive);
  processEvents(10);
  EXPECT_EQ(listings(), 0u);
  a->connectivity.setOnline(true);
  ASSERT_TRUE(waitUntil([&] { return listings() == 1; }));
  a->engine.didChangeAppLifecycleState(Qt::ApplicationActive);
  ASSERT_TRUE(waitUntil([&] { return listings() == 2; }));
  // Claiming jobs made before sign-in asks for a cycle that uploads them.
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = NULL"));
  const long long unowned = a->createJob(QStringLiteral("Before sign-in"));
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = NULL WHERE id = ?"), {unowned});
  EXPECT_EQ(awaitTask(a->engine.claimUnownedDsJobs()), 1);
  ASSERT_TRUE(waitUntil([&] { return uploaded(*a, unowned); }));
}

TEST_F(SyncCycleTest, TheTickSyncsOnceEditsHaveSettled) {
  SyncDeviceSettings quick;
  quick.tick = 200ms;
  quick.poll = 1h;
  auto b = device(QStringLiteral("Quick"), quick);
  b->join();
  const long long job = b->createJob(QStringLiteral("One"));
  processEvents(5);
  EXPECT_FALSE(uploaded(*b, job));
  ASSERT_TRUE(waitUntil([&] { return uploaded(*b, job); }, 12s));
  ASSERT_TRUE(waitUntil([&] { return !SyncStore::hasDirty(b->db()); }));
}

}  // namespace
