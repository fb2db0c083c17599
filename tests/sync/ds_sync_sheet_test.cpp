// The draft survey sync sheet: the lines worked out from the job and the sync
// state, and the "Sync now" button against the real engine and the sync
// server double (one sync for two quick presses, disabled during any cycle,
// enabled again after a failure).

#include "core/sync/sync_texts.h"
#include "modules/draft_survey/widgets/ds_job_sheets.h"
#include "qt_printers.h"
#include "shared/widgets/sync_indicators.h"
#include "shell/kit_dialog.h"
#include "shell/navigator.h"
#include "shell/theme.h"
#include "shell_test_support.h"
#include "sync_devices.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

namespace {

// Checks the sync sheet in three steps: its texts worked out alone, the widget with a stub in
// place of a sync, and the sheet over a real engine and server double. SyncState links them: tests
// or the engine write records, statuses and the phase into it, and the sheet redraws from its
// changes. Pressing the button runs the function handed to the sheet, which guards against a
// second run while the first goes on. The jobs made here share one fixed name, so a title shows
// whether it came from the vessel or from the name.
DsJob jobOf(long long id, std::optional<QString> vessel) {
  DsJob job;
  job.id = id;
  job.name = QStringLiteral("Soya discharge");
  job.vessel = std::move(vessel);
  return job;
}

class DsSyncSheetTextsTest : public TidewickTest {
 protected:
  SyncState state;
  // Read once, so that the expected labels and the code under test count from the same moment.
  const TimePoint now = Clock::current()->now();
};

// Each job id has its own record and status in the shared state, so the steps don't disturb one
// another: 1 has nothing, 2 waits, 3 goes from synced to error, 4 has its data in the stored job.
TEST_F(DsSyncSheetTextsTest, LinesFollowStatusRecordAndStoredJob) {
  const TimePoint earlier = now - 3min;
  const QString serverError = QStringLiteral("The cloud did not respond properly. It will try again shortly.");

  // Never synced, no record and no status.
  DsJob never = jobOf(1, QStringLiteral("  MV Star  "));
  DsSyncSheetTexts texts = DsSyncSheetTexts::of(never, state, false, now);
  EXPECT_EQ(texts.title, QStringLiteral("MV Star"));
  EXPECT_EQ(texts.status, std::nullopt);
  EXPECT_EQ(texts.stateLine, QStringLiteral("Not synced yet"));
  EXPECT_EQ(texts.reason, std::nullopt);
  EXPECT_FALSE(texts.busy);

  // Waiting wins over an earlier sync; a blank vessel gives the name.
  DsJob waiting = jobOf(2, QStringLiteral("   "));
  state.recordSynced(2, earlier, QStringLiteral("Office PC"));
  state.setJobStatus(2, JobSyncStatus::waiting);
  texts = DsSyncSheetTexts::of(waiting, state, false, now);
  EXPECT_EQ(texts.title, QStringLiteral("Soya discharge"));
  EXPECT_EQ(texts.stateLine, QStringLiteral("Waiting to sync"));

  // Synced today from another device; an old error in the record stays hidden.
  DsJob synced = jobOf(3, std::nullopt);
  state.recordSynced(3, earlier, QStringLiteral("Office PC"));
  // Recording an error leaves the earlier sync time and device in place, as the line checked below
  // still shows them.
  state.recordError(3, QStringLiteral("server_error"));
  state.setJobStatus(3, JobSyncStatus::synced);
  texts = DsSyncSheetTexts::of(synced, state, false, now);
  EXPECT_EQ(texts.stateLine,
            QStringLiteral("Last synced ") + lastSyncedLabel(earlier, now) + QStringLiteral(" from Office PC"));
  EXPECT_EQ(texts.reason, std::nullopt);
  state.setJobStatus(3, JobSyncStatus::conflictResolved);
  EXPECT_EQ(DsSyncSheetTexts::of(synced, state, false, now).reason, std::nullopt);

  // In error: the reason, from the record or else from the stored job.
  state.setJobStatus(3, JobSyncStatus::error);
  // The same stored code now appears as a sentence: the status decides whether the reason shows,
  // not the presence of an error.
  EXPECT_EQ(DsSyncSheetTexts::of(synced, state, false, now).reason, serverError);
  // With neither record nor status, the job's own stored columns supply both the reason and the
  // time. No device is known, so the line ends without "from".
  DsJob stored = jobOf(4, QStringLiteral("MV Stored"));
  stored.cloudError = QStringLiteral("server_error");
  stored.cloudSyncedAt = earlier;
  texts = DsSyncSheetTexts::of(stored, state, false, now);
  EXPECT_EQ(texts.reason, serverError);
  EXPECT_EQ(texts.stateLine, QStringLiteral("Last synced ") + lastSyncedLabel(earlier, now));
  // The record's time wins over the stored one.
  state.recordSynced(4, earlier - 1min, std::nullopt);
  EXPECT_EQ(DsSyncSheetTexts::of(stored, state, false, now).stateLine,
            QStringLiteral("Last synced ") + lastSyncedLabel(earlier - 1min, now));

  // Busy: the sheet's own flag, a running cycle, or the job syncing.
  EXPECT_TRUE(DsSyncSheetTexts::of(never, state, true, now).busy);
  // The phase belongs to the whole engine, so a job without any status counts as busy too.
  state.setPhase(SyncPhase::syncing);
  EXPECT_TRUE(DsSyncSheetTexts::of(never, state, false, now).busy);
  // Back to idle first, so that the job's own status is the one remaining cause of being busy.
  state.setPhase(SyncPhase::idle);
  state.setJobStatus(1, JobSyncStatus::syncing);
  texts = DsSyncSheetTexts::of(never, state, false, now);
  EXPECT_TRUE(texts.busy);
  EXPECT_EQ(texts.stateLine, QStringLiteral("Syncing…"));
}

TEST_F(DsSyncSheetTextsTest, TheWidgetRedrawsOnEveryChange) {
  int runs = 0;
  // This stub finishes at once and needs no engine, which leaves the state's setters as the source
  // of the redraws checked before the click.
  DsSyncSheet sheet(jobOf(1, QStringLiteral("MV Star")), state, [&runs]() -> QCoro::Task<> {
    ++runs;
    co_return;
  });
  // A child of a hidden window reports isVisible() as false, so the visibility checks mean nothing
  // until the sheet is shown.
  sheet.show();
  // Looked up once and used to the end: a redraw has to update these widgets, not replace them.
  auto* icon = sheet.findChild<SyncGlyphIcon*>(QStringLiteral("statusSyncGlyphIcon"));
  auto* line = sheet.findChild<QLabel*>(QStringLiteral("stateLabel"));
  auto* reason = sheet.findChild<QLabel*>(QStringLiteral("reasonLabel"));
  auto* button = sheet.findChild<QPushButton*>(QStringLiteral("syncNowButton"));
  EXPECT_FALSE(icon->isVisible());
  EXPECT_EQ(line->text(), QStringLiteral("Not synced yet"));
  EXPECT_FALSE(reason->isVisible());
  EXPECT_EQ(button->text(), QStringLiteral("Sync now"));

  state.recordError(1, QStringLiteral("server_error"));
  state.setJobStatus(1, JobSyncStatus::error);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->glyphSize(), 22);
  EXPECT_EQ(icon->status(), JobSyncStatus::error);
  EXPECT_TRUE(reason->isVisible());
  EXPECT_EQ(reason->palette().color(QPalette::WindowText), colors().error);

  // No event loop runs between the setter and the checks, so the sheet must redraw within the
  // change signal itself.
  state.setPhase(SyncPhase::syncing);
  EXPECT_EQ(button->text(), QStringLiteral("Syncing…"));
  EXPECT_FALSE(button->isEnabled());
  state.setPhase(SyncPhase::idle);
  EXPECT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
}

class DsSyncSheetEngineTest : public TwoDevicesTest {
 protected:
  DsSyncSheetEngineTest() { a->join(); }
  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
};

TEST_F(DsSyncSheetEngineTest, TwoQuickPressesStartOneSync) {
  const long long id = a->createJob(QStringLiteral("Job 1"));
  int runs = 0;
  // Counts the runs the sheet lets through, while the engine does a real sync.
  DsSyncSheet sheet(*a->jobs().jobById(id), a->state, [this, &runs]() {
    ++runs;
    return a->engine.syncNow();
  });
  sheet.show();
  auto* button = sheet.findChild<QPushButton*>(QStringLiteral("syncNowButton"));
  // Taken before the presses, as joining may already have uploaded something.
  const size_t before = puts();
  QTest::mouseClick(button, Qt::LeftButton);
  // The button must be disabled before control returns from the first click, or the second one
  // would get through.
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->text(), QStringLiteral("Syncing…"));
  QTest::mouseClick(button, Qt::LeftButton);
  awaitTask(sheet.syncNow());  // a third request from code is refused too
  // A disabled button can't stop a direct call to syncNow(), so this count also covers the sheet's
  // own check.
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(waitUntil([&] { return !sheet.isBusy() && a->engine.isIdle(); }));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), QStringLiteral("Sync now"));
  EXPECT_GT(puts(), before);
  EXPECT_EQ(a->state.statusOf(id), JobSyncStatus::synced);
  EXPECT_TRUE(
      sheet.findChild<QLabel*>(QStringLiteral("stateLabel"))->text().startsWith(QStringLiteral("Last synced ")));
}

TEST_F(DsSyncSheetEngineTest, DisabledDuringAnyCycleAndEnabledAfterAFailure) {
  const long long id = a->createJob(QStringLiteral("Job 1"));
  bool fail = true;
  // Throws after a real sync has been awaited, so the failure arrives in the middle of the task
  // and not at its start.
  DsSyncSheet sheet(*a->jobs().jobById(id), a->state, [&fail, this]() -> QCoro::Task<> {
    if (fail) {
      co_await a->engine.syncNow();
      throw std::runtime_error("cycle broke");
    }
  });
  sheet.show();
  auto* button = sheet.findChild<QPushButton*>(QStringLiteral("syncNowButton"));
  // A cycle started elsewhere.
  bool seenDisabled = false;
  // The cycle begins and ends inside a->sync(), so the button has to be sampled on the way. Qt
  // calls slots in the order of connection, and this one is connected after the sheet was built,
  // so it sees the button already redrawn.
  QMetaObject::Connection watch = QObject::connect(&a->state, &SyncState::changed, &sheet, [&] {
    if (a->state.phase() == SyncPhase::syncing)
      seenDisabled = !button->isEnabled() && button->text() == QStringLiteral("Syncing…");
  });
  a->sync();
  // Disconnected here so that the failing run below can't overwrite the sample.
  QObject::disconnect(watch);
  EXPECT_TRUE(seenDisabled);
  EXPECT_TRUE(button->isEnabled());

  // The exception reaches the caller, yet the busy flag must be cleared on the way out, or the
  // button would stay disabled.
  EXPECT_THROW(awaitTask(sheet.syncNow()), std::runtime_error);
  EXPECT_FALSE(sheet.isBusy());
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->text(), QStringLiteral("Sync now"));
}

TEST_F(DsSyncSheetEngineTest, ShowDsSyncSheetOpensOneSheet) {
  auto shell = makeShell(pagesTable({QStringLiteral("/")}));
  Navigator& nav = shell->navigator();
  const long long id = a->createJob(QStringLiteral("Job 1"), QStringLiteral("MV Nordic"));
  // The coroutine takes all it needs as parameters, because these live in its frame, while
  // captures would die with the temporary lambda at the first suspension.
  auto closed =
      collectValue([](const QWidget* context, DsJob job, SyncState& state, SyncEngine& engine) -> QCoro::Task<bool> {
        DsSyncSheet::SyncRunner runner = [&engine] { return engine.syncNow(); };
        QCoro::Task<> showing = showDsSyncSheet(context, job, state, std::move(runner));
        co_await std::move(showing);
        // Reached once the sheet has closed, which is how closed->done reports the end of
        // showDsSyncSheet().
        co_return true;
      }(nav.currentRoute()->widget(), *a->jobs().jobById(id), a->state, a->engine));
  auto* sheet = topDialog<BottomSheet>(nav);
  ASSERT_TRUE(sheet);
  processEvents();
  EXPECT_LE(sheet->width(), BottomSheet::kMaxWidth);
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QStringLiteral("MV Nordic"));
  QTest::keyClick(sheet, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return closed->done; }));
}

}  // namespace
