// The update check against the update host double over real HTTP.

#include "core/updates/update_service.h"
#include "account_server_double.h"
#include "core/updates/update_manifest.h"
#include "core/updates/version_compare.h"
#include "core/utils/clock.h"
#include "log_capture.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "qt_printers.h"
#include "test_env.h"

#include <QSignalSpy>

using namespace tw;
using namespace tw::test;
using namespace std::chrono_literals;

TEST(CompareVersions, OrdersDottedNumbersAndRefusesAnythingElse) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"1.4.2", "1.4.10", -1},
      {"1.4.10", "1.4.2", 1},
      {"1.4", "1.4.0", 0},
      {"1.2.0", "1.2", 0},
      {"1.10", "1.9", 1},
      {" 2.0 ", "2", 0},
      {"0.9.9", "1", -1},
      {"007", "7", 0},
      {"9223372036854775807", "1", 1},
      {"1.5.0-beta", "1.4", {}},
      {"1..2", "1.2", {}},
      {"v1.2", "1.2", {}},
      {"", "1", {}},
      {"1.2", "  ", {}},
      {"1.2.", "1.2", {}},
      {"+1.2", "1.2", {}},
      {"1. 2", "1.2", {}},
      {"9223372036854775808", "1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(UpdateManifestParse, KeepsOnlyUsableEntries) {
  EXPECT_FALSE(UpdateManifest::parse("[1,2]"));
  EXPECT_FALSE(UpdateManifest::parse("<html>"));
  const auto manifest = UpdateManifest::parse(R"({
    "linux": {"version": " 2.4.0 ", "url": " https://dl.example.com/tw.deb ", "notes": "  Faster.  "},
    "macos": {"version": "2.4.0", "url": "  "},
    "windows": {"version": 3, "url": "https://x"},
    "freebsd": "2.0",
    "haiku": {"version": "1.0", "url": "https://h", "notes": 5},
    "plan9": {"version": "1.0", "url": "https://p", "notes": "   "}
  })");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->forPlatform(), (UpdateEntry{"2.4.0", "https://dl.example.com/tw.deb", QString("Faster.")}));
  EXPECT_FALSE(manifest->entry("macos"));
  EXPECT_FALSE(manifest->entry("windows"));
  EXPECT_FALSE(manifest->entry("freebsd"));
  EXPECT_EQ(manifest->entry("haiku")->notes, std::nullopt);
  EXPECT_EQ(manifest->entry("plan9")->notes, std::nullopt);
}

namespace {

constexpr long long kHour = 3'600'000;

class UpdateServiceTest : public TidewickTest {
 protected:
  UpdateServiceTest() {
    Clock::setCurrent(clock);
    env.platform().packageInfo->versionText = "1.4.2";
  }

  // A new service over the same preferences: what a restart sees.
  std::unique_ptr<UpdateService> start() {
    return std::make_unique<UpdateService>(UpdateService::Options{[this]() { return host.baseUrl(); }, {}, {}, {}});
  }
  void advance(long long ms) { clock->advance(std::chrono::milliseconds(ms)); }
  PreferencesStore& prefs() { return platform<PreferencesStore>(); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  UpdateHostDouble host;
  LogCapture log;
};

}  // namespace

TEST_F(UpdateServiceTest, FindsANewerVersionAndRemembersIt) {
  host.setLinuxEntry("1.4.10", "https://dl.example.com/tw-1.4.10.deb", "Fixes.");
  auto service = start();
  QSignalSpy changes(service.get(), &UpdateService::statusChanged);
  awaitTask(service->checkOnStart());
  EXPECT_EQ(service->status(), (UpdateStatus{UpdateState::updateAvailable, QString("1.4.2"), QString("1.4.10"),
                                             QString("https://dl.example.com/tw-1.4.10.deb"), QString("Fixes.")}));
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(service->shouldShowBanner());
  EXPECT_EQ(prefs().getString("update_last_seen_version"), "1.4.10");
  EXPECT_EQ(prefs().getString("update_last_seen_url"), "https://dl.example.com/tw-1.4.10.deb");
  EXPECT_EQ(prefs().getString("update_last_seen_notes"), "Fixes.");
  EXPECT_EQ(prefs().getInt("update_last_fetch_ms"), nowMs());
}

TEST_F(UpdateServiceTest, SameOrOlderVersionIsUpToDateAndForgetsTheRememberedOne) {
  prefs().setString("update_last_seen_version", "1.3");
  prefs().setString("update_last_seen_url", "https://old");
  prefs().setString("update_last_seen_notes", "old");
  env.platform().packageInfo->versionText = "1.4";
  host.setLinuxEntry("1.4.0", "https://dl.example.com/tw.deb");
  auto service = start();
  awaitTask(service->checkOnStart());
  EXPECT_EQ(service->status(), (UpdateStatus{UpdateState::upToDate, QString("1.4"), {}, {}, {}}));
  EXPECT_FALSE(service->shouldShowBanner());
  for (const char* k : {"update_last_seen_version", "update_last_seen_url", "update_last_seen_notes"}) {
    EXPECT_FALSE(prefs().contains(k)) << k;
  }
}

TEST_F(UpdateServiceTest, AManifestWithoutAUsableLinuxEntryCountsAsUpToDate) {
  for (const char* body :
       {R"({"macos":{"version":"9.0","url":"https://m"}})", R"({"linux":{"version":"9.0","url":"   "}})"}) {
    host.setManifest(body);
    prefs().setString("update_last_seen_version", "9.0");
    prefs().setString("update_last_seen_url", "https://x");
    auto service = start();
    awaitTask(service->checkOnStart());
    EXPECT_EQ(service->status().state, UpdateState::upToDate) << body;
    EXPECT_FALSE(prefs().contains("update_last_seen_version"));
    advance(25 * kHour);
  }
}

TEST_F(UpdateServiceTest, UnparseableVersionFailsQuietlyOnStartAndVisiblyOnDemand) {
  host.setLinuxEntry("1.5.0-beta", "https://dl.example.com/beta.deb");
  auto service = start();
  awaitTask(service->checkOnStart());
  EXPECT_EQ(service->status().state, UpdateState::unknown);
  EXPECT_TRUE(log.contains(R"(UpdateService: check failed: unparseable version: "1.4.2" vs "1.5.0-beta")"));
  EXPECT_FALSE(prefs().contains("update_last_fetch_ms"));  // the next start tries again

  awaitTask(service->checkNow());
  EXPECT_EQ(service->status(), (UpdateStatus{UpdateState::checkFailed, QString("1.4.2"), {}, {}, {}}));
}

TEST_F(UpdateServiceTest, ManualCheckFailures) {
  host.setManifest("{}", 500);
  auto service = start();
  QList<bool> checking;
  QObject::connect(service.get(), &UpdateService::checkingChanged, [&]() { checking << service->checking(); });
  awaitTask(service->checkNow());
  EXPECT_EQ(service->status().state, UpdateState::checkFailed);
  EXPECT_EQ(service->status().current, "1.4.2");
  EXPECT_TRUE(log.contains("UpdateService: check failed: HTTP 500 fetching manifest"));
  EXPECT_EQ(checking, (QList<bool>{true, false}));

  host.setManifest("not json");
  awaitTask(service->checkNow());
  EXPECT_TRUE(log.contains("UpdateService: check failed: manifest body is not a JSON object"));

  // A redirect is not followed.
  HttpResponseScript moved = HttpResponseScript::json(302, "{}");
  moved.headers.emplace_back("Location", host.baseUrl().toStdString() + "/elsewhere.json");
  host.http().on("GET", UpdateHostDouble::kManifestPath, moved);
  host.http().clearLog();
  awaitTask(service->checkNow());
  EXPECT_TRUE(log.contains("UpdateService: check failed: HTTP 302 fetching manifest"));
  EXPECT_EQ(host.http().requests().size(), 1u);

  // No own version: checkFailed keeps the version shown before.
  env.platform().packageInfo->versionText = "";
  awaitTask(service->checkNow());
  EXPECT_TRUE(log.contains("UpdateService: check failed: current version unavailable"));
  EXPECT_EQ(service->status(), (UpdateStatus{UpdateState::checkFailed, QString("1.4.2"), {}, {}, {}}));
}

TEST_F(UpdateServiceTest, AnOfferedUpdateSurvivesAFailedManualCheck) {
  host.setLinuxEntry("2.0.0", "https://dl.example.com/2.deb");
  auto service = start();
  awaitTask(service->checkOnStart());
  const UpdateStatus offered = service->status();
  host.http().stop();
  awaitTask(service->checkNow());
  EXPECT_EQ(service->status(), offered);
  EXPECT_TRUE(service->shouldShowBanner());
  EXPECT_FALSE(service->checking());
}

// A reply far larger than any manifest is not read to its end, and the status
// shown before stays: an offered update, or up to date.
TEST_F(UpdateServiceTest, AnOversizedReplyKeepsThePreviousStatus) {
  host.setLinuxEntry("2.0.0", "https://dl.example.com/2.deb");
  auto service = start();
  awaitTask(service->checkOnStart());
  const UpdateStatus offered = service->status();
  host.setManifest(R"({"linux":{"version":"3.0.0","url":"https://x.example/3.deb","notes":")" +
                   std::string(10 * 1024 * 1024, 'n') + "\"}}");
  awaitTask(service->checkNow());
  EXPECT_EQ(service->status(), offered);
  EXPECT_TRUE(log.contains("UpdateService: check failed: Unexpected response from the server."));
  EXPECT_EQ(prefs().getString("update_last_seen_version"), "2.0.0");
}

TEST_F(UpdateServiceTest, OnlyOneCheckRunsAtATime) {
  host.setManifest(R"({"linux":{"version":"2.0","url":"https://d"}})", 200, 300);
  auto service = start();
  auto automatic = service->checkOnStart();
  QSignalSpy checking(service.get(), &UpdateService::checkingChanged);
  awaitTask(service->checkNow());  // dropped without feedback
  EXPECT_EQ(checking.count(), 0);
  awaitTask(std::move(automatic));
  EXPECT_EQ(host.fetches(), 1u);
  EXPECT_EQ(service->status().state, UpdateState::updateAvailable);
}

TEST_F(UpdateServiceTest, NoFetchWithinADayOfTheLastCheck) {
  host.setLinuxEntry("2.0.0", "https://dl.example.com/2.deb", "Big.");
  awaitTask(start()->checkOnStart());
  ASSERT_EQ(host.fetches(), 1u);

  advance(23 * kHour);
  auto restarted = start();
  awaitTask(restarted->checkOnStart());
  EXPECT_EQ(host.fetches(), 1u);
  EXPECT_EQ(restarted->status(), (UpdateStatus{UpdateState::updateAvailable, QString("1.4.2"), QString("2.0.0"),
                                               QString("https://dl.example.com/2.deb"), QString("Big.")}));

  // A clock set back counts as within the day.
  advance(-30 * kHour);
  awaitTask(start()->checkOnStart());
  EXPECT_EQ(host.fetches(), 1u);

  advance(31 * kHour);  // 24 h after the fetch
  awaitTask(start()->checkOnStart());
  EXPECT_EQ(host.fetches(), 2u);
}

TEST_F(UpdateServiceTest, AfterUpdatingToTheRememberedVersionItIsForgotten) {
  host.setLinuxEntry("2.0.0", "https://dl.example.com/2.deb");
  awaitTask(start()->checkOnStart());
  advance(kHour);
  env.platform().packageInfo->versionText = "2.0.0";
  auto updated = start();
  awaitTask(updated->checkOnStart());
  EXPECT_EQ(host.fetches(), 1u);
  EXPECT_EQ(updated->status(), (UpdateStatus{UpdateState::upToDate, QString("2.0.0"), {}, {}, {}}));
  EXPECT_FALSE(prefs().contains("update_last_seen_version"));
  EXPECT_FALSE(prefs().contains("update_last_seen_url"));
}

TEST_F(UpdateServiceTest, DismissalLastsADayAcrossRestartsUntilANewerVersionAppears) {
  host.setLinuxEntry("2.0.0", "https://dl.example.com/2.deb");
  auto service = start();
  awaitTask(service->checkOnStart());
  ASSERT_TRUE(service->shouldShowBanner());
  QSignalSpy changes(service.get(), &UpdateService::statusChanged);
  advance(20 * kHour);
  service->dismissBanner();
  EXPECT_EQ(changes.count(), 1);
  EXPECT_FALSE(service->shouldShowBanner());
  EXPECT_EQ(prefs().getInt("update_last_nudge_ms"), nowMs());

  // Restart 5 h after the dismissal: the day since the fetch is over, the
  // manifest still offers 2.0.0, the banner stays hidden.
  advance(5 * kHour);
  auto restarted = start();
  awaitTask(restarted->checkOnStart());
  EXPECT_EQ(host.fetches(), 2u);
  EXPECT_EQ(restarted->status().remote, "2.0.0");
  EXPECT_FALSE(restarted->shouldShowBanner());

  // 2.0.1 appears: the dismissal is forgotten at once.
  host.setLinuxEntry("2.0.1", "https://dl.example.com/2.0.1.deb");
  advance(kHour);
  awaitTask(restarted->checkNow());
  EXPECT_EQ(restarted->status().remote, "2.0.1");
  EXPECT_TRUE(restarted->shouldShowBanner());
  EXPECT_FALSE(prefs().contains("update_last_nudge_ms"));

  // Dismissed again; a day later it shows again by itself.
  restarted->dismissBanner();
  advance(24 * kHour - 1);
  EXPECT_FALSE(restarted->shouldShowBanner());
  advance(1);
  EXPECT_TRUE(restarted->shouldShowBanner());
}
