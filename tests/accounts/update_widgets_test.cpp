// The hub's update banner and the settings tile, offscreen, over an update
// service fed by the update host double.

#include "account_server_double.h"
#include "app/app_routes.h"
#include "core/updates/update_service.h"
#include "core/utils/clock.h"
#include "features/hub/hub_screen.h"
#include "features/updates/update_banner.h"
#include "features/updates/update_check_tile.h"
#include "qt_printers.h"
#include "shared/widgets/progress_circle.h"
#include "shell_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tw;
using namespace tw::test;

namespace {

class UpdateWidgetsTest : public TidewickTest {
 protected:
  UpdateWidgetsTest() {
    Clock::setCurrent(clock);
    env.platform().packageInfo->versionText = "1.4.2";
  }

  // A shell on a hub whose banner area follows `service`.
  void openHub() {
    RouteTable t = pagesTable({"/settings"});
    t.add("/", [this](const RouteContext&) {
      auto* hub = new InspectionHubScreen([] { return QList<HubModule>(); });
      bindUpdateBanner(hub->updateBannerArea(), service);
      return hub;
    });
    shell = makeShell(std::move(t), "/");
  }
  InspectionHubScreen* hub() { return qobject_cast<InspectionHubScreen*>(shell->navigator().currentRoute()->widget()); }
  UpdateBanner* banner() { return hub()->updateBannerArea()->findChild<UpdateBanner*>(); }

  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  UpdateHostDouble host;
  UpdateService service{UpdateService::Options{[this]() { return host.baseUrl(); }, {}, {}, {}}};
  std::unique_ptr<TidewickApp> shell;
};

}  // namespace

TEST_F(UpdateWidgetsTest, TheHubShowsTheBannerUntilItIsDismissed) {
  openHub();
  EXPECT_FALSE(hub()->updateBannerArea()->isVisible());
  host.setLinuxEntry("2.0.0", "https://dl.example.com/2.deb", "Faster reports.");
  awaitTask(service.checkOnStart());
  processEvents();
  ASSERT_TRUE(banner());
  EXPECT_TRUE(hub()->updateBannerArea()->isVisible());
  EXPECT_EQ(banner()->findChild<QLabel*>("titleLabel")->text(), "Version 2.0.0 is available");
  EXPECT_EQ(banner()->findChild<QLabel*>("notesLabel")->text(), "Faster reports.");
  auto* dismiss = banner()->findChild<QToolButton*>("dismissButton");
  EXPECT_EQ(dismiss->toolTip(), "Dismiss");

  QTest::mouseClick(banner()->findChild<QPushButton*>("updateButton"), Qt::LeftButton);
  EXPECT_EQ(env.platform().urlLauncher->launched, QList<QUrl>{QUrl("https://dl.example.com/2.deb")});

  QTest::mouseClick(dismiss, Qt::LeftButton);
  processEvents();
  EXPECT_FALSE(banner());
  EXPECT_FALSE(hub()->updateBannerArea()->isVisible());
  EXPECT_FALSE(service.shouldShowBanner());
}

TEST_F(UpdateWidgetsTest, NotesAreLeftOutWhenThereAreNone) {
  UpdateBanner banner(
      UpdateStatus{UpdateState::updateAvailable, QString("1.0"), std::nullopt, QString("https://x"), {}}, [] {});
  EXPECT_EQ(banner.findChild<QLabel*>("titleLabel")->text(), "Version  is available");
  EXPECT_FALSE(banner.findChild<QLabel*>("notesLabel"));
}

// Only an http(s) address with a host is handed to the browser; anything else,
// or a browser that does not open, shows the notice.
TEST_F(UpdateWidgetsTest, DownloadAddressesThatCannotBeOpened) {
  openHub();
  const QString refused[] = {"javascript:alert(1)", "file:///etc/passwd", "ftp://dl.example.com/x", "https://",
                             "not an address"};
  for (const QString& url : refused) {
    shell->notices().hideCurrent();
    awaitTask(UpdateBanner::openUpdateUrl(hub(), url));
    ASSERT_TRUE(shell->notices().currentNotice()) << url.toStdString();
    EXPECT_EQ(shell->notices().currentNotice()->text, "Couldn't open the download page.");
    EXPECT_EQ(shell->notices().currentNotice()->duration, std::chrono::milliseconds(4000));
  }
  EXPECT_TRUE(env.platform().urlLauncher->launched.isEmpty());

  // Neither the banner nor the tile offers "Update" for such an address.
  for (const QString& url : refused) {
    SCOPED_TRACE(url.toStdString());
    EXPECT_FALSE(UpdateBanner::canOpen(url));
    const UpdateStatus status{UpdateState::updateAvailable, QString("1.4.2"), QString("2.0.0"), url, {}};
    UpdateBanner offered(status);
    EXPECT_TRUE(offered.findChild<QPushButton*>("updateButton")->isHidden());
  }
  EXPECT_FALSE(UpdateBanner::canOpen(std::nullopt));
  EXPECT_TRUE(UpdateBanner::canOpen(QString("https://dl.example.com/tw.deb")));
  host.setLinuxEntry("2.0.0", "file:///etc/passwd");
  auto* tile = UpdateCheckTile::forService(service);
  awaitTask(service.checkNow());
  EXPECT_EQ(service.status().state, UpdateState::updateAvailable);
  EXPECT_TRUE(tile->findChild<QPushButton*>("updateButton")->isHidden());
  delete tile;

  shell->notices().hideCurrent();
  awaitTask(UpdateBanner::openUpdateUrl(hub(), std::nullopt));
  EXPECT_FALSE(shell->notices().currentNotice());
  awaitTask(UpdateBanner::openUpdateUrl(hub(), QString("http://dl.example.com/tw.deb")));
  EXPECT_FALSE(shell->notices().currentNotice());
  EXPECT_EQ(env.platform().urlLauncher->launched.size(), 1);
}

TEST_F(UpdateWidgetsTest, TheProgramsHubFollowsTheProgramsUpdateService) {
  qputenv("TIDEWICK_UPDATE_BASE_URL", host.baseUrl().toUtf8());
  host.setLinuxEntry("3.1", "https://dl.example.com/3.1.deb");
  awaitTask(UpdateService::instance().checkNow());
  shell = makeShell(appRouteTable([] { return QList<HubModule>(); }), "/");
  qunsetenv("TIDEWICK_UPDATE_BASE_URL");
  ASSERT_TRUE(banner());
  EXPECT_EQ(banner()->findChild<QLabel*>("titleLabel")->text(), "Version 3.1 is available");
  UpdateService::instance().dismissBanner();
  processEvents();
  EXPECT_FALSE(banner());
}

TEST_F(UpdateWidgetsTest, TileSubtitlesByState) {
  const std::pair<UpdateStatus, QString> cases[] = {
      {UpdateStatus{}, "Tap to check for updates"},
      {UpdateStatus{UpdateState::upToDate, QString("1.4.2"), {}, {}, {}}, "Up to date"},
      {UpdateStatus{UpdateState::updateAvailable, QString("1.4.2"), QString("2.0"), QString("https://x"), {}},
       "Version 2.0 available"},
      {UpdateStatus{UpdateState::updateAvailable, QString("1.4.2"), {}, {}, {}}, "Version  available"},
      {UpdateStatus{UpdateState::checkFailed, QString("1.4.2"), {}, {}, {}}, "Could not check for updates"},
  };
  for (const auto& [status, text] : cases) {
    EXPECT_EQ(UpdateCheckTile::subtitleText(status, false), text);
    EXPECT_EQ(UpdateCheckTile::subtitleText(status, true), "Checking…");
  }
}

TEST_F(UpdateWidgetsTest, TheTileChecksOnTapAndOffersTheUpdate) {
  host.setManifest(R"({"linux":{"version":"2.0.0","url":"https://dl.example.com/2.deb"}})", 200, 300);
  UpdateCheckTile* tile = UpdateCheckTile::forService(service);
  std::unique_ptr<UpdateCheckTile> owner(tile);
  tile->resize(500, 64);
  tile->show();
  EXPECT_EQ(tile->subtitle(), "Tap to check for updates");
  EXPECT_TRUE(tile->findChild<QLabel*>("refreshIconLabel")->isVisible());

  QApplication::setActiveWindow(tile);
  tile->setFocus();
  QTest::keyClick(tile, Qt::Key_Space);
  EXPECT_EQ(tile->subtitle(), "Checking…");
  EXPECT_TRUE(tile->isBusy());
  EXPECT_EQ(QApplication::focusWidget(), tile) << "the focus stays on the tile while it works";
  EXPECT_TRUE(tile->findChild<ProgressCircle*>("checkingProgressCircle")->isVisible());
  QTest::mouseClick(tile, Qt::LeftButton);  // busy: no second check
  QTest::keyClick(tile, Qt::Key_Space);
  ASSERT_TRUE(waitUntil([&] { return !service.checking(); }));
  EXPECT_EQ(host.fetches(), 1u);
  EXPECT_EQ(tile->subtitle(), "Version 2.0.0 available");
  EXPECT_TRUE(tile->updateIconFilled());
  auto* update = tile->findChild<QPushButton*>("updateButton");
  ASSERT_TRUE(update->isVisible());
  QTest::mouseClick(update, Qt::LeftButton);
  EXPECT_EQ(env.platform().urlLauncher->launched, QList<QUrl>{QUrl("https://dl.example.com/2.deb")});

  // A tile given no update action shows the refresh icon instead.
  UpdateCheckTile plain(service.status(), false, [] {});
  plain.show();
  EXPECT_FALSE(plain.findChild<QPushButton*>("updateButton")->isVisible());
  EXPECT_TRUE(plain.findChild<QLabel*>("refreshIconLabel")->isVisible());

  host.http().stop();
  QTest::mouseClick(tile, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !service.checking(); }));
  EXPECT_EQ(tile->subtitle(), "Version 2.0.0 available");  // the offer stays after a failed check
}
