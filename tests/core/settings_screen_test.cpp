// The settings screen: its sections and texts signed in and out, the sign-in
// entry, sign-out with its question (ending on the hub alone, or on a notice
// when forgetting the stored sign-in fails), the pull-down refresh of the
// account, the version line and the slots other parts of the program fill.

#include "features/settings/settings_screen.h"
#include "app/app_routes.h"
#include "core/async/tasks.h"
#include "core/auth/auth_service.h"
#include "features/settings/auth_settings_account.h"
#include "features/settings/settings_controller.h"
#include "features/settings/settings_tile.h"
#include "features/updates/update_check_tile.h"
#include "platform/platform_registry.h"
#include "platform/secure_store.h"
#include "screen_fixture.h"
#include "shared/widgets/progress_circle.h"
#include "shell/confirm_dialog.h"
#include "shell/gestures.h"
#include "shell/screen_frame.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace tw::test {
namespace {

// The account service as the settings screen sees it, with controls for
// what the test needs: held refreshes and sign-outs, and a failing keyring.
class FakeAccount final : public SettingsAccount {
 public:
  std::optional<SettingsIdentity> identity() const override { return current; }
  QCoro::Task<> refreshIdentity() override {
    ++refreshes;
    while (holdRefresh) co_await yieldToEventLoop();
    if (afterRefresh) setIdentity(afterRefresh);
  }
  QCoro::Task<> logout() override {
    ++logouts;
    while (holdLogout) co_await yieldToEventLoop();
    if (failRemoval) {
      // The keyring refused: the sign-in in memory is cleared or not, as the
      // test says, and the failure is passed on.
      if (clearsOnFailure) setIdentity(std::nullopt);
      throw SecureStoreError("The keyring is locked");
    }
    setIdentity(std::nullopt);
  }
  bool signInEndsWithThisSession() const override { return sessionOnly; }
  void setIdentity(std::optional<SettingsIdentity> identity) {
    current = std::move(identity);
    Q_EMIT identityChanged();
  }

  std::optional<SettingsIdentity> current;
  std::optional<SettingsIdentity> afterRefresh;
  bool holdRefresh = false;
  bool holdLogout = false;
  bool failRemoval = false;
  bool clearsOnFailure = true;
  bool sessionOnly = false;
  int refreshes = 0;
  int logouts = 0;
};

const SettingsIdentity kSurveyor{QStringLiteral("Mara Quill"), QStringLiteral("mara@example.com")};

class ThrowingPackageInfo final : public PackageInfo {
 public:
  QString version() const override { throw std::runtime_error("no version"); }
  QString buildNumber() const override { return QStringLiteral("1"); }
};

class SettingsScreenTest : public TidewickTest, protected ScreenFixture {
 protected:
  void open(SettingsScreenOptions options = {}) {
    if (!options.account) options.account = account;
    RouteTable table = pagesTable(
        {QStringLiteral("/"), QStringLiteral("/jobs"), QStringLiteral("/login"), QStringLiteral("/settings/company")});
    table.add(QStringLiteral("/settings"), [options](const RouteContext&) { return new SettingsScreen(options); });
    useRoutes(std::move(table));
    nav().pushNamed(QStringLiteral("/jobs"));
    screen = ScreenFixture::open<SettingsScreen>(QStringLiteral("/settings"));
    ASSERT_TRUE(screen);
  }
  QString text(const char* label) const {
    auto* l = find<QLabel>(label);
    return l ? l->text() : QStringLiteral("<missing>");
  }
  QString tileText(const char* tile, bool subtitle = false) const {
    auto* t = find<SettingsTile>(tile);
    if (!t) return QStringLiteral("<missing>");
    return subtitle ? t->subtitleLabel()->text() : t->titleLabel()->text();
  }
  bool shown(const char* name) const {
    QWidget* w = find(name);
    return w && w->isVisible();
  }
  int yOf(const char* name) const {
    QWidget* w = find(name);
    return w ? w->mapTo(screen, QPoint(0, 0)).y() : -1;
  }
  QPushButton* signOutButton() const { return find<QPushButton>("signOutButton"); }

  std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
  SettingsScreen* screen = nullptr;
};

TEST_F(SettingsScreenTest, SignedOutTheListOffersSignInAndNoSignOut) {
  open();
  EXPECT_EQ(screen->findChild<ScreenFrame*>()->title(), QStringLiteral("Settings"));
  EXPECT_EQ(text("accountHeadingLabel"), QStringLiteral("Account"));
  EXPECT_EQ(text("companyHeadingLabel"), QStringLiteral("Company"));
  EXPECT_EQ(text("backupHeadingLabel"), QStringLiteral("Backup & transfer"));
  EXPECT_EQ(text("updatesHeadingLabel"), QStringLiteral("Updates"));
  EXPECT_EQ(find<QLabel>("accountHeadingLabel")->palette().color(QPalette::WindowText), colors().primary);

  EXPECT_EQ(tileText("signInTile"), QStringLiteral("Sign in"));
  EXPECT_EQ(tileText("signInTile", true), QStringLiteral("Sign in to create jobs and use cloud OCR"));
  EXPECT_TRUE(find<SettingsTile>("signInTile")->findChild<QLabel*>(QStringLiteral("chevronLabel")));
  EXPECT_FALSE(find("signedInWidget"));
  EXPECT_FALSE(signOutButton()->isVisible());

  EXPECT_EQ(tileText("companyDetailsTile"), QStringLiteral("Company details"));
  EXPECT_EQ(tileText("companyDetailsTile", true),
            QStringLiteral("Logo, name and contact details for exported reports"));
  EXPECT_EQ(tileText("exportBackupTile"), QStringLiteral("Export full backup"));
  EXPECT_EQ(tileText("exportBackupTile", true), QStringLiteral("Every job on this device, with photos, as one file"));
  EXPECT_EQ(tileText("importFromFileTile"), QStringLiteral("Import from file"));
  EXPECT_EQ(tileText("importFromFileTile", true), QStringLiteral("A job or a backup exported from Tidewick"));
  EXPECT_EQ(text("versionLabel"), QStringLiteral("Tidewick 2.3.0 (41)"));

  // Top to bottom: account, company, cloud sync, backup, updates, version.
  const QList<int> order = {yOf("accountHeadingLabel"),
                            yOf("signInTile"),
                            yOf("companyHeadingLabel"),
                            yOf("companyDetailsTile"),
                            yOf("cloudSyncPlaceholderWidget"),
                            yOf("backupHeadingLabel"),
                            yOf("exportBackupTile"),
                            yOf("importFromFileTile"),
                            yOf("updatesHeadingLabel"),
                            yOf("updatePlaceholderTile"),
                            yOf("versionLabel")};
  for (int i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << "entry " << i;
  EXPECT_LE(find("settingsColumnWidget")->width(), 640);

  // Sections not part of the program yet stand quietly in their places.
  EXPECT_FALSE(find("cloudSyncPlaceholderTile")->isEnabled());
  EXPECT_FALSE(find("updatePlaceholderTile")->isEnabled());
  EXPECT_FALSE(find("exportBackupTile")->isEnabled());
  EXPECT_FALSE(find("importFromFileTile")->isEnabled());
  for (QLabel* label : screen->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QStringLiteral("error"), Qt::CaseInsensitive)) << label->text().toStdString();
  }
}

TEST_F(SettingsScreenTest, SignedInTheCardShowsTheNameOrSignedInAndTheEmailWhenStored) {
  const struct {
    const char* label;
    SettingsIdentity identity;
    const char* name;
    const char* email;  // null: no second line
  } cases[] = {
      {"name and e-mail", kSurveyor, "Mara Quill", "mara@example.com"},
      {"no name stored", {std::nullopt, QStringLiteral("mara@example.com")}, "Signed in", "mara@example.com"},
      {"an empty name", {QString(), std::nullopt}, "Signed in", nullptr},
      {"no e-mail stored", {QStringLiteral("Mara Quill"), std::nullopt}, "Mara Quill", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    account->current = c.identity;
    open();
    EXPECT_FALSE(find("signInTile"));
    EXPECT_EQ(text("accountNameLabel"), QString::fromLatin1(c.name));
    if (c.email) {
      EXPECT_EQ(text("accountEmailLabel"), QString::fromLatin1(c.email));
    } else {
      EXPECT_FALSE(find<QLabel>("accountEmailLabel"));
    }
    ASSERT_TRUE(signOutButton()->isVisible());
    EXPECT_EQ(signOutButton()->text(), QStringLiteral("Sign out"));
    EXPECT_EQ(signOutButton()->height(), 48);
    EXPECT_EQ(signOutButton()->property("twStyle").toString(), QStringLiteral("destructiveOutlined"));
    EXPECT_TRUE(signOutButton()->isEnabled());
    EXPECT_GT(yOf("signOutButton"), yOf("importFromFileTile"));
    EXPECT_LT(yOf("signOutButton"), yOf("updatesHeadingLabel"));
    shell.reset();
  }
}

TEST_F(SettingsScreenTest, SignInOpensTheSignInScreenAndTheCardFollowsWhenItCloses) {
  open();
  QTest::mouseClick(find("signInTile"), Qt::LeftButton);
  ASSERT_EQ(nav().currentRoute()->name(), QStringLiteral("/login"));
  account->current = kSurveyor;  // signed in on that screen
  nav().pop();
  ASSERT_TRUE(waitUntil([&] { return find<QLabel>("accountNameLabel") != nullptr; }));
  processEvents();
  EXPECT_EQ(text("accountNameLabel"), QStringLiteral("Mara Quill"));
  EXPECT_TRUE(signOutButton()->isVisible());
  EXPECT_FALSE(find("signInTile"));

  QTest::mouseClick(find("companyDetailsTile"), Qt::LeftButton);
  EXPECT_EQ(nav().currentRoute()->name(), QStringLiteral("/settings/company"));
}

TEST_F(SettingsScreenTest, SignOutAsksAndCancelChangesNothing) {
  account->current = kSurveyor;
  open();
  for (const bool dismiss : {false, true}) {
    QTest::mouseClick(signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(expectConfirm(
        {QStringLiteral("Sign out?"), QStringLiteral("You'll need to sign in again next time you open the app."),
         QStringLiteral("Sign out"), QStringLiteral("Cancel"), QStringLiteral("destructiveTonal")},
        dismiss ? ConfirmAnswer::Dismiss : ConfirmAnswer::Cancel));
    EXPECT_EQ(account->logouts, 0);
    EXPECT_EQ(text("accountNameLabel"), QStringLiteral("Mara Quill"));
    EXPECT_TRUE(signOutButton()->isEnabled());
    EXPECT_EQ(nav().routeNames(), (QStringList{"/", "/jobs", "/settings"}));
  }
}

TEST_F(SettingsScreenTest, SignOutShowsItsProgressThenLeavesTheHubAsTheOnlyScreen) {
  account->current = kSurveyor;
  account->holdLogout = true;
  open();
  nav().queueDialogAnswer(true);
  QTest::mouseClick(signOutButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return account->logouts == 1; }));
  processEvents();
  EXPECT_TRUE(screen->controller()->isSigningOut());
  EXPECT_FALSE(signOutButton()->isEnabled());
  EXPECT_TRUE(signOutButton()->icon().isNull());
  EXPECT_TRUE(find<ProgressCircle>("signOutProgressCircle")->isVisible());

  account->holdLogout = false;
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_FALSE(account->current.has_value()) << "signed out";
  EXPECT_EQ(account->logouts, 1);
}

TEST_F(SettingsScreenTest, AFailedSignOutEndsTheBusyStateWithANotice) {
  const struct {
    const char* label;
    bool clearsOnFailure;
    const char* notice;
  } cases[] = {
      {"the sign-in in memory is gone", true, "Signed out, but the saved sign-in could not be removed."},
      {"nothing was cleared", false, "Could not sign out. Please try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    account->current = kSurveyor;
    account->failRemoval = true;
    account->clearsOnFailure = c.clearsOnFailure;
    open();
    nav().queueDialogAnswer(true);
    QTest::mouseClick(signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
    processEvents();
    EXPECT_EQ(noticeText(), QString::fromLatin1(c.notice));
    EXPECT_EQ(nav().routeNames(), (QStringList{"/", "/jobs", "/settings"})) << "the screen stays";
    EXPECT_FALSE(screen->controller()->isSigningOut());
    EXPECT_FALSE(find<ProgressCircle>("signOutProgressCircle")->isVisible());
    if (c.clearsOnFailure) {
      EXPECT_TRUE(find("signInTile"));
      EXPECT_FALSE(signOutButton()->isVisible());
    } else {
      EXPECT_EQ(text("accountNameLabel"), QStringLiteral("Mara Quill"));
      EXPECT_TRUE(signOutButton()->isVisible());
      EXPECT_TRUE(signOutButton()->isEnabled()) << "can be tried again";
    }
    shell.reset();
  }
}

TEST_F(SettingsScreenTest, PullingTheListDownRefreshesTheAccountUntilTheRefreshEnds) {
  account->current = SettingsIdentity{std::nullopt, std::nullopt};
  account->afterRefresh = kSurveyor;
  account->holdRefresh = true;
  open();
  EXPECT_EQ(text("accountNameLabel"), QStringLiteral("Signed in"));

  // The list is shorter than the window and can still be pulled.
  auto* scroll = find<QScrollArea>("settingsScrollArea");
  ASSERT_TRUE(scroll);
  QWidget* viewport = scroll->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(200, 100), viewport->mapToGlobal(QPointF(200, 100)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 100));
  EXPECT_EQ(account->refreshes, 1);
  EXPECT_TRUE(screen->pullToRefresh()->isRefreshing());
  EXPECT_TRUE(scroll->findChild<QWidget*>(QStringLiteral("refreshIndicatorProgressBar"))->isVisible());

  account->holdRefresh = false;
  ASSERT_TRUE(waitUntil([&] { return !screen->pullToRefresh()->isRefreshing(); }));
  processEvents();
  EXPECT_EQ(text("accountNameLabel"), QStringLiteral("Mara Quill"));
  EXPECT_EQ(text("accountEmailLabel"), QStringLiteral("mara@example.com"));
}

TEST_F(SettingsScreenTest, WithoutAReadableVersionTheVersionLineIsLeftOut) {
  PlatformRegistry::instance().add<PackageInfo>(std::make_shared<ThrowingPackageInfo>());
  open();
  EXPECT_FALSE(find<QLabel>("versionLabel")->isVisible());
  EXPECT_FALSE(screen->controller()->versionText().has_value());
}

TEST_F(SettingsScreenTest, FilledSlotsTakeThePlacesOfThePlaceholders) {
  SettingsScreenOptions options;
  QList<QWidget*> exportedFrom;
  QList<QWidget*> importedFrom;
  options.cloudSyncBlock = [] {
    auto* block = new QLabel(QStringLiteral("Cloud sync block"));
    block->setObjectName(QStringLiteral("cloudSyncBlockLabel"));
    return block;
  };
  options.updateTile = [] {
    auto* tile = new QLabel(QStringLiteral("Update tile"));
    tile->setObjectName(QStringLiteral("updateTileLabel"));
    return tile;
  };
  options.exportBackup = [&exportedFrom](QWidget* from) -> QCoro::Task<> {
    exportedFrom << from;
    co_return;
  };
  options.importFromFile = [&importedFrom](QWidget* from) -> QCoro::Task<> {
    importedFrom << from;
    co_return;
  };
  open(options);
  EXPECT_FALSE(find("cloudSyncPlaceholderWidget"));
  EXPECT_FALSE(find("updatePlaceholderTile"));
  EXPECT_GT(yOf("cloudSyncBlockLabel"), yOf("companyDetailsTile"));
  EXPECT_LT(yOf("cloudSyncBlockLabel"), yOf("backupHeadingLabel"));
  EXPECT_GT(yOf("updateTileLabel"), yOf("updatesHeadingLabel"));
  EXPECT_LT(yOf("updateTileLabel"), yOf("versionLabel"));

  QTest::mouseClick(find("exportBackupTile"), Qt::LeftButton);
  QTest::mouseClick(find("importFromFileTile"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return exportedFrom.size() == 1 && importedFrom.size() == 1; }));
  EXPECT_EQ(exportedFrom[0], screen);
  EXPECT_EQ(importedFrom[0], screen);
}

// Without a keyring the sign-in lives in memory: one muted line says it ends
// when Tidewick closes; with a keyring there is no such line.
TEST_F(SettingsScreenTest, WithoutAKeyringTheAccountCardSaysTheSignInEndsWithTheSession) {
  for (const bool sessionOnly : {false, true}) {
    SCOPED_TRACE(sessionOnly);
    account->sessionOnly = sessionOnly;
    account->setIdentity(kSurveyor);
    open();
    auto* line = find<QLabel>("sessionOnlyLabel");
    ASSERT_EQ(line != nullptr, sessionOnly);
    if (!line) continue;
    EXPECT_EQ(line->text(), "No keyring answered, so this sign-in lasts until Tidewick is closed.");
    EXPECT_EQ(line->palette().color(QPalette::WindowText), colors().onSurfaceVariant);
    EXPECT_TRUE(line->isVisible());
  }
}

// Tab walks the page from the top, whatever order its entries were built in
// (the account card is rebuilt after the others).
TEST_F(SettingsScreenTest, TabFollowsTheReadingOrder) {
  SettingsScreenOptions options;
  options.updateTile = [] {
    auto* tile = new QPushButton(QStringLiteral("Check for updates"));
    tile->setObjectName(QStringLiteral("updateTileButton"));
    return tile;
  };
  options.exportBackup = [](QWidget*) -> QCoro::Task<> { co_return; };
  options.importFromFile = [](QWidget*) -> QCoro::Task<> { co_return; };
  open(options);
  screen->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen->window()));

  const auto walk = [&](const char* from, int steps) {
    QStringList names;
    find(from)->setFocus(Qt::TabFocusReason);
    names << QApplication::focusWidget()->objectName();
    for (int i = 0; i < steps; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      names << QApplication::focusWidget()->objectName();
    }
    return names;
  };
  EXPECT_EQ(walk("signInTile", 4), (QStringList{"signInTile", "companyDetailsTile", "exportBackupTile",
                                                "importFromFileTile", "updateTileButton"}));

  // Signed in, after a render: sign out stands between the backup entries and
  // the updates.
  account->setIdentity(kSurveyor);
  processEvents();
  EXPECT_EQ(walk("companyDetailsTile", 4), (QStringList{"companyDetailsTile", "exportBackupTile", "importFromFileTile",
                                                        "signOutButton", "updateTileButton"}));
}

// The same screen over the program's account service, signed in from the
// keyring as a restart finds it.
class SettingsWithAccountServiceTest : public SettingsScreenTest {
 protected:
  void signInFromKeyring() {
    auto& keyring = env.platform().secureStore->values;
    keyring.insert(QLatin1String(AuthService::kTokenKey), QStringLiteral("token-1"));
    keyring.insert(QLatin1String(AuthService::kRefreshTokenKey), QStringLiteral("refresh-1"));
    keyring.insert(QLatin1String(AuthService::kDisplayNameKey), QStringLiteral("Mara Quill"));
    keyring.insert(QLatin1String(AuthService::kEmailKey), QStringLiteral("mara@example.com"));
    keyring.insert(QLatin1String(AuthService::kUserIdKey), QStringLiteral("7"));
    ASSERT_TRUE(awaitTask(auth->bootstrap()));
  }
  void openOverAuth() {
    SettingsScreenOptions options;
    options.account = std::make_shared<AuthSettingsAccount>(*auth);
    open(options);
  }

  std::unique_ptr<AuthService> auth =
      std::make_unique<AuthService>(AuthService::Options{{}, []() { return QStringLiteral("http://127.0.0.1:9"); }});
};

TEST_F(SettingsWithAccountServiceTest, SignOutForgetsTheKeysAndEndsOnTheHubAlone) {
  signInFromKeyring();
  openOverAuth();
  EXPECT_EQ(text("accountNameLabel"), QStringLiteral("Mara Quill"));
  EXPECT_EQ(text("accountEmailLabel"), QStringLiteral("mara@example.com"));

  nav().queueDialogAnswer(true);
  QTest::mouseClick(signOutButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav().routeNames() == QStringList{QStringLiteral("/")}; }));
  EXPECT_FALSE(auth->isSignedIn());
  EXPECT_FALSE(auth->identity().has_value());
  EXPECT_TRUE(env.platform().secureStore->values.isEmpty());
}

TEST_F(SettingsWithAccountServiceTest, AKeyringThatCannotForgetStillEndsTheSignInAndTheScreenSaysSo) {
  signInFromKeyring();
  openOverAuth();
  env.platform().secureStore->failRemoves = true;

  nav().queueDialogAnswer(true);
  QTest::mouseClick(signOutButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return noticeText().has_value(); }));
  processEvents();
  EXPECT_EQ(noticeText(), QStringLiteral("Signed out, but the saved sign-in could not be removed."));
  EXPECT_FALSE(auth->isSignedIn()) << "the sign-in in memory is over";
  EXPECT_FALSE(auth->token().has_value());
  EXPECT_FALSE(auth->userDisplayName().has_value());
  EXPECT_FALSE(screen->controller()->isSigningOut()) << "never busy for ever";
  EXPECT_TRUE(find("signInTile"));
  EXPECT_FALSE(signOutButton()->isVisible());
  EXPECT_EQ(nav().routeNames(), (QStringList{"/", "/jobs", "/settings"}));
}

TEST_F(SettingsWithAccountServiceTest, TheProgramsSettingsScreenCarriesTheUpdateTile) {
  auto app = makeShell(appRouteTable([] { return QList<HubModule>(); }));
  app->navigator().pushNamed(QStringLiteral("/settings"));
  QWidget* settings = app->navigator().currentRoute()->widget();
  ASSERT_TRUE(qobject_cast<SettingsScreen*>(settings));
  auto* tile = settings->findChild<UpdateCheckTile*>(QStringLiteral("updateCheckTile"));
  ASSERT_TRUE(tile);
  EXPECT_FALSE(settings->findChild<QWidget*>(QStringLiteral("updatePlaceholderTile")));
  EXPECT_GT(tile->mapTo(settings, QPoint(0, 0)).y(),
            settings->findChild<QLabel*>(QStringLiteral("updatesHeadingLabel"))->mapTo(settings, QPoint(0, 0)).y());
  EXPECT_TRUE(settings->findChild<QWidget*>(QStringLiteral("signInTile"))) << "nobody is signed in";
}

}  // namespace
}  // namespace tw::test
