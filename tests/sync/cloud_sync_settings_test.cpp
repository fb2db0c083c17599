// The cloud sync section of the settings screen and its intro screen, in a
// shell, against the real engine of one device and the server doubles.

#include "features/settings/auth_settings_account.h"
#include "features/settings/cloud_sync_intro_screen.h"
#include "features/settings/cloud_sync_settings_block.h"
#include "features/settings/settings_routes.h"
#include "features/settings/settings_screen.h"
#include "features/settings/settings_tile.h"
#include "qt_printers.h"
#include "screen_fixture.h"
#include "screen_shots.h"
#include "shell/navigator.h"
#include "shell_test_support.h"
#include "sync_devices.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tw;
using namespace tw::test;

namespace {

// Runs the cloud sync section of the settings and its intro screen in a shell, with one device's
// engine, sync state and account service behind them and a server double at the far end. The
// constructor registers the pages as routes, and their builders read the device when a page is
// opened. Tests then change the account, press the switch or inject server faults, let events run,
// and check widgets, stored preferences and server records. The controller's busy flag tells when
// a switch change has run to its end, so most steps wait for it to clear before they look.
class CloudSyncSettingsTest : public TwoDevicesTest, protected ScreenFixture {
 protected:
  CloudSyncSettingsTest() {
    RouteTable table = pagesTable({QStringLiteral("/")});
    // A bare page for the section, so its tests don't depend on the rest of the settings screen.
    // The builder captures the fixture and asks for the options when the route is opened.
    table.add(QStringLiteral("/block"), [this](const RouteContext&) {
      auto* page = new QWidget;
      page->setObjectName(QStringLiteral("blockPage"));
      auto* layout = new QVBoxLayout(page);
      layout->addWidget(new CloudSyncSettingsBlock(blockOptions()));
      // The stretch takes the spare height, so the section keeps its natural size at the top of
      // the page.
      layout->addStretch();
      return page;
    });
    // The settings screen with this device's account service behind its
    // account card and the section.
    table.add(routes::kSettings, [this](const RouteContext&) {
      // The account card and the section share a->auth, so one sign-in or sign-out has to show in
      // both.
      SettingsScreenOptions options;
      options.account = std::make_shared<AuthSettingsAccount>(a->auth);
      options.cloudSyncBlock = [this]() -> QWidget* { return new CloudSyncSettingsBlock(blockOptions()); };
      return new SettingsScreen(std::move(options));
    });
    table.add(routes::kCloudSyncIntro, [](const RouteContext&) { return new CloudSyncIntroScreen; });
    table.add(routes::kCloudSyncRecentlyDeleted, namedPage);
    useRoutes(std::move(table));
  }

  // The options hold plain pointers into the device, so the device must outlive the blocks built
  // from them. userId and hasToken keep their defaults here; the test of a token without an
  // identity sets them itself.
  CloudSyncSettingsOptions blockOptions() {
    CloudSyncSettingsOptions o;
    o.engine = &a->engine;
    o.state = &a->state;
    o.auth = &a->auth;
    return o;
  }

  // Lets pending work run before returning, because the section needs the event loop to show its
  // first state.
  CloudSyncSettingsBlock* openBlock() {
    open<QWidget>(QStringLiteral("/block"));
    auto* block = find<CloudSyncSettingsBlock>("cloudSyncSettingsBlock");
    processEvents(5);
    return block;
  }
  // Looks the switch up afresh on each call and gives null while the section draws none. Tests use
  // that as the sign of being signed out, and hold no pointer across a redraw.
  QCheckBox* toggle() { return find<QCheckBox>("cloudSyncCheckBox"); }
  // With TW_SCREENSHOT_DIR set, the window as it is now at both sizes.
  void shot(const QString& name) { saveScreenShots(shell.get(), name); }
  bool onTop(const QString& route) { return nav().currentRoute() && nav().currentRoute()->name() == route; }
  // A failed ASSERT_TRUE leaves this helper but not the calling test; here it keeps a missing
  // switch from being dereferenced.
  void clickToggle() {
    ASSERT_TRUE(toggle());
    toggle()->click();
    processEvents();
  }
  // The intro opens some time after the click on the switch, so this waits for its route first.
  // The button is then searched for inside the intro's own widget, not in the page below it.
  void clickIntro(const char* button) {
    ASSERT_TRUE(waitUntil([&] { return onTop(routes::kCloudSyncIntro); }));
    auto* screen = qobject_cast<QWidget*>(nav().currentRoute()->widget());
    findIn<QPushButton>(screen, button)->click();
    processEvents();
  }

  // Initialised after the base classes and before the constructor body, so device() can be used
  // here and the route builders find a device.
  std::unique_ptr<SyncDevice> a = device(QStringLiteral("Deck laptop"));
};

TEST_F(CloudSyncSettingsTest, WithoutAnAccountOnlyAHint) {
  openBlock();
  EXPECT_EQ(find<QLabel>("cloudSyncHintLabel")->text(), QStringLiteral("Sign in to use cloud sync."));
  EXPECT_FALSE(toggle());
}

// Settings stays open while the account signs in and out: the section
// follows at once, though the account's switches read off before and after.
TEST_F(CloudSyncSettingsTest, TheCardFollowsSignInAndSignOutWhileSettingsIsOpen) {
  open<SettingsScreen>(routes::kSettings);
  processEvents(5);
  // An absent label reads as an empty text, which lets one helper check both the signed-out and
  // the signed-in state.
  const auto hint = [this]() -> QString {
    auto* label = find<QLabel>("cloudSyncHintLabel");
    return label ? label->text() : QString();
  };
  EXPECT_EQ(hint(), QStringLiteral("Sign in to use cloud sync."));
  EXPECT_FALSE(toggle());

  // First the account service alone, then with the engine running as well,
  // which answers an account change by reloading the sync state.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // The engine starts while the account is signed out, since round 1 ended with a logout. Round
    // 1 without it shows that the section hears the account service directly.
    if (round == 2) awaitTask(a->engine.start());
    // Signed in through the account service, as the sign-in page does.
    ASSERT_EQ(awaitTask(a->auth.login(QStringLiteral("mara"), QStringLiteral("s3cret pass"))), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return toggle() != nullptr; }));
    processEvents();  // the rows drawn before are gone
    EXPECT_EQ(hint(), QString());
    // Signing in offers the switch but doesn't turn it on.
    EXPECT_FALSE(toggle()->isChecked());
    EXPECT_EQ(find<QLabel>("cloudSyncTitleLabel")->text(), QStringLiteral("Cloud sync (Draft Survey)"));
    // Neither row belongs here yet: the first needs sync to be on, the second needs it to have
    // been on at least once.
    EXPECT_FALSE(find<SettingsTile>("recentlyDeletedTile"));
    EXPECT_FALSE(find<QWidget>("deleteAllCloudDataRow"));
    // Round 2 passes through the same two pictures, so one round is enough for the screenshots.
    if (round == 1) shot(QStringLiteral("settings_cloud_sync_signed_in"));

    // Signed out from elsewhere (a refused token refresh does the same).
    awaitTask(a->auth.logout());
    ASSERT_TRUE(waitUntil([&] { return toggle() == nullptr; }));
    processEvents();
    EXPECT_EQ(hint(), QStringLiteral("Sign in to use cloud sync."));
    if (round == 1) shot(QStringLiteral("settings_cloud_sync_signed_out"));
  }
  // The preference must be unset, not merely false: drawing the section and changing the account
  // may not record a choice the user didn't make.
  EXPECT_FALSE(a->preferences.getBool(SyncState::enabledKey(kSyncUser)).has_value());
}

TEST_F(CloudSyncSettingsTest, ATokenWithoutAUserIdGetsThePullDownHint) {
  a->signIn();
  // The token is held, the identity not known (yet).
  CloudSyncSettingsOptions o;
  o.engine = &a->engine;
  o.state = &a->state;
  o.auth = &a->auth;
  // The two callbacks are set apart on purpose: a token is there while the user id is empty, a
  // state that must get neither the sign-in hint nor the switch.
  o.userId = [] { return std::optional<long long>(); };
  o.hasToken = [this] { return a->auth.token().has_value(); };
  // Built directly, without a shell or route, so the lookups below go through the block itself.
  CloudSyncSettingsBlock block(o);
  processEvents();
  EXPECT_EQ(block.findChild<QLabel*>(QStringLiteral("cloudSyncHintLabel"))->text(),
            QStringLiteral("Pull down to refresh your account, then cloud sync can be turned on."));
  EXPECT_FALSE(block.findChild<QCheckBox*>(QStringLiteral("cloudSyncCheckBox")));
}

// Follows one account from two refusals through the first switch-on to a later off and on, where
// the intro and the offer must stay away.
TEST_F(CloudSyncSettingsTest, TheFirstSwitchOnGoesThroughTheIntroAndTheIncludeOffer) {
  a->signIn();
  awaitTask(a->engine.start());
  // Two jobs made before sign-in.
  for (const char* name : {"Old one", "Old two"}) {
    const long long job = a->createJob(QString::fromLatin1(name));
    // Clearing the owner makes the job look as if it had been created before sign-in, which is
    // what the offer counts.
    a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = NULL WHERE id = ?"), {job});
  }
  CloudSyncSettingsBlock* block = openBlock();
  ASSERT_TRUE(toggle());
  EXPECT_FALSE(toggle()->isChecked());
  EXPECT_FALSE(find<SettingsTile>("recentlyDeletedTile"));
  EXPECT_FALSE(find<QWidget>("deleteAllCloudDataRow"));

  // "Not now", then the back arrow: the preference stays untouched.
  clickToggle();
  EXPECT_TRUE(block->controller()->busy());
  clickToggle();  // ignored while busy
  clickIntro("notNowButton");
  ASSERT_TRUE(waitUntil([&] { return !block->controller()->busy(); }));
  EXPECT_FALSE(toggle()->isChecked());
  clickToggle();
  ASSERT_TRUE(waitUntil([&] { return onTop(routes::kCloudSyncIntro); }));
  // Leaving without an answer must end the question like a refusal; otherwise the controller would
  // stay busy and ignore later clicks.
  nav().pop();
  ASSERT_TRUE(waitUntil([&] { return !block->controller()->busy(); }));
  // A refusal must leave no trace: sync is off, was not on before, and the stored preference has
  // no value at all, so the next click shows the intro again.
  EXPECT_FALSE(awaitTask(a->state.isEnabled(kSyncUser)));
  EXPECT_FALSE(awaitTask(a->state.hasEverEnabled(kSyncUser)));
  EXPECT_FALSE(a->preferences.getBool(SyncState::enabledKey(kSyncUser)).has_value());

  // "Turn on": sync on, then the include offer, marked before it shows.
  clickToggle();
  clickIntro("turnOnButton");
  ASSERT_TRUE(expectConfirm({QStringLiteral("Include older jobs?"),
                             QStringLiteral("2 older jobs on this device aren't linked to your account. Include them "
                                            "in cloud sync?"),
                             QStringLiteral("Include"), QStringLiteral("Leave them"), QStringLiteral("filled")},
                            ConfirmAnswer::Confirm));
  ASSERT_TRUE(waitUntil([&] { return !block->controller()->busy(); }));
  EXPECT_TRUE(awaitTask(a->state.wasClaimPrompted(kSyncUser)));
  // Confirming linked both jobs to the account, so the count of unowned jobs goes from 2 to 0.
  EXPECT_EQ(a->engine.unownedDsJobCount(), 0);
  EXPECT_TRUE(toggle()->isChecked());
  EXPECT_TRUE(find<SettingsTile>("recentlyDeletedTile"));
  EXPECT_TRUE(find<QWidget>("deleteAllCloudDataRow"));
  // Both claimed jobs must reach the server, and the engine must be at rest before sync is
  // switched off.
  ASSERT_TRUE(waitUntil([&] { return server.records(kSyncUser).size() == 2 && a->engine.isIdle(); }));

  // Off and on again: no intro, no second offer.
  clickToggle();
  ASSERT_TRUE(waitUntil([&] { return !block->controller()->busy(); }));
  EXPECT_FALSE(toggle()->isChecked());
  EXPECT_FALSE(find<SettingsTile>("recentlyDeletedTile"));
  // The delete row outlasts the switch, because data uploaded earlier can still be in the cloud.
  EXPECT_TRUE(find<QWidget>("deleteAllCloudDataRow"));
  // Gives the offer something to ask about, so that only the stored mark can hold it back. The
  // count of 1 below shows the job was not claimed silently.
  const long long late = a->createJob(QStringLiteral("Another old one"));
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = NULL WHERE id = ?"), {late});
  clickToggle();
  ASSERT_TRUE(waitUntil([&] { return !block->controller()->busy(); }));
  EXPECT_FALSE(onTop(routes::kCloudSyncIntro));
  EXPECT_TRUE(toggle()->isChecked());
  EXPECT_EQ(a->engine.unownedDsJobCount(), 1);
  ASSERT_TRUE(waitUntil([&] { return a->engine.isIdle(); }));
}

// The offer is marked as made when it is shown, not when sync is switched on. An account without
// older jobs therefore still gets it at a later switch-on.
TEST_F(CloudSyncSettingsTest, TheOfferWaitsForAnAccountWithOlderJobs) {
  a->signIn();
  awaitTask(a->engine.start());
  CloudSyncSettingsBlock* block = openBlock();
  clickToggle();
  clickIntro("turnOnButton");
  ASSERT_TRUE(waitUntil([&] { return !block->controller()->busy(); }));
  EXPECT_FALSE(awaitTask(a->state.wasClaimPrompted(kSyncUser)));  // nothing to offer: not marked
  clickToggle();
  ASSERT_TRUE(waitUntil([&] { return !block->controller()->busy(); }));
  const long long job = a->createJob(QStringLiteral("Old"));
  a->db().execute(QStringLiteral("UPDATE jobs SET owner_user_id = NULL WHERE id = ?"), {job});
  // The second switch-on goes straight to the offer, as the intro was accepted before. With one
  // job the question takes its singular wording.
  clickToggle();
  ASSERT_TRUE(expectConfirm({QStringLiteral("Include older jobs?"),
                             QStringLiteral("1 older job on this device isn't linked to your account. Include it in "
                                            "cloud sync?"),
                             QStringLiteral("Include"), QStringLiteral("Leave it"), QStringLiteral("filled")},
                            ConfirmAnswer::Cancel));
  ASSERT_TRUE(waitUntil([&] { return !block->controller()->busy(); }));
  // Declining leaves the job unowned but still counts as having been asked.
  EXPECT_EQ(a->engine.unownedDsJobCount(), 1);
  EXPECT_TRUE(awaitTask(a->state.wasClaimPrompted(kSyncUser)));
  ASSERT_TRUE(waitUntil([&] { return a->engine.isIdle(); }));
}

TEST_F(CloudSyncSettingsTest, DeletingAllCloudDataWithEachOutcome) {
  a->join();
  a->createJob(QStringLiteral("One"));
  a->sync();
  CloudSyncSettingsBlock* block = openBlock();
  ASSERT_TRUE(find<QWidget>("deleteAllCloudDataRow"));
  // One row per outcome: the fault for the delete request, how many times it applies, and the
  // notice expected. Success comes last because it empties the cloud and turns sync off.
  const struct {
    std::optional<SyncServerDouble::Fault> fault;
    int times;
    const char* notice;
  } outcomes[] = {
      {SyncServerDouble::Fault::refuse(), 4, "You're offline — try again when connected"},
      {SyncServerDouble::Fault::status(500), 1, "Couldn't reach the cloud — try again later"},
      {SyncServerDouble::Fault::unauthorized(), 2, "Sign in again, then try once more"},
      {std::nullopt, 0, "Your cloud data has been deleted"},
  };
  const ExpectedConfirm question{
      QStringLiteral("Delete all my cloud data?"),
      QStringLiteral("This removes every synced job from the cloud and turns cloud sync off. Jobs on this device are "
                     "not deleted. Other devices that still have cloud sync on will upload their jobs again."),
      QStringLiteral("Delete")};
  // Cancelled: nothing happens.
  emit static_cast<PressableRow*>(find<QWidget>("deleteAllCloudDataRow"))->clicked();
  ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Cancel));
  processEvents();
  EXPECT_EQ(server.records(kSyncUser).size(), 1u);
  for (const auto& o : outcomes) {
    // Removes what may be left of the previous fault if fewer requests were made than it was set
    // for.
    server.clearFaults();
    if (o.fault) server.injectFault("DELETE", SyncServerDouble::kMePath, *o.fault, o.times);
    emit static_cast<PressableRow*>(find<QWidget>("deleteAllCloudDataRow"))->clicked();
    ASSERT_TRUE(expectConfirm(question, ConfirmAnswer::Confirm));
    // The four notices differ, so one still showing from the previous outcome can't end this wait
    // early. The texts hold UTF-8 characters, hence fromUtf8.
    ASSERT_TRUE(waitUntil([&] { return noticeText() == QString::fromUtf8(o.notice); })) << o.notice;
    EXPECT_FALSE(block->controller()->busy());
  }
  EXPECT_TRUE(server.records(kSyncUser).empty());
  EXPECT_FALSE(toggle()->isChecked());
  EXPECT_FALSE(find<SettingsTile>("recentlyDeletedTile"));
  EXPECT_TRUE(find<QWidget>("deleteAllCloudDataRow"));  // sync was on once
  EXPECT_EQ(a->state.phase(), SyncPhase::disabled);
}

TEST_F(CloudSyncSettingsTest, ThePrivacyPolicyOpensOnlyAsAWebAddress) {
  open<CloudSyncIntroScreen>(routes::kCloudSyncIntro);
  // The address is read at the click, not when the screen opens: changing it below takes effect on
  // the same open screen. The trailing slash is dropped before launching.
  qputenv("TIDEWICK_PRIVACY_PAGE_URL", "https://example.com/privacy/");
  find<QPushButton>("privacyPolicyButton")->click();
  ASSERT_EQ(env.platform().urlLauncher->launched.size(), 1);
  EXPECT_EQ(env.platform().urlLauncher->launched[0], QUrl(QStringLiteral("https://example.com/privacy")));
  qputenv("TIDEWICK_PRIVACY_PAGE_URL", "file:///etc/passwd");
  find<QPushButton>("privacyPolicyButton")->click();
  // Still one launch: a file address is refused with a notice and doesn't reach the launcher.
  EXPECT_EQ(env.platform().urlLauncher->launched.size(), 1);
  EXPECT_EQ(noticeText(), QStringLiteral("Couldn't open the privacy policy."));
  // Environment variables belong to the whole process, so a value left behind would reach later
  // tests.
  qunsetenv("TIDEWICK_PRIVACY_PAGE_URL");
}

}  // namespace
