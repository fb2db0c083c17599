// The in-memory sync picture: which calls notify and what each leaves, the
// per-account switches in a real preferences file, and the stored error codes.

#include "core/sync/sync_state.h"
#include "core/sync/sync_error_code.h"
#include "core/utils/time_stamps.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "qt_printers.h"
#include "test_env.h"

#include <QSignalSpy>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

const TimePoint kMorning = *parseIsoTime("2024-05-01T08:00:00Z");
const TimePoint kNoon = *parseIsoTime("2024-05-01T12:00:00Z");

class SyncStateTest : public TidewickTest {
 protected:
  // Notifications since the last call.
  int notified() {
    const int count = int(spy.count());
    spy.clear();
    return count;
  }

  PreferencesStore& prefs() { return platform<PreferencesStore>(); }

  SyncState state;
  QSignalSpy spy{&state, &SyncState::changed};
};

}  // namespace

TEST_F(SyncStateTest, PhaseNotifiesOnlyOnChange) {
  state.setPhase(SyncPhase::idle, QString("server said no"));
  EXPECT_EQ(notified(), 1);
  state.setPhase(SyncPhase::idle, QString("server said no"));
  EXPECT_EQ(notified(), 0);
  state.setPhase(SyncPhase::idle);  // the error is cleared
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.error(), std::nullopt);
  state.setPhase(SyncPhase::idle);
  EXPECT_EQ(notified(), 0);
  state.setPhase(SyncPhase::offline, QString("GET /v1/jobs timed out"));
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.phase(), SyncPhase::offline);
}

TEST_F(SyncStateTest, JobStatusNotifiesOnlyOnChange) {
  EXPECT_EQ(state.statusOf(1), std::nullopt);
  state.setJobStatus(1, JobSyncStatus::waiting);
  state.setJobStatus(1, JobSyncStatus::waiting);
  EXPECT_EQ(notified(), 1);
  state.setJobStatus(1, JobSyncStatus::synced);
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.statusOf(1), JobSyncStatus::synced);
}

TEST_F(SyncStateTest, RecordRules) {
  // recordSynced keeps the recorded label when none is given and always clears the error.
  state.recordDevice(1, QString("Bridge"));
  state.recordError(1, "too_large:abc");
  EXPECT_EQ(notified(), 2);
  state.recordSynced(1, kNoon, std::nullopt);
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.recordOf(1), (JobSyncRecord{kNoon, QString("Bridge"), std::nullopt}));
  state.recordSynced(1, kNoon, QString("Deck"));
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.recordOf(1)->fromDevice, "Deck");

  // recordError keeps the other fields; on an unknown job it starts from the empty record.
  state.recordError(1, "server_error");
  state.recordError(2, "pull_failed");
  EXPECT_EQ(notified(), 2);
  EXPECT_EQ(state.recordOf(1), (JobSyncRecord{kNoon, QString("Deck"), QString("server_error")}));
  EXPECT_EQ(state.recordOf(2), (JobSyncRecord{std::nullopt, std::nullopt, QString("pull_failed")}));

  // recordDevice ignores none, empty and the same label.
  state.recordDevice(1, std::nullopt);
  state.recordDevice(1, QString());
  state.recordDevice(1, QString("Deck"));
  EXPECT_EQ(notified(), 0);
  state.recordDevice(3, QString("Galley"));
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.recordOf(3), (JobSyncRecord{std::nullopt, QString("Galley"), std::nullopt}));
}

TEST_F(SyncStateTest, SeedRecordPrefersOwnTimeAndStoredError) {
  struct Case {
    const char* name;
    std::optional<JobSyncRecord> held;
    std::optional<QString> storedError;
    std::optional<TimePoint> storedTime;
    JobSyncRecord expected;
  };
  const Case cases[] = {
      {"nothing held", std::nullopt, QString("conflict"), kMorning, {kMorning, std::nullopt, QString("conflict")}},
      {"own time wins",
       JobSyncRecord{kNoon, QString("Deck"), QString("old")},
       std::nullopt,
       kMorning,
       {kNoon, QString("Deck"), QString("old")}},
      {"stored error replaces",
       JobSyncRecord{std::nullopt, QString("Deck"), QString("old")},
       QString("new"),
       kMorning,
       {kMorning, QString("Deck"), QString("new")}},
      {"nothing stored", std::nullopt, std::nullopt, std::nullopt, {}},
  };
  long long jobId = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++jobId;
    if (c.held) {
      // Built through the writers the engine uses.
      if (c.held->syncedAt) {
        state.recordSynced(jobId, *c.held->syncedAt, c.held->fromDevice);
      } else {
        state.recordDevice(jobId, c.held->fromDevice);
      }
      if (c.held->error) state.recordError(jobId, *c.held->error);
      ASSERT_EQ(state.recordOf(jobId), c.held);
    }
    notified();
    state.seedRecord(jobId, c.storedError, c.storedTime);
    EXPECT_EQ(notified(), 1);
    EXPECT_EQ(state.recordOf(jobId), c.expected);
  }
}

TEST_F(SyncStateTest, CopyWith) {
  const JobSyncRecord record{kMorning, QString("Deck"), QString("conflict")};
  EXPECT_EQ(record.copyWith(), record);
  EXPECT_EQ(record.copyWith(kNoon), (JobSyncRecord{kNoon, QString("Deck"), QString("conflict")}));
  EXPECT_EQ(record.copyWith(std::nullopt, QString("Bridge"), QString("too_large")),
            (JobSyncRecord{kMorning, QString("Bridge"), QString("too_large")}));
  EXPECT_EQ(record.copyWith(std::nullopt, std::nullopt, QString("too_large"), true),
            (JobSyncRecord{kMorning, QString("Deck"), std::nullopt}));
}

TEST_F(SyncStateTest, PendingUpdatesAndForgetting) {
  state.queueUpdate({4, QString("Deck")});
  state.queueUpdate({4, QString("Bridge")});  // replaces the older one
  EXPECT_EQ(notified(), 2);
  EXPECT_EQ(state.pendingUpdates(), (std::map<long long, PendingUpdate>{{4, {4, QString("Bridge")}}}));
  EXPECT_EQ(state.takePendingUpdate(5), std::nullopt);
  EXPECT_EQ(notified(), 0);
  EXPECT_EQ(state.takePendingUpdate(4), (PendingUpdate{4, QString("Bridge")}));
  EXPECT_EQ(notified(), 1);
  EXPECT_TRUE(state.pendingUpdates().empty());

  // forgetJob removes everything of the job and nothing of others.
  state.setJobStatus(4, JobSyncStatus::waiting);
  state.recordError(4, "server_error");
  state.queueUpdate({4, std::nullopt});
  state.addConflictNotice({QString("Deck"), 4, "Ocean Star"});
  state.addConflictNotice({QString("Deck"), 5, "Sea Lark"});
  notified();
  state.forgetJob(4);
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.statusOf(4), std::nullopt);
  EXPECT_EQ(state.recordOf(4), std::nullopt);
  EXPECT_TRUE(state.pendingUpdates().empty());
  EXPECT_FALSE(state.hasUnreadConflict(4));
  EXPECT_TRUE(state.hasUnreadConflict(5));
  state.forgetJob(4);
  state.forgetJob(99);
  EXPECT_EQ(notified(), 0);
}

TEST_F(SyncStateTest, ConflictNotices) {
  state.addConflictNotice({QString("Deck"), 1, "Ocean Star"});
  state.addConflictNotice({std::nullopt, 2, "A job"});
  state.addConflictNotice({QString("Bridge"), 1, "Ocean Star II"});
  EXPECT_EQ(notified(), 3);
  EXPECT_EQ(state.conflictNotices(),
            (std::vector<ConflictNotice>{{std::nullopt, 2, "A job"}, {QString("Bridge"), 1, "Ocean Star II"}}));

  // Acknowledging empties the notices and turns every merged job to synced, once.
  state.setJobStatus(1, JobSyncStatus::conflictResolved);
  state.setJobStatus(3, JobSyncStatus::error);
  notified();
  state.acknowledgeConflicts();
  EXPECT_EQ(notified(), 1);
  EXPECT_TRUE(state.conflictNotices().empty());
  EXPECT_EQ(state.statusOf(1), JobSyncStatus::synced);
  EXPECT_EQ(state.statusOf(3), JobSyncStatus::error);
  state.acknowledgeConflicts();
  EXPECT_EQ(notified(), 0);

  // Without notices, a merged job alone is still acknowledged.
  state.setJobStatus(6, JobSyncStatus::conflictResolved);
  notified();
  state.acknowledgeConflicts();
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.statusOf(6), JobSyncStatus::synced);
}

TEST_F(SyncStateTest, ResetEmptiesEverythingAndAlwaysNotifies) {
  state.reset();
  EXPECT_EQ(notified(), 1);
  state.setPhase(SyncPhase::syncing, QString("x"));
  state.setJobStatus(1, JobSyncStatus::syncing);
  state.recordError(1, "conflict");
  state.queueUpdate({1, std::nullopt});
  state.addConflictNotice({std::nullopt, 1, "A job"});
  awaitTask(state.markCycleComplete(7, kNoon));
  notified();
  state.reset();
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.phase(), SyncPhase::disabled);
  EXPECT_EQ(state.lastSyncedAt(), std::nullopt);
  EXPECT_EQ(state.error(), std::nullopt);
  EXPECT_EQ(state.statusOf(1), std::nullopt);
  EXPECT_EQ(state.recordOf(1), std::nullopt);
  EXPECT_TRUE(state.pendingUpdates().empty());
  EXPECT_TRUE(state.conflictNotices().empty());
}

TEST_F(SyncStateTest, LastSyncedTimePerAccount) {
  state.setPhase(SyncPhase::idle, QString("earlier failure"));
  notified();
  const TimePoint precise = kNoon + 123ms;
  awaitTask(state.markCycleComplete(7, precise));
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.lastSyncedAt(), precise);
  EXPECT_EQ(state.error(), std::nullopt);
  EXPECT_EQ(prefs().getString("cloud_sync_last_synced_7"), "2024-05-01T12:00:00.123Z");

  // Another state over the same preferences reads it back; other accounts have none.
  SyncState restarted;
  awaitTask(restarted.loadFor(7));
  EXPECT_EQ(restarted.lastSyncedAt(), precise);
  awaitTask(restarted.loadFor(8));
  EXPECT_EQ(restarted.lastSyncedAt(), std::nullopt);

  // Text that is not a time reads as never synced, and still notifies.
  prefs().setString("cloud_sync_last_synced_9", "yesterday");
  awaitTask(state.loadFor(9));
  EXPECT_EQ(notified(), 1);
  EXPECT_EQ(state.lastSyncedAt(), std::nullopt);
}

TEST_F(SyncStateTest, AccountSwitches) {
  EXPECT_EQ(SyncState::enabledKey(42), "cloud_sync_enabled_42");
  EXPECT_EQ(SyncState::everEnabledKey(42), "cloud_sync_ever_enabled_42");
  EXPECT_EQ(SyncState::lastSyncedKey(42), "cloud_sync_last_synced_42");
  EXPECT_EQ(SyncState::claimPromptedKey(42), "cloud_sync_claim_prompted_42");

  EXPECT_FALSE(awaitTask(state.isEnabled(42)));
  EXPECT_FALSE(awaitTask(state.hasEverEnabled(42)));
  awaitTask(state.setEnabled(42, true));
  EXPECT_EQ(notified(), 1);
  awaitTask(state.setEnabled(42, false));
  EXPECT_EQ(notified(), 1);
  EXPECT_FALSE(awaitTask(state.isEnabled(42)));
  EXPECT_TRUE(awaitTask(state.hasEverEnabled(42)));  // stays true once on
  EXPECT_FALSE(awaitTask(state.hasEverEnabled(43)));
  EXPECT_EQ(prefs().getBool("cloud_sync_enabled_42"), false);

  EXPECT_FALSE(awaitTask(state.wasClaimPrompted(42)));
  awaitTask(state.markClaimPrompted(42));
  EXPECT_EQ(notified(), 0);
  EXPECT_TRUE(awaitTask(state.wasClaimPrompted(42)));
  EXPECT_FALSE(awaitTask(state.wasClaimPrompted(43)));
}

TEST(SyncErrorCodeTest, ParseAndEncode) {
  struct Case {
    std::optional<QString> text;
    std::optional<SyncErrorCode> parsed;
    bool permanent;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      {QString(""), std::nullopt, false},
      {QString("too_large:9f86d081"), SyncErrorCode{"too_large", QString("9f86d081")}, true},
      {QString("bad_bundle:a:b"), SyncErrorCode{"bad_bundle", QString("a:b")}, true},
      {QString("bad_bundle:"), SyncErrorCode{"bad_bundle", QString("")}, true},
      {QString("bad_bundle"), SyncErrorCode{"bad_bundle", std::nullopt}, true},
      {QString("export_failed"), SyncErrorCode{"export_failed", std::nullopt}, false},
      {QString("server_error"), SyncErrorCode{"server_error", std::nullopt}, false},
      {QString("conflict"), SyncErrorCode{"conflict", std::nullopt}, false},
      {QString("pull_failed"), SyncErrorCode{"pull_failed", std::nullopt}, false},
      {QString(":orphan"), SyncErrorCode{"", QString("orphan")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("<none>").toStdString());
    const std::optional<SyncErrorCode> parsed = SyncErrorCode::parse(c.text);
    EXPECT_EQ(parsed, c.parsed);
    if (!parsed) continue;
    EXPECT_EQ(parsed->encode(), *c.text);
    EXPECT_EQ(parsed->permanent(), c.permanent);
  }
}
